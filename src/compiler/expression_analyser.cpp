#include "compiler/expression_analyser.h"

#include "base/exceptions.h"
#include "compiler/compiler.h"
#include "compiler/expression_types.h"
#include "compiler/symbol.h"
#include "frontend/constants.h"
#include "frontend/declarations.h"
#include "frontend/statement.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace compiler {

using ZOLT::expression_t;
using ZOLT::range_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

const range_t kFullRange{int32_t(kIntMin), int32_t(kIntMax)};
const range_t kTruth(0, 1);

// A range computed in 64 bits, back in 32: a bound outside the int range
// means the machine may wrap, so only the full range covers. An empty range
// stays empty.
range_t fit(int64_t lower, int64_t upper) {
  if (lower > upper)
    return (lower >= kIntMin && upper <= kIntMax) ? range_t(int32_t(lower), int32_t(upper))
                                                  : range_t();
  if (lower < kIntMin || upper > kIntMax)
    return kFullRange;
  return range_t(int32_t(lower), int32_t(upper));
}

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

// 2^k - 1 with k the number of binary digits of m (0 for m = 0): the
// smallest all-ones number not below m.
int64_t mask(int64_t m) {
  int64_t v = 0;
  while (v < m)
    v = 2 * v + 1;
  return v;
}

// Whether two ranges share a value.
bool meet(const range_t &a, const range_t &b) {
  return std::max(a.lower, b.lower) <= std::min(a.upper, b.upper);
}

// The number of values of the join of two ranges, in 64 bits (the join of
// extreme bounds has 2^32 values).
int64_t joinSize(const range_t &a, const range_t &b) {
  const int64_t lower = std::min(a.lower, b.lower);
  const int64_t upper = std::max(a.upper, b.upper);
  return upper < lower ? 0 : upper - lower + 1;
}

bool isExactlyZero(const range_t &r) { return r.lower == 0 && r.upper == 0; }

// A bool cell stores the truth of what is assigned to it (the compiler
// normalises every value that may leave [0, 1]); an empty range stays
// empty (code that can only fail).
bool isBoolTarget(const expression_t &target) { return hasBase(target, type_t::BOOL); }

range_t truthOf(const range_t &r) {
  if (r.lower > r.upper || (r.lower >= 0 && r.upper <= 1))
    return r;
  return range_t(r.contains(0) ? 0 : 1, isExactlyZero(r) ? 0 : 1);
}

// Quotient rounded toward zero, in 64 bits: INT_MIN / -1 is 2^31 here, so
// the fitted range becomes the full range, which holds the wrapped value.
int64_t quotient(int64_t a, int64_t b) { return a / b; }

range_t divide(const range_t &a, const range_t &b) {
  if (b.lower >= 0 || b.upper <= 0) {
    const int64_t bl = b.lower == 0 ? 1 : b.lower;
    const int64_t bu = b.upper == 0 ? -1 : b.upper;
    const int64_t q[4] = {quotient(a.lower, bl), quotient(a.lower, bu), quotient(a.upper, bl),
                          quotient(a.upper, bu)};
    return fit(*std::min_element(q, q + 4), *std::max_element(q, q + 4));
  }
  // 0 strictly inside the divisor: the quotient's magnitude is at most the
  // dividend's, whatever the sign of the divisor.
  const int64_t m = std::max(magnitude(a.lower), magnitude(a.upper));
  return fit(-m, m);
}

range_t remainder(const range_t &a, const range_t &b) {
  if (a.lower == a.upper && b.lower == b.upper) {
    // A divisor of 0 always fails; INT_MIN % -1 is 0 in 64 bits.
    if (b.lower == 0)
      return range_t(0, 0);
    return range_t(int32_t(int64_t(a.lower) % int64_t(b.lower)));
  }
  const int64_t m = std::max(magnitude(b.lower), magnitude(b.upper));
  return fit(std::min<int64_t>(0, std::max<int64_t>(a.lower, -m)),
             std::max<int64_t>(0, std::min<int64_t>(a.upper, m)));
}

range_t bitwise(const range_t &a, int32_t kind, const range_t &b) {
  const int64_t m =
      std::max({magnitude(a.lower), magnitude(a.upper), magnitude(b.lower), magnitude(b.upper)});
  const int64_t v = mask(m);
  const bool nonNegative =
      kind == K::BIT_AND ? (a.lower >= 0 || b.lower >= 0) : (a.lower >= 0 && b.lower >= 0);
  // Operands of at most k + 1 bits in two's complement give results of at
  // most k + 1 bits.
  return nonNegative ? fit(0, v) : fit(-(v + 1), v);
}

