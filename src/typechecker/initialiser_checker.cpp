// Checks of initialisers against the declared types, and the rewriting of
// braced initialisers into the order of their type.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

#include <optional>
#include <cstdint>
#include <vector>

namespace ZOLT {

using namespace Constants;

namespace {

/// The label written before element `k` of a braced list ("name: value"),
/// or "" for an element without one.
std::string elementName(const expression_t &list, uint32_t k) {
  // Labels are the fields of the list's record type. An untyped list, or an element beyond the
  // last label, has none.
  const frame_t labels = list.getType().empty() ? frame_t() : list.getType().getRecordFields();
  if (labels.empty() || int32_t(k) >= labels.getSize())
    return std::string();
  return labels[int32_t(k)].getName();
}

bool isList(const expression_t &e) { return !e.empty() && e.getKind() == LIST; }

} // namespace

// The steps run in order, each after the previous one passed: typing, then a ban on persistent
// variables, then a ban on side effects, then matching against the type. This yields at most one
// message from here.
void TypeChecker::checkVariableInitialiser(variable_t &variable) {
  expression_t &initialiser = variable.initialiser;
  if (initialiser.empty())
    return;
  if (!checkExpression(initialiser))
    return;
  if (initialiser.refersToAnyOf(getPersistentVariables())) {
    handleError(initialiser, "Constant expression expected");
  } else if (!isSideEffectFree(initialiser)) {
    handleError(initialiser, "Initialiser must not have side effects");
  } else {
    matchInitialiser(variable);
  }
}

// On success the initialiser is replaced by its rewritten form; on failure the message is reported
// and the original is kept.
void TypeChecker::matchInitialiser(variable_t &variable) {
  try {
    variable.initialiser = checkInitialiser(variable.symbol.getType(), variable.initialiser);
  } catch (const InitialiserException &e) {
    handleError(e.getExpression(), e.what());
  }
}

// Recurses through the type and throws at the first fatal mismatch; the result is a LIST rebuilt
// in the order of the type.
expression_t TypeChecker::checkInitialiser(type_t type, expression_t initialiser) {
  const type_t base = type.empty() ? type_t() : type.getBase();
  if (base == type_t::ARRAY) {
    if (!isList(initialiser))
      throw InitialiserException(initialiser, "Invalid array initialiser");
    const type_t size = type.getArraySize();
    if (!hasBase(size, type_t::INT)) {
      throw InitialiserException(initialiser, "Arrays of scalarsets cannot have initialisers");
    }
    const Interpreter &interpreter = constants();
    const auto bounds = size.getRange();
    const auto lower = interpreter.tryEvaluateInt(bounds.first);
    const auto upper = lower ? interpreter.tryEvaluateInt(bounds.second) : std::nullopt;
    if (!upper) {
      throw InitialiserException(initialiser,
                                 "Arrays with parameterized size cannot have an initialiser");
    }
    // In 64 bits: the difference of two 32-bit bounds may not fit.
    const int64_t count = int64_t(*upper) - int64_t(*lower) + 1;
    const uint32_t given = initialiser.getSize();
    // For int[0,2] the count is 3: four elements fail here before any element is checked, while
    // two pass all element checks and then fail as missing.
    if (int64_t(given) > count) {
      throw InitialiserException(initialiser, "Excess elements in array initialiser");
    }
    std::vector<expression_t> elements;
    elements.reserve(given);
    for (uint32_t k = 0; k < given; ++k) {
      // Elements of an array cannot carry a field label.
      if (!elementName(initialiser, k).empty()) {
        throw InitialiserException(initialiser[k], "Unknown field specified in initialiser");
      }
      elements.push_back(checkInitialiser(type.getSub(), initialiser[k]));
    }
    if (int64_t(given) < count) {
      throw InitialiserException(initialiser, "Missing fields in initialiser");
    }
    return expression_t::createNary(initialiser.getPosition(), LIST, elements, type);
  }

  if (base == type_t::BOOL) {
    if (!isValue(initialiser))
      throw InitialiserException(initialiser, "Invalid initialiser");
    return initialiser;
  }

  if (base == type_t::INT) {
    if (!isValue(initialiser))
      throw InitialiserException(initialiser, "Invalid initialiser");
    const auto bounds = type.getRange();
    // An integer without a range accepts any value.
    if (bounds.first.empty())
      return initialiser;
    // A value or bound not known here (a template parameter) is accepted.
    const Interpreter &interpreter = constants();
    const auto value = interpreter.tryEvaluateInt(initialiser);
    const auto range = value ? interpreter.tryEvaluateRange(bounds) : std::nullopt;
    // With range [0,5], a value of 7 fails; a value or range that does not evaluate is accepted.
    if (range && !range->contains(*value))
      throw InitialiserException(initialiser, "Initialiser is out of range");
    return initialiser;
  }

  if (base == type_t::RECORD) {
    const frame_t fields = type.getRecordFields();
    const type_t given = initialiser.getType();
    // An expression that already has a record type with the same fields is used unchanged.
    if (hasBase(given, type_t::RECORD) && given.getRecordFields() == fields)
      return initialiser;
    if (!isList(initialiser)) {
      throw InitialiserException(initialiser, "Invalid initialiser for struct");
    }
    const int32_t fieldCount = fields.empty() ? 0 : fields.getSize();
    std::vector<expression_t> slots(static_cast<size_t>(fieldCount));
    int32_t position = 0;
    // A label moves the cursor; elements without one continue from there. For struct {a, b, c},
    // {b: 1, 2} fills b and c and leaves a empty, so the check below throws "Incomplete
    // initialiser".
    for (uint32_t k = 0; k < initialiser.getSize(); ++k, ++position) {
      const std::string name = elementName(initialiser, k);
      if (!name.empty()) {
        position = fields.empty() ? -1 : fields.indexOf(name);
        if (position < 0) {
          handleError(initialiser[k], "Unknown field");
          // Unknown and excess elements are reported, not thrown, and end the scan; the
          // completeness check still runs on the slots filled so far.
          break;
        }
      }
      if (position >= fieldCount) {
        handleError(initialiser[k], "Excess elements in intialiser");
        break;
      }
      if (!slots[size_t(position)].empty()) {
        handleError(initialiser[k], "Multiple initialisers for field");
        // For a repeated field, the first value is kept.
        continue;
      }
      slots[size_t(position)] = checkInitialiser(fields[position].getType(), initialiser[k]);
    }
    for (const expression_t &slot : slots) {
      if (slot.empty())
        throw InitialiserException(initialiser, "Incomplete initialiser");
    }
    // The rebuilt list follows field order, whatever order the fields were written in.
    return expression_t::createNary(initialiser.getPosition(), LIST, slots, type);
  }

  // Reached for an empty type and for every base not handled above.
  throw InitialiserException(initialiser, "Invalid initialiser");
}

} // namespace ZOLT
