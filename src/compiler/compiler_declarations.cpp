// Declarations: cells and table entries of declared names, their initial
// values, and compile-time evaluation.

#include "compiler/compiler.h"

#include "base/exceptions.h"
#include "frontend/constants.h"
#include "model/program.h"
#include "model/tables.h"
#include "model/variables.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace compiler {

using ZOLT::type_t;

std::string Compiler::elementName(const std::string &name, int32_t index) {
  // Whole names: identifiers are kept whole, so cutting element names would
  // give distinct cells of a long-named array one name.
  return name + "[" + std::to_string(index) + "]";
}

std::pair<int32_t, int32_t> Compiler::evaluateRange(const type_t &type) {
  const std::pair<ZOLT::expression_t, ZOLT::expression_t> range = type.getRange();
  if (range.first.empty() || range.second.empty())
    throw Bug("Type %s has no range", type.toString().c_str());
  const int32_t lower = evaluateConstant(range.first);
  const int32_t upper = evaluateConstant(range.second);
  return {lower, upper};
}

void Compiler::declare(const std::string &prefix, Symbol *symbol) {
  const std::string name = prefix + symbol->name;
  symbol->setOffset(variables->size());
  const type_t &type = symbol->type;
  const type_t base = type.getBase();

  if (symbol->bound && symbol->reference) {
    // The argument's cell number, prepared by `prepareInitialiser`.
    variables->addConstant(nextInitialValue(type));
    layoutReferenced(symbol);
  } else if (base == type_t::CLOCK) {
    variables->addClock(model::ClockInfo::add(name));
  } else if (base == type_t::CHANNEL) {
    const int32_t id = model::ChannelInfo::add(type.hasPrefix(ZOLT::prefix::URGENT),
                                               type.hasPrefix(ZOLT::prefix::BROADCAST), name, 0);
    variables->addConstant(id);
  } else if (base == type_t::INT || base == type_t::SCALAR || base == type_t::BOOL) {
    int32_t value = nextInitialValue(type);
    int32_t lower = 0;
    int32_t upper = 1;
    if (base == type_t::BOOL) {
      value = value != 0 ? 1 : 0;
    } else if (!type.hasPrefix(ZOLT::prefix::CONSTANT)) {
      std::tie(lower, upper) = evaluateRange(type);
      upper = std::max(lower, upper);
    }
    if (type.hasPrefix(ZOLT::prefix::CONSTANT)) {
      variables->addConstant(value);
    } else {
      // Out-of-range initial values are clamped without a message: the
      // type checker refuses the ones it can evaluate.
      value = std::min(std::max(value, lower), upper);
      if (type.hasPrefix(ZOLT::prefix::META))
        variables->addMeta(model::metaTable.add(name, lower, upper, value));
      else
        variables->addRegular(model::integerTable.add(name, lower, upper, value));
    }
  } else if (base == type_t::RECORD) {
    for (Symbol *field = symbol->getFirstChild(); field; field = field->getNext())
      declare(name + ".", field);
  } else if (base == type_t::ARRAY) {
    std::tie(symbol->lower, symbol->upper) = evaluateRange(type.getArraySize());
    Symbol *element = symbol->getFirstChild();
    if (element) {
      for (int64_t i = symbol->lower; i <= symbol->upper; ++i)
        declare(elementName(name, static_cast<int32_t>(i)), element);
    }
  } else if (base == type_t::LOCATION) {
    compileLocation(symbol);
  } else if (base == type_t::FUNCTION) {
    if (Symbol *result = symbol->getFirstChild())
      computeLayout(result);
    compileFunction(symbol, name);
  }
  symbol->size = variables->size() - symbol->getOffset();
}

void Compiler::prepareInitialiser(Symbol *symbol) {
  initialValues.clear();
  if (!symbol->initialiser.empty()) {
    const bool address = evaluateInitialiser(symbol->initialiser, initialValues, symbol->reference);
    if (symbol->reference && !address) {
      // A value passed to a constant reference: it gets cells of its own.
      const int32_t first = variables->size();
      for (int32_t value : initialValues)
        variables->addConstant(value);
      initialValues.assign(1, first);
    }
  }
  initialCursor = 0;
}

bool Compiler::evaluateInitialiser(const ZOLT::expression_t &e, std::vector<int32_t> &list,
                                   bool reference) {
  const int32_t saved = line;
  const int32_t entry = program->label();
  setLine(e.getPosition().first_line);
  bool address = false;
  std::vector<int32_t> values;
  try {
    if (reference)
      address = compileExpression(e) != nullptr;
    else
      compileValue(e);
    runAtCompileTime(entry, values);
  } catch (...) {
    program->truncate(entry);
    line = saved;
    throw;
  }
  // The code around (a function body, a call) goes on with its own line.
  line = saved;
  list.insert(list.begin(), values.begin(), values.end());
  return reference && address;
}

int32_t Compiler::nextInitialValue(const type_t &type) {
  if (initialCursor < initialValues.size())
    return initialValues[initialCursor++];
  const type_t base = type.getBase();
  if (base == type_t::INT || base == type_t::SCALAR) {
    const std::pair<int32_t, int32_t> range = evaluateRange(type);
    return range.second < 0 || range.first > 0 ? range.first : 0;
  }
  return 0;
}

int32_t Compiler::evaluateConstant(const ZOLT::expression_t &e) {
  const int32_t saved = line;
  const int32_t entry = program->label();
  setLine(e.getPosition().first_line);
  std::vector<int32_t> values;
  try {
    compileValue(e);
    runAtCompileTime(entry, values);
  } catch (...) {
    program->truncate(entry);
    line = saved;
    throw;
  }
  line = saved;
  if (values.empty())
    throw Bug("Constant expression without value");
  return values.back();
}

void Compiler::runAtCompileTime(int32_t entry, std::vector<int32_t> &out) {
  emit(model::Opcode::kHalt);
  // No state: a read of the state raises Bug instead of reaching null. The
  // caller removes the code on an error.
  const int32_t top = program->execute(nullptr, entry);
  for (int32_t k = 1; k <= top; ++k)
    out.push_back(program->result(k));
  program->truncate(entry);
}

} // namespace compiler