range_t shift(const range_t &a, int32_t kind, const range_t &b) {
  if (a.lower < 0 || b.lower < 0 || b.upper > 31)
    return kFullRange;
  if (kind == K::BIT_LSHIFT)
    return fit(int64_t(a.lower) << b.lower, int64_t(a.upper) << b.upper);
  return fit(int64_t(a.lower) >> b.upper, int64_t(a.upper) >> b.lower);
}

range_t truth(bool lower, bool upper) { return range_t(lower ? 1 : 0, upper ? 1 : 0); }

// The operator of a compound assignment (+= .. >>=), in kind order.
int32_t assignmentOperator(int32_t kind) {
  static const int32_t ops[] = {K::PLUS,    K::MINUS,  K::DIV,     K::MOD,        K::MULT,
                                K::BIT_AND, K::BIT_OR, K::BIT_XOR, K::BIT_LSHIFT, K::BIT_RSHIFT};
  return ops[kind - K::ASSPLUS];
}

bool isBinaryOperator(int32_t kind) {
  return (kind >= K::PLUS && kind <= K::MAX) || (kind >= K::LT && kind <= K::GT);
}

bool isAssignment(int32_t kind) { return kind >= K::ASSIGN && kind <= K::ASSRSHIFT; }

bool isFunction(const Symbol *s) {
  return !s->type.empty() && s->type.getBase() == type_t::FUNCTION;
}

// The result type of a call: the callee's result type when the callee is
// typed as a function, else the type left on the call.
type_t callResultType(const expression_t &call) {
  const type_t callee = call[0].getType();
  if (!callee.empty() && callee.getBase() == type_t::FUNCTION && !callee.getSub().empty())
    return callee.getSub();
  return call.getType();
}

// A record field or process member of `record` named by a field
// expression: by its front-end symbol, else by its index.
Symbol *member(Symbol *record, const expression_t &field) {
  Symbol *s = nullptr;
  const ZOLT::symbol_t symbol = field.getSymbol();
  if (!symbol.empty())
    s = record->find(symbol);
  if (s == nullptr || s->parent != record)
    s = record->findField(field.getFieldIndex());
  return s;
}

// Keeps, of every block of `block` words, the words [from, to).
void keepInBlocks(std::vector<int32_t> &values, int64_t block, int64_t from, int64_t to) {
  std::vector<int32_t> kept;
  if (block > 0 && from < to) {
    const size_t blocks = values.size() / size_t(block);
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, block);
    for (size_t b = 0; b < blocks; ++b)
      for (int64_t k = from; k < to; ++k)
        kept.push_back(values[b * size_t(block) + size_t(k)]);
  }
  values.swap(kept);
}

} // namespace

ExpressionAnalyser::Nesting::Nesting(ExpressionAnalyser &analyser) : analyser(analyser) {
  if (analyser.depth >= Compiler::kMaxNesting)
    throw RuntimeError("Expression nesting deeper than %d levels", Compiler::kMaxNesting);
  ++analyser.depth;
}

ExpressionAnalyser::ExpressionAnalyser(Compiler *compiler) : compiler(compiler) {
  assert(compiler != nullptr);
}

// ---- Ranges -------------------------------------------------------------------

