/*
 * Implements the constant interpreter. `evaluate` walks an expression tree recursively and appends
 * its flattened integer values to one shared output vector; scalar operands, arrays and records
 * are checked for how many values they add. A named constant is evaluated from the valuation on
 * first use, and its values or its failure are cached in `known` and `failed`; `define` resets
 * both for one symbol. `sizeOfType` and `sizeOfMember` work out value lengths from types, caching
 * member sizes while a member keeps its type. One mutable depth counter, shared by evaluation and
 * sizing through `DepthGuard`, bounds recursion.
 */
#include "frontend/interpreter.h"

#include <climits>

namespace ZOLT {

using namespace Constants;

namespace {

// Counts one level of nesting for the lifetime of the guard.
class DepthGuard {
public:
  // The counter is raised before the check and lowered again on failure, because a throwing
  // constructor never runs the destructor; without that `depth` would drift upward after each
  // rejected nesting.
  explicit DepthGuard(int &depth) : depth(depth) {
    if (++depth > Interpreter::maxDepth) {
      --depth;
      throw InterpreterException();
    }
  }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;

private:
  int &depth;
};

// Drops `count` values that stand just before the last `keep` values of v.
void eraseBeforeLast(std::vector<int32_t> &v, size_t keep, size_t count) {
  // Example: v = [a,b,c,d,e], keep 1, count 2 removes c and d, leaving [a,b,e]. Expects keep +
  // count <= v.size().
  auto last = v.end() - std::ptrdiff_t(keep);
  v.erase(last - std::ptrdiff_t(count), last);
}

// Keeps a size within int32_t; any negative or larger product from the int64_t arithmetic of the
// callers is rejected.
int32_t checkedSize(int64_t n) {
  if (n < 0 || n > INT32_MAX)
    throw InterpreterException();
  return int32_t(n);
}

} // namespace

int32_t Interpreter::evaluateOperator(int32_t l, int32_t op, int32_t r) {
  // Sum, difference, product and left shift are computed unsigned so that they wrap instead of
  // overflowing signed arithmetic; for example INT32_MAX + 1 gives INT32_MIN.
  const uint32_t ul = uint32_t(l), ur = uint32_t(r);
  switch (op) {
  case PLUS:
    return int32_t(ul + ur);
  case MINUS:
    return int32_t(ul - ur);
  case MULT:
    return int32_t(ul * ur);
  case DIV:
    // INT32_MIN / -1 would be 2^31, which int32_t cannot hold, so it fails like a zero divisor.
    if (r == 0 || (l == INT32_MIN && r == -1))
      throw InterpreterException();
    return l / r;
  case MOD:
    if (r == 0 || (l == INT32_MIN && r == -1))
      throw InterpreterException();
    return l % r;
  case BIT_AND:
    return l & r;
  case BIT_OR:
    return l | r;
  case BIT_XOR:
    return l ^ r;
  case BIT_LSHIFT:
    // Only the low five bits of the count are used: a shift by 33 shifts by 1.
    return int32_t(ul << (ur & 31u));
  case BIT_RSHIFT:
    return l >> (ur & 31u); // arithmetic: sign-extending
  case AND:
    return (l != 0 && r != 0) ? 1 : 0;
  case OR:
    return (l != 0 || r != 0) ? 1 : 0;
  case MIN:
    return l < r ? l : r;
  case MAX:
    return l > r ? l : r;
  case LT:
    return l < r;
  case LE:
    return l <= r;
  case EQ:
    return l == r;
  case NEQ:
    return l != r;
  case GE:
    return l >= r;
  case GT:
    return l > r;
  default:
    throw InterpreterException();
  }
}

int32_t Interpreter::evaluateOne(const expression_t &e, std::vector<int32_t> &out) const {
  // Exactly one appended value is required, so an array or list used where a scalar is expected
  // fails instead of yielding its first element.
  const size_t before = out.size();
  evaluate(e, out);
  if (out.size() != before + 1)
    throw InterpreterException();
  const int32_t value = out.back();
  out.pop_back();
  return value;
}

void Interpreter::evaluate(const expression_t &e, std::vector<int32_t> &out) const {
  if (e.empty())
    throw InterpreterException();
  DepthGuard guard(depth);
  const int32_t kind = e.getKind();
  switch (kind) {
  case PLUS:
  case MINUS:
  case MULT:
  case DIV:
  case MOD:
  case BIT_AND:
  case BIT_OR:
  case BIT_XOR:
  case BIT_LSHIFT:
  case BIT_RSHIFT:
  case AND:
  case OR:
  case MIN:
  case MAX:
  case LT:
  case LE:
  case EQ:
  case NEQ:
  case GE:
  case GT: {
    // Both operands are evaluated, also for && and ||.
    const int32_t left = evaluateOne(e[0], out);
    const int32_t right = evaluateOne(e[1], out);
    out.push_back(evaluateOperator(left, kind, right));
    return;
  }
  case NOT:
    out.push_back(evaluateOne(e[0], out) == 0 ? 1 : 0);
    return;
  case UNARY_MINUS:
    // Negated unsigned for the same wrapping: the negation of INT32_MIN is INT32_MIN.
    out.push_back(int32_t(0u - uint32_t(evaluateOne(e[0], out))));
    return;
  case CONSTANT:
    out.push_back(e.getValue());
    return;
  case IDENTIFIER: {
    symbol_t symbol = e.getSymbol();
    if (symbol.empty())
      throw InterpreterException();
    // The cache is checked before `failed`, and both before the valuation, so each constant's
    // initialiser runs at most once.
    auto cached = known.find(symbol);
    if (cached != known.end()) {
      out.insert(out.end(), cached->second.begin(), cached->second.end());
      return;
    }
    if (failed.count(symbol) > 0)
      throw InterpreterException();
    auto it = valuation.find(symbol);
    if (it == valuation.end())
      throw InterpreterException();
    const size_t before = out.size();
    try {
      evaluate(it->second, out);
    } catch (const InterpreterException &) {
      // The partial values are left in `out`; only the symbol is marked, then the same exception
      // continues.
      failed.insert(symbol);
      throw;
    }
    // The cached value is exactly the slice this evaluation appended after `before`.
    known.emplace(symbol, std::vector<int32_t>(out.begin() + std::ptrdiff_t(before), out.end()));
    return;
  }
  case ARRAY: {
    const expression_t &array = e[0];
    if (array.empty())
      throw InterpreterException();
    type_t type = array.getType();
    if (type.empty() || type.getBase() != type_t::ARRAY)
      throw InterpreterException();
    type_t sizeType = type.getArraySize();
    if (sizeType.empty())
      throw InterpreterException();
    const range_t bounds = evaluateRange(sizeType.getRange());
    const int64_t lo = bounds.lower, hi = bounds.upper;
    const int64_t s = sizeOfType(type.getSub());
    // The index must add exactly one value: taking a value the caller had
    // appended before would corrupt the caller's result.
    const int64_t index = evaluateOne(e[1], out);
    // The index is checked against the bounds before the array itself is evaluated.
    if (index < lo || index > hi)
      throw InterpreterException();
    const size_t before = out.size();
    evaluate(array, out);
    if (int64_t(out.size() - before) != (hi - lo + 1) * s)
      throw InterpreterException();
    // Example: indices 0..3, element size 2, index 1: the array adds 8 values; resize drops the
    // last 4 (elements 2 and 3), then eraseBeforeLast removes the 2 values of element 0, leaving
    // element 1.
    out.resize(out.size() - size_t(s * (hi - index)));
    eraseBeforeLast(out, size_t(s), size_t(s * (index - lo)));
    return;
  }
  case LIST: {
    // Every value kept is the value of a list at most this large, so the
    // bound holds for named constants too.
    const size_t before = out.size();
    for (uint32_t i = 0; i < e.getSize(); ++i) {
      evaluate(e[i], out);
      // Checked after each element, so an oversized list stops as soon as it passes the bound.
      if (out.size() - before > maxValueSize)
        throw InterpreterException();
    }
    return;
  }
  case DOT: {
    const expression_t &record = e[0];
    if (record.empty())
      throw InterpreterException();
    type_t type = record.getType();
    if (type.empty())
      throw InterpreterException();
    const size_t before = out.size();
    evaluate(record, out);
    if (int64_t(out.size() - before) != sizeOfType(type))
      throw InterpreterException();
    frame_t fields = type.getRecordFields();
    const int32_t k = e.getFieldIndex();
    if (fields.empty() || k < 0 || k >= fields.getSize())
      throw InterpreterException();
    // Same trimming as for arrays. Example: field sizes 1, 3, 2 and k = 1: `after` is 2 and
    // `preceding` 1, so two trailing values go and one before the kept three.
    size_t after = 0, preceding = 0;
    for (int32_t i = k + 1; i < fields.getSize(); ++i)
      after += size_t(sizeOfMember(fields[i]));
    for (int32_t i = 0; i < k; ++i)
      preceding += size_t(sizeOfMember(fields[i]));
    const size_t own = size_t(sizeOfMember(fields[k]));
    out.resize(out.size() - after);
    eraseBeforeLast(out, own, preceding);
    return;
  }
  case INLINEIF:
    // Only the chosen branch is evaluated, unlike the operands of && and ||.
    evaluate(evaluateOne(e[0], out) != 0 ? e[1] : e[2], out);
    return;
  default:
    throw InterpreterException();
  }
}

void Interpreter::define(const symbol_t &symbol, const expression_t &value) {
  valuation[symbol] = value;
  known.erase(symbol);
  failed.erase(symbol);
}

void Interpreter::learn(const symbol_t &symbol) const {
  // Nothing is done for a symbol already settled or one without an initialiser; a failure is only
  // recorded.
  if (known.count(symbol) > 0 || failed.count(symbol) > 0)
    return;
  auto it = valuation.find(symbol);
  if (it == valuation.end())
    return;
  std::vector<int32_t> value;
  try {
    evaluate(it->second, value);
  } catch (const InterpreterException &) {
    failed.insert(symbol);
    return;
  }
  known.emplace(symbol, std::move(value));
}

int32_t Interpreter::evaluateInt(const expression_t &e) const {
  std::vector<int32_t> values;
  evaluate(e, values);
  if (values.empty())
    throw InterpreterException();
  // A list yields its first element here, not a failure.
  return values.front();
}

range_t Interpreter::evaluateRange(const std::pair<expression_t, expression_t> &bounds) const {
  const int32_t upper = evaluateInt(bounds.second);
  const int32_t lower = evaluateInt(bounds.first);
  return range_t(lower, upper);
}

std::optional<std::vector<int32_t>> Interpreter::tryEvaluate(const expression_t &e) const {
  std::vector<int32_t> values;
  try {
    evaluate(e, values);
  } catch (const InterpreterException &) {
    return std::nullopt;
  }
  return values;
}

std::optional<int32_t> Interpreter::tryEvaluateInt(const expression_t &e) const {
  try {
    return evaluateInt(e);
  } catch (const InterpreterException &) {
    return std::nullopt;
  }
}

std::optional<range_t>
Interpreter::tryEvaluateRange(const std::pair<expression_t, expression_t> &bounds) const {
  try {
    return evaluateRange(bounds);
  } catch (const InterpreterException &) {
    return std::nullopt;
  }
}

int32_t Interpreter::sizeOfType(const type_t &t) const {
  if (t.empty())
    throw InterpreterException();
  DepthGuard guard(depth);
  type_t base = t.getBase();
  if (base == type_t::CHANNEL || base == type_t::CLOCK || base == type_t::INT ||
      base == type_t::BOOL || base == type_t::LOCATION)
    return 1;
  if (base == type_t::ARRAY) {
    type_t sizeType = t.getArraySize();
    if (sizeType.empty())
      throw InterpreterException();
    const range_t r = evaluateRange(sizeType.getRange());
    // Computed in int64_t: a range from INT32_MIN to INT32_MAX gives 2^32, which checkedSize then
    // rejects.
    const int64_t n = int64_t(r.upper) - int64_t(r.lower) + 1;
    if (n < 1)
      throw InterpreterException();
    return checkedSize(n * sizeOfType(t.getSub()));
  }
  if (base == type_t::RECORD || base == type_t::PROCESS) {
    frame_t fields = t.getFrame();
    int64_t sum = 0;
    // Each partial sum is checked, so it stays within INT32_MAX and the next addition cannot
    // overflow int64_t.
    for (int32_t i = 0; !fields.empty() && i < fields.getSize(); ++i)
      sum = checkedSize(sum + sizeOfMember(fields[i]));
    return int32_t(sum);
  }
  // Any other base, such as a type with no values, occupies no integers.
  return 0;
}

int32_t Interpreter::sizeOfMember(const symbol_t &member) const {
  const type_t type = member.getType();
  auto cached = memberSizes.find(member);
  // A cached size is used only while the member still has the type it was sized with; a changed
  // type is sized again and overwrites the entry.
  if (cached != memberSizes.end() && cached->second.first == type)
    return cached->second.second;
  const int32_t size = sizeOfType(type);
  memberSizes[member] = std::make_pair(type, size);
  return size;
}

} // namespace ZOLT
