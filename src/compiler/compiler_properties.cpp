// Property forms: the structured form of guards, invariants and queries
// whose leaves are clock-constraint atoms and wrapped run-time expressions.

#include "compiler/compiler_properties.h"

#include "base/exceptions.h"
#include "compiler/compiler.h"
#include "compiler/deadlock_hook.h"
#include "compiler/expression_analyser.h"
#include "compiler/expression_types.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/expression.h"
#include "model/program.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <cassert>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <typeinfo>
#include <vector>

namespace compiler {

using model::TCTLExpressionHandle;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

namespace {

TCTLExpressionHandle adaptor(base::Handle<model::Expression> e) {
  return TCTLExpressionHandle(new model::TCTLExpressionAdaptor(std::move(e)));
}

TCTLExpressionHandle clockExpr(model::ClockExprAtom atom) {
  return TCTLExpressionHandle(new model::ClockExpr(std::move(atom)));
}

TCTLExpressionHandle orExpr(TCTLExpressionHandle left, TCTLExpressionHandle right) {
  return TCTLExpressionHandle(new model::OrExpr(std::move(left), std::move(right)));
}

// The negated range of a bound, [-upper, -lower]; a bound that may be
// INT32_MIN (whose negation wraps to itself) gives the full range.
void negateRange(int32_t lower, int32_t upper, int32_t &negLower, int32_t &negUpper) {
  if (lower == std::numeric_limits<int32_t>::min()) {
    negLower = std::numeric_limits<int32_t>::min();
    negUpper = std::numeric_limits<int32_t>::max();
    return;
  }
  negLower = -upper;
  negUpper = -lower;
}

// Chains of one operator up to this many operands keep the shape the
// parser gave them (as deep as the chain is long).
constexpr size_t kShortChain = 1000;

// The operands of the chain of `top`'s operator (&& or ||) below `top`, in
// order: sub-expressions of the same kind are looked through unless they
// are integer or boolean (those are atoms of their own). Iterative.
std::vector<expression_t> operatorChain(const expression_t &top) {
  const int32_t kind = top.getKind();
  std::vector<expression_t> operands;
  std::vector<expression_t> work{top[1], top[0]};
  while (!work.empty()) {
    const expression_t e = std::move(work.back());
    work.pop_back();
    if (e.getKind() == kind && !hasBase(e, type_t::INT) && !hasBase(e, type_t::BOOL)) {
      work.push_back(e[1]);
      work.push_back(e[0]);
    } else {
      operands.push_back(e);
    }
  }
  return operands;
}

} // namespace

expression_t clockPart(const expression_t &guard) {
  if (guard.empty())
    return expression_t();
  // Post-order over the && nodes with an explicit stack: a guard may be a
  // chain of conjuncts of any length.
  struct Frame {
    expression_t e;
    bool expanded;
  };
  std::vector<Frame> stack{{guard, false}};
  std::vector<expression_t> parts;
  while (!stack.empty()) {
    Frame &top = stack.back();
    const expression_t e = top.e;
    if (e.getKind() != K::AND) {
      parts.push_back(isClockCondition(e) ? e : expression_t());
      stack.pop_back();
      continue;
    }
    if (!top.expanded) {
      top.expanded = true;
      stack.push_back({e[1], false});
      stack.push_back({e[0], false});
      continue;
    }
    stack.pop_back();
    expression_t right = parts.back();
    parts.pop_back();
    expression_t left = parts.back();
    parts.pop_back();
    if (left.empty()) {
      parts.push_back(right);
    } else if (right.empty()) {
      parts.push_back(left);
    } else {
      type_t type = type_t::INVARIANT;
      if (hasBase(left, type_t::CONSTRAINT) || hasBase(right, type_t::CONSTRAINT))
        type = type_t::CONSTRAINT;
      else if (hasBase(left, type_t::GUARD) || hasBase(right, type_t::GUARD))
        type = type_t::GUARD;
      parts.push_back(expression_t::createBinary(e.getPosition(), K::AND, left, right, type));
    }
  }
  assert(parts.size() == 1);
  return parts.back();
}

// ---------------------------------------------------------------------------
// makeTCTLExpression
//
// Post-order with an explicit stack so that long chains of && and || and
// deep negations build without recursion. Each frame lists the
// sub-expressions whose property forms its node combines, in the order they
// are built; their results are left on a result stack in that order.
//
// Property trees are printed, negated and released by recursion over their
// conjunctions and disjunctions, so no tree deeper than the nesting limit is
// built: every result knows its depth and the atoms of its largest clock
// conjunction, which bound the depth of its negation
// (`ClockExpr::negationDepth`). Conjunctions of clock constraints merge into
// one node and stay flat at any length; a longer chain of one operator
// (a || b || c ...) is built as a balanced tree of the same operands in the
// same order, so its depth grows with the logarithm of its length.

/// A property form with what bounds the depth of the trees built from it.
struct BuiltProperty {
  TCTLExpressionHandle e;
  int64_t depth;
  /// Atoms of the largest ClockExpr inside (0: none).
  int64_t widest;
};

namespace {

/// Throws RuntimeError "Expression nesting deeper than %d levels" when
/// `depth` is beyond the compiler's nesting limit.
void limitDepth(int64_t depth) {
  if (depth > Compiler::kMaxNesting)
    throw RuntimeError("Expression nesting deeper than %d levels", Compiler::kMaxNesting);
}

/// Whether the form is exactly a ClockExpr: two of them merge into one node
/// (as `makeConjunction` decides).
bool isClocks(const BuiltProperty &b) { return typeid(*b.e) == typeid(model::ClockExpr); }

/// An atom's form: depth 1, its clock atoms as widest; the two-atom
/// disjunction of "x != c" has depth 2.
BuiltProperty leaf(TCTLExpressionHandle h) {
  if (const auto *c = dynamic_cast<const model::ClockExpr *>(h.get()))
    return BuiltProperty{h, 1, int64_t(c->getAtoms().size())};
  if (dynamic_cast<const model::OrExpr *>(h.get()) != nullptr)
    return BuiltProperty{h, 2, 1}; // x != c
  return BuiltProperty{h, 1, 0};
}

/// `makeConjunction` of the two (two ClockExprs merge into left, which must
/// be built for this conjunction alone). Checks the depth before anything
/// is joined.
BuiltProperty conjunction(BuiltProperty left, BuiltProperty right) {
  const bool merge = isClocks(left) && isClocks(right);
  const int64_t depth = merge ? 1 : std::max(left.depth, right.depth) + 1;
  limitDepth(depth);
  const int64_t widest = merge ? left.widest + right.widest : std::max(left.widest, right.widest);
  return BuiltProperty{model::makeConjunction(std::move(left.e), std::move(right.e)), depth,
                       widest};
}

/// A new OrExpr of the two. Checks the depth before anything is joined.
BuiltProperty disjunction(BuiltProperty left, BuiltProperty right) {
  const int64_t depth = std::max(left.depth, right.depth) + 1;
  limitDepth(depth);
  return BuiltProperty{orExpr(std::move(left.e), std::move(right.e)), depth,
                       std::max(left.widest, right.widest)};
}

/// The negation. Each ClockExpr becomes a disjunction of at most
/// negationDepth levels (which merges back into one node when negated
/// again); conjunctions and disjunctions trade places. Checks the depth
/// before negating.
BuiltProperty negation(const BuiltProperty &operand) {
  const int64_t depth =
      operand.depth - 1 +
      model::ClockExpr::negationDepth(size_t(std::max<int64_t>(operand.widest, 1)));
  limitDepth(depth);
  return BuiltProperty{operand.e->negate(), depth, operand.widest};
}

/// Joins parts[first, last) (first < last) with `kind` (K::AND or K::OR)
/// pairwise by halves, in order; recursion depth about log2(last - first).
BuiltProperty joinHalves(std::vector<BuiltProperty> &parts, size_t first, size_t last,
                         int32_t kind) {
  if (last - first == 1)
    return std::move(parts[first]);
  const size_t middle = first + (last - first + 1) / 2;
  BuiltProperty left = joinHalves(parts, first, middle, kind);
  BuiltProperty right = joinHalves(parts, middle, last, kind);
  return kind == K::AND ? conjunction(std::move(left), std::move(right))
                        : disjunction(std::move(left), std::move(right));
}

/// A long chain of `kind` (K::AND or K::OR) over `parts` (not empty, in
/// order) as a balanced tree. In a conjunction, neighbouring clock
/// conjunctions merge one after the other first (linear in their atoms).
BuiltProperty joinChain(int32_t kind, std::vector<BuiltProperty> parts) {
  if (kind == K::AND) {
    std::vector<BuiltProperty> items;
    for (BuiltProperty &b : parts) {
      if (!items.empty() && isClocks(items.back()) && isClocks(b))
        items.back() = conjunction(std::move(items.back()), std::move(b));
      else
        items.push_back(std::move(b));
    }
    parts.swap(items);
  }
  return joinHalves(parts, 0, parts.size(), kind);
}

/// One node of the walk: the expression and, once expanded, its operands.
struct PropertyFrame {
  expression_t e;
  size_t operandCount = 0;
  bool expanded = false;
  /// The operands are the in-order chain of e's operator.
  bool chain = false;
};

} // namespace

std::vector<expression_t> Compiler::propertyOperands(const expression_t &node, bool &chain) {
  chain = false;
  if (hasBase(node, type_t::INT) || hasBase(node, type_t::BOOL))
    return {};
  switch (node.getKind()) {
  case K::AND:
  case K::OR: {
    std::vector<expression_t> operands = operatorChain(node);
    if (operands.size() > kShortChain) {
      chain = true;
      return operands;
    }
    if (node.getKind() == K::AND)
      return {node[1], node[0]}; // the right operand is built first
    return {node[0], node[1]};
  }
  case K::NOT:
    return {node[0]};
  case K::INLINEIF:
    return {node[1], node[2]};
  case K::FORALL:
  case K::EXISTS: {
    std::vector<expression_t> operands;
    const ZOLT::symbol_t bound = node[0].getSymbol();
    const auto ends = bound.getType().getRange();
    const int64_t lower = evaluateConstant(ends.first);
    const int64_t upper = evaluateConstant(ends.second);
    for (int64_t v = lower; v <= upper; ++v)
      operands.push_back(substituteSymbol(node[1], bound, int32_t(v)));
    return operands;
  }
  default:
    return {};
  }
}

TCTLExpressionHandle Compiler::propertyAtom(const expression_t &node) {
  const int32_t kind = node.getKind();
  if (hasBase(node, type_t::INT) || hasBase(node, type_t::BOOL))
    return adaptor(makeExpression(node));
  if (kind >= K::LT && kind <= K::GT)
    return normaliseConstraint(node);
  if (kind == K::FORALL)
    return adaptor(getConstant(1)); // over an empty range
  if (kind == K::EXISTS)
    return adaptor(getConstant(0));
  if (kind == K::DEADLOCK)
    return makeDeadlockAtom(network);
  throw Bug("Operation %d not supported.", kind);
}

BuiltProperty Compiler::combineProperty(const expression_t &node,
                                        std::vector<BuiltProperty> &parts) {
  switch (node.getKind()) {
  case K::AND:
    return conjunction(std::move(parts[1]), std::move(parts[0]));
  case K::OR:
    return disjunction(std::move(parts[0]), std::move(parts[1]));
  case K::NOT:
    return negation(parts[0]);
  case K::INLINEIF: {
    // c ? a : b holds where (c and a) or (not c and b) holds; the
    // condition is an integer, so it is an atom evaluated by byte code.
    const BuiltProperty taken = leaf(adaptor(makeExpression(node[0])));
    const BuiltProperty notTaken = leaf(taken.e->negate());
    return disjunction(conjunction(taken, parts[0]), conjunction(notTaken, parts[1]));
  }
  case K::FORALL: {
    BuiltProperty r = parts[0];
    for (size_t k = 1; k < parts.size(); ++k)
      r = conjunction(std::move(r), std::move(parts[k]));
    return r;
  }
  default: { // EXISTS
    BuiltProperty r = parts[0];
    for (size_t k = 1; k < parts.size(); ++k)
      r = disjunction(std::move(r), std::move(parts[k]));
    return r;
  }
  }
}

TCTLExpressionHandle Compiler::makeTCTLExpression(const expression_t &e) {
  assert(!e.empty());
  std::vector<PropertyFrame> stack{PropertyFrame{e}};
  std::vector<BuiltProperty> results;
  while (!stack.empty()) {
    if (!stack.back().expanded) {
      const expression_t node = stack.back().e;
      stack.back().expanded = true;
      const std::vector<expression_t> operands = propertyOperands(node, stack.back().chain);
      if (operands.empty()) {
        stack.pop_back();
        results.push_back(leaf(propertyAtom(node)));
        continue;
      }
      // The first operand on top of the stack: built first.
      stack.back().operandCount = operands.size();
      for (size_t k = operands.size(); k-- > 0;)
        stack.push_back(PropertyFrame{operands[k]});
      continue;
    }
    const PropertyFrame done = stack.back();
    stack.pop_back();
    std::vector<BuiltProperty> parts(
        std::make_move_iterator(results.end() - long(done.operandCount)),
        std::make_move_iterator(results.end()));
    results.resize(results.size() - done.operandCount);
    results.push_back(done.chain ? joinChain(done.e.getKind(), std::move(parts))
                                 : combineProperty(done.e, parts));
  }
  assert(results.size() == 1);
  return results.back().e;
}

TCTLExpressionHandle Compiler::normaliseConstraint(const expression_t &e) {
  const int32_t kind = e.getKind();
  if (kind < K::LT || kind > K::GT)
    throw Bug("Cannot normalise constraint of this kind");
  ConstraintParts parts;
  decomposeConstraint(parts, e[0], true);
  decomposeConstraint(parts, e[1], false);

  std::set<int32_t> iClocks, jClocks;
  base::Handle<model::Expression> iE, jE, bE;
  if (!parts.positive.empty()) {
    TargetSet targets;
    analyser->collectPossibleIndex(parts.positive, targets);
    iClocks = clockNumbers(targets);
    iE = makeExpression(parts.positive);
  } else {
    iE = getConstant(0);
  }
  if (!parts.negative.empty()) {
    TargetSet targets;
    analyser->collectPossibleIndex(parts.negative, targets);
    jClocks = clockNumbers(targets);
    jE = makeExpression(parts.negative);
  } else {
    jE = getConstant(0);
  }
  int32_t lower = 0, upper = 0;
  if (!parts.bound.empty()) {
    bE = makeExpression(parts.bound);
    const ZOLT::range_t range = analyser->getRange(parts.bound);
    lower = range.lower;
    upper = range.upper;
  } else {
    bE = getConstant(0);
  }
  base::Handle<model::Expression> nE(
      new model::Product(base::Handle<model::Expression>(new model::Constant(-1)), bE));
  int32_t negLower, negUpper;
  negateRange(lower, upper, negLower, negUpper);

  using model::ClockExprAtom;
  switch (kind) {
  case K::LT:
  case K::LE:
    return clockExpr(ClockExprAtom(iE, jE, bE, kind == K::LT, iClocks, jClocks, lower, upper));
  case K::EQ:
    return model::makeConjunction(
        clockExpr(ClockExprAtom(iE, jE, bE, false, iClocks, jClocks, lower, upper)),
        clockExpr(ClockExprAtom(jE, iE, nE, false, jClocks, iClocks, negLower, negUpper)));
  case K::NEQ:
    return orExpr(clockExpr(ClockExprAtom(iE, jE, bE, true, iClocks, jClocks, lower, upper)),
                  clockExpr(ClockExprAtom(jE, iE, nE, true, jClocks, iClocks, negLower, negUpper)));
  default: // >=, >
    return clockExpr(
        ClockExprAtom(jE, iE, nE, kind == K::GT, jClocks, iClocks, negLower, negUpper));
  }
}

std::set<int32_t> Compiler::clockNumbers(const std::set<std::pair<Symbol *, int32_t>> &targets) {
  std::set<int32_t> numbers;
  for (const auto &target : targets)
    numbers.insert((*variables)[target.second]->evaluate(model::statelessView()));
  return numbers;
}

} // namespace compiler