range_t ExpressionAnalyser::combine(const range_t &a, int32_t kind, const range_t &b) {
  switch (kind) {
  case K::PLUS:
    return fit(int64_t(a.lower) + b.lower, int64_t(a.upper) + b.upper);
  case K::MINUS:
    return fit(int64_t(a.lower) - b.upper, int64_t(a.upper) - b.lower);
  case K::MULT: {
    const int64_t p[4] = {int64_t(a.lower) * b.lower, int64_t(a.lower) * b.upper,
                          int64_t(a.upper) * b.lower, int64_t(a.upper) * b.upper};
    return fit(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
  }
  case K::DIV:
    return divide(a, b);
  case K::MOD:
    return remainder(a, b);
  case K::BIT_AND:
  case K::BIT_OR:
  case K::BIT_XOR:
    return bitwise(a, kind, b);
  case K::BIT_LSHIFT:
  case K::BIT_RSHIFT:
    return shift(a, kind, b);
  case K::AND:
    return truth(!a.contains(0) && !b.contains(0), !isExactlyZero(a) && !isExactlyZero(b));
  case K::OR:
    return truth(!a.contains(0) || !b.contains(0), !isExactlyZero(a) || !isExactlyZero(b));
  case K::MIN:
    return range_t(std::min(a.lower, b.lower), std::min(a.upper, b.upper));
  case K::MAX:
    return range_t(std::max(a.lower, b.lower), std::max(a.upper, b.upper));
  case K::LT:
    return truth(a.upper < b.lower, a.lower < b.upper);
  case K::LE:
    return truth(a.upper <= b.lower, a.lower <= b.upper);
  case K::EQ:
    return truth(joinSize(a, b) <= 1, meet(a, b));
  case K::NEQ:
    return truth(!meet(a, b), joinSize(a, b) > 1);
  case K::GE:
    return truth(b.upper <= a.lower, b.lower <= a.upper);
  case K::GT:
    return truth(b.upper < a.lower, b.lower < a.upper);
  default:
    throw UndefinedRangeException();
  }
}

range_t ExpressionAnalyser::getOperatorRange(const expression_t &a, int32_t kind,
                                             const expression_t &b) {
  const range_t left = getRange(a);
  const range_t right = getRange(b);
  return combine(left, kind, right);
}

range_t ExpressionAnalyser::getRange(const expression_t &e) {
  assert(!e.empty());
  Nesting nesting(*this);
  // Post-order walk with an explicit stack, so that chains of operators,
  // assignments and commas of any length are analysed in a loop. Each
  // frame knows the operands whose ranges its node needs; the operand
  // ranges are left on `results`, first operand lowest.
  struct Frame {
    expression_t e;
    expression_t operands[2];
    int32_t count = -1; // -1 until the operands are known
  };
  std::vector<Frame> stack;
  std::vector<range_t> results;
  stack.push_back(Frame{e, {}, -1});
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.count < 0) {
      const expression_t node = top.e;
      const int32_t kind = node.getKind();
      int32_t count = 0;
      expression_t ops[2];
      if (isBinaryOperator(kind) || (isAssignment(kind) && kind != K::ASSIGN)) {
        ops[0] = node[0];
        ops[1] = node[1];
        count = 2;
      } else if (kind == K::POSTINCREMENT || kind == K::POSTDECREMENT || kind == K::UNARY_MINUS) {
        ops[0] = node[0];
        count = 1;
      } else if (kind == K::COMMA || kind == K::ASSIGN) {
        ops[0] = node[1];
        count = 1;
      } else if (kind == K::INLINEIF) {
        ops[0] = node[1];
        ops[1] = node[2];
        count = 2;
      } else if (kind == K::FORALL || kind == K::EXISTS) {
        // The compiled quantifier yields 0 or 1 early, else the value of
        // the body at the last value of the bound variable.
        const ZOLT::symbol_t bound = node[0].getSymbol();
        const auto ends = bound.getType().getRange();
        if (!ends.first.empty() && !ends.second.empty()) {
          const int32_t lower = compiler->evaluateConstant(ends.first);
          const int32_t upper = compiler->evaluateConstant(ends.second);
          if (lower <= upper) {
            ops[0] = substituteSymbol(node[1], bound, upper);
            count = 1;
          }
        }
      }
      top.count = count;
      top.operands[0] = ops[0];
      top.operands[1] = ops[1];
      if (count == 0) {
        const range_t r = rangeOfNode(node, nullptr);
        stack.pop_back();
        results.push_back(r);
        continue;
      }
      // The first operand on top: operands are analysed left to right.
      for (int32_t k = count - 1; k >= 0; --k)
        stack.push_back(Frame{ops[k], {}, -1});
      continue;
    }
    const int32_t count = top.count;
    range_t operands[2];
    for (int32_t k = count - 1; k >= 0; --k) {
      operands[k] = results.back();
      results.pop_back();
    }
    const range_t r = rangeOfNode(top.e, operands);
    stack.pop_back();
    results.push_back(r);
  }
  assert(results.size() == 1);
  return results.back();
}

range_t ExpressionAnalyser::rangeOfNode(const expression_t &e, const range_t *operands) {
  const int32_t kind = e.getKind();
  if (isBinaryOperator(kind))
    return combine(operands[0], kind, operands[1]);
  switch (kind) {
  case K::CONSTANT:
    return range_t(e.getValue());
  case K::IDENTIFIER:
  case K::ARRAY:
  case K::DOT:
    return getLvalueRange(e);
  case K::POSTINCREMENT:
  case K::POSTDECREMENT:
  case K::COMMA:
    return operands[0];
  case K::PREINCREMENT: {
    const range_t l = getLvalueRange(e[0]);
    return fit(int64_t(l.lower) + 1, l.upper);
  }
  case K::PREDECREMENT: {
    const range_t l = getLvalueRange(e[0]);
    return fit(l.lower, int64_t(l.upper) - 1);
  }
  case K::UNARY_MINUS:
    return fit(-int64_t(operands[0].upper), -int64_t(operands[0].lower));
  case K::FUNCALL:
    return getCallRange(e);
  case K::ASSIGN:
    if (isBoolTarget(e[0]))
      return truthOf(operands[0]);
    return operands[0].intersect(getLvalueRange(e[0]));
  case K::NOT:
    return kTruth;
  case K::INLINEIF:
    return operands[0].join(operands[1]);
  case K::FORALL:
  case K::EXISTS:
    return operands == nullptr ? kTruth : kTruth.join(operands[0]);
  default:
    if (isAssignment(kind)) {
      const range_t value = combine(operands[0], assignmentOperator(kind), operands[1]);
      if (isBoolTarget(e[0]))
        return truthOf(value);
      return value.intersect(getLvalueRange(e[0]));
    }
    throw UndefinedRangeException();
  }
}

range_t ExpressionAnalyser::getCallRange(const expression_t &call) {
  Symbol *function = resolveSymbol(call[0]);
  const auto *record =
      function == nullptr ? nullptr : static_cast<const ZOLT::function_t *>(function->declaration);
  if (record == nullptr || record->body == nullptr || !isFunction(function))
    return getTypeRange(callResultType(call));
  const auto known = callRanges.find(function);
  if (known != callRanges.end())
    return known->second;

  // Nothing checks a returned value against the declared result type, so
  // the call's range is that of the values its body returns, analysed in
  // the function's scope (its parameters and locals have their declared
  // ranges: every write to them is checked). A body that may run off its
  // end returns 0.
  struct Restore {
    ExpressionAnalyser &analyser;
    Symbol *saved;
    ~Restore() { analyser.scope = saved; }
  } restore{*this, scope};
  scope = function;
  range_t r = alwaysReturns(record->body) ? range_t() : range_t(0, 0);
  std::vector<ZOLT::Statement *> work{record->body};
  while (!work.empty()) {
    ZOLT::Statement *stat = work.back();
    work.pop_back();
    if (auto *ret = dynamic_cast<ZOLT::ReturnStatement *>(stat)) {
      r = r.join(ret->value.empty() ? range_t(0, 0) : getRange(ret->value));
    } else if (auto *block = dynamic_cast<ZOLT::BlockStatement *>(stat)) {
      work.insert(work.end(), block->begin(), block->end());
    } else if (auto *branch = dynamic_cast<ZOLT::IfStatement *>(stat)) {
      work.push_back(branch->trueCase);
      if (branch->falseCase != nullptr)
        work.push_back(branch->falseCase);
    } else if (auto *loop = dynamic_cast<ZOLT::WhileStatement *>(stat)) {
      work.push_back(loop->stat);
    } else if (auto *loop = dynamic_cast<ZOLT::DoWhileStatement *>(stat)) {
      work.push_back(loop->stat);
    } else if (auto *loop = dynamic_cast<ZOLT::ForStatement *>(stat)) {
      work.push_back(loop->stat);
    } else if (auto *loop = dynamic_cast<ZOLT::IterationStatement *>(stat)) {
      work.push_back(loop->stat);
    }
  }
  callRanges[function] = r;
  return r;
}

bool ExpressionAnalyser::alwaysReturns(const ZOLT::Statement *stat) {
  Nesting nesting(*this);
  if (dynamic_cast<const ZOLT::ReturnStatement *>(stat) != nullptr)
    return true;
  if (const auto *block = dynamic_cast<const ZOLT::BlockStatement *>(stat)) {
    for (const ZOLT::Statement *s : *block)
      if (alwaysReturns(s))
        return true;
    return false;
  }
  if (const auto *branch = dynamic_cast<const ZOLT::IfStatement *>(stat))
    return branch->falseCase != nullptr && alwaysReturns(branch->trueCase) &&
           alwaysReturns(branch->falseCase);
  return false;
}

range_t ExpressionAnalyser::getTypeRange(const type_t &type) {
  type_t t = type;
  while (!t.empty() && t.getBase() == type_t::ARRAY)
    t = t.getSub();
  if (t.empty())
    throw UndefinedRangeException();
  const type_t base = t.getBase();
  if (base == type_t::LOCATION || base == type_t::BOOL)
    return kTruth;
  if (base != type_t::INT && base != type_t::SCALAR)
    throw UndefinedRangeException();
  const auto ends = t.getRange();
  if (ends.first.empty() || ends.second.empty())
    return kFullRange;
  const int32_t lower = compiler->evaluateConstant(ends.first);
  const int32_t upper = compiler->evaluateConstant(ends.second);
  // The compiler raises an upper bound below the lower one to the lower.
  return range_t(lower, std::max(lower, upper));
}

range_t ExpressionAnalyser::getLvalueRange(const expression_t &e) {
  Symbol *s = resolveSymbol(e);
  if (s == nullptr) {
    // A bound variable outside the symbol tree (of a select or a quantifier,
    // where its value was not substituted) takes a value of its type.
    if (e.getKind() == K::IDENTIFIER && !e.getSymbol().empty())
      return getTypeRange(e.getSymbol().getType());
    throw UndefinedRangeException();
  }
  if (!s->bound || s->initialiser.empty()) {
    if (!s->type.hasPrefix(ZOLT::prefix::CONSTANT))
      return getTypeRange(s->type);
    std::vector<int32_t> values;
    collectConstantValues(e, values);
    if (values.empty())
      return range_t(0, 0); // the index misses the array: the code can only fail
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return range_t(*low, *high);
  }
  if (s->reference) {
    if (Symbol *argument = resolveSymbol(s->initialiser))
      return getTypeRange(argument->type);
    return getRange(s->initialiser);
  }
  // A parameter passed by value is a variable of its own: unless it is
  // constant, updates may write any value of its declared range.
  if (!s->type.hasPrefix(ZOLT::prefix::CONSTANT))
    return getTypeRange(s->type);
  return getRange(s->initialiser);
}

// ---- Symbols and constant values ------------------------------------------------

Symbol *ExpressionAnalyser::resolveSymbol(const expression_t &e) {
  // Walk down the chain of elements and fields to the base, then resolve
  // back up: the chain may be long, so no recursion.
  std::vector<expression_t> chain;
  expression_t cur = e;
  while (cur.getKind() == K::ARRAY || cur.getKind() == K::DOT) {
    chain.push_back(cur);
    cur = cur[0];
  }
  const ZOLT::symbol_t symbol = cur.getSymbol();
  Symbol *s = (symbol.empty() || scope == nullptr) ? nullptr : scope->find(symbol);
  for (auto it = chain.rbegin(); it != chain.rend() && s != nullptr; ++it)
    s = it->getKind() == K::ARRAY ? s->getFirstChild() : member(s, *it);
  return s;
}

Symbol *ExpressionAnalyser::collectConstantValues(const expression_t &e,
                                                  std::vector<int32_t> &values) {
  Nesting nesting(*this);
  std::vector<expression_t> chain;
  expression_t cur = e;
  while (cur.getKind() == K::ARRAY || cur.getKind() == K::DOT) {
    chain.push_back(cur);
    cur = cur[0];
  }
  values.clear();
  compiler->evaluateInitialiser(cur, values, false);
  const ZOLT::symbol_t symbol = cur.getSymbol();
  Symbol *s = (symbol.empty() || scope == nullptr) ? nullptr : scope->find(symbol);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (s == nullptr) {
      values.clear();
      return nullptr;
    }
    if (it->getKind() == K::ARRAY) {
      const range_t index = getRange((*it)[1]);
      Symbol *element = s->getFirstChild();
      if (element == nullptr) {
        values.clear();
        return nullptr;
      }
      // Elements are numbered from the array's lower index, like the
      // compiler's element addressing.
      const int64_t lo = std::max(index.lower, s->lower);
      const int64_t hi = std::min(index.upper, s->upper);
      const int64_t first = lo - s->lower, last = hi - s->lower + 1;
      keepInBlocks(values, s->size, first * element->size, last * element->size);
      s = element;
    } else {
      Symbol *field = member(s, *it);
      if (field == nullptr) {
        values.clear();
        return nullptr;
      }
      keepInBlocks(values, s->size, field->offset, int64_t(field->offset) + field->size);
      s = field;
    }
  }
  return s;
}

// ---- Targets and writes ---------------------------------------------------------

void ExpressionAnalyser::collectPossibleIndex(const expression_t &e, TargetSet &targets) {
  Nesting nesting(*this);
  expression_t cur = e;
  for (;;) {
    if (cur.empty())
      return;
    const int32_t kind = cur.getKind();
    switch (kind) {
    case K::IDENTIFIER: {
      Symbol *s = scope == nullptr ? nullptr : scope->find(cur.getSymbol());
      if (s == nullptr)
        return;
      if (!s->reference) {
        targets.insert(Target(s, s->getOffset()));
        return;
      }
      if (!s->bound || s->initialiser.empty())
        throw Bug("Not Implemented: %s", __PRETTY_FUNCTION__);
      cur = s->initialiser;
      continue;
    }
    case K::ARRAY: {
      const range_t index = getRange(cur[1]);
      TargetSet arrays;
      collectPossibleIndex(cur[0], arrays);
      for (const Target &array : arrays) {
        Symbol *element = array.first->getFirstChild();
        if (element == nullptr)
          continue;
        const int64_t lo = std::max(array.first->lower, index.lower);
        const int64_t hi = std::min(array.first->upper, index.upper);
        for (int64_t k = lo; k <= hi; ++k)
          targets.insert(
              Target(element, int32_t(array.second + (k - array.first->lower) * element->size)));
      }
      return;
    }
    case K::DOT: {
      TargetSet records;
      collectPossibleIndex(cur[0], records);
      for (const Target &record : records) {
        Symbol *field = record.first->findField(cur.getFieldIndex());
        if (field == nullptr)
          continue;
        if (!field->reference)
          targets.insert(Target(field, record.second + field->offset));
        else if (field->bound && !field->initialiser.empty())
          collectPossibleIndex(field->initialiser, targets);
        else
          throw Bug("Not Implemented: %s", __PRETTY_FUNCTION__);
      }
      return;
    }
    case K::PREINCREMENT:
    case K::PREDECREMENT:
      cur = cur[0];
      continue;
    case K::INLINEIF:
      collectPossibleIndex(cur[1], targets);
      cur = cur[2];
      continue;
    case K::COMMA:
      cur = cur[1];
      continue;
    default:
      if (isAssignment(kind)) {
        cur = cur[0];
        continue;
      }
      return;
    }
  }
}

void ExpressionAnalyser::addSingleTarget(const expression_t &target, std::set<int32_t> &cells) {
  // An assignment or pre-increment as target denotes what its own target
  // denotes, and that inner node adds those cells itself: looking through
  // it here would make a chain of them cost the square of its length.
  const int32_t kind = target.getKind();
  if (isAssignment(kind) || kind == K::PREINCREMENT || kind == K::PREDECREMENT)
    return;
  TargetSet targets;
  collectPossibleIndex(target, targets);
  if (targets.size() != 1)
    return;
  const Target &t = *targets.begin();
  for (int32_t k = 0; k < t.first->size; ++k)
    cells.insert(t.second + k);
}

void ExpressionAnalyser::collectWrites(const expression_t &e, std::set<int32_t> &cells) {
  Nesting nesting(*this);
  std::vector<expression_t> work;
  work.push_back(e);
  while (!work.empty()) {
    const expression_t cur = std::move(work.back());
    work.pop_back();
    if (cur.empty())
      continue;
    const int32_t kind = cur.getKind();
    if (isAssignment(kind)) {
      work.push_back(cur[1]);
      work.push_back(cur[0]);
      addSingleTarget(cur[0], cells);
      continue;
    }
    switch (kind) {
    case K::POSTINCREMENT:
    case K::PREINCREMENT:
    case K::POSTDECREMENT:
    case K::PREDECREMENT:
      work.push_back(cur[0]);
      addSingleTarget(cur[0], cells);
      break;
    case K::AND:
    case K::OR: // the second operand may not run
    case K::RATE:
    case K::NOT:
    case K::UNARY_MINUS:
    case K::DOT:
      work.push_back(cur[0]);
      break;
    case K::FORALL:
    case K::EXISTS:
      work.push_back(cur[1]);
      break;
    case K::ARRAY:
    case K::COMMA:
      work.push_back(cur[1]);
      work.push_back(cur[0]);
      break;
    case K::INLINEIF: {
      work.push_back(cur[0]);
      std::set<int32_t> first, second;
      collectWrites(cur[1], first);
      collectWrites(cur[2], second);
      for (int32_t cell : first)
        if (second.count(cell))
          cells.insert(cell);
      break;
    }
    default:
      if (isBinaryOperator(kind) && kind != K::AND && kind != K::OR) {
        work.push_back(cur[1]);
        work.push_back(cur[0]);
      }
      break;
    }
  }
}

} // namespace compiler
