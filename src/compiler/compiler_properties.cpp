// Property forms: the structured form of guards, invariants and queries
// whose leaves are clock-constraint atoms and wrapped run-time expressions.

#include "compiler/compiler_properties.h"

#include "base/exceptions.h"
#include "compiler/compiler.h"
#include "compiler/expression_analyser.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/expression.h"
#include "model/program.h"
#include "model/tctl_expression.h"
#include "model/variables.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <vector>

namespace compiler {

using model::TCTLExpressionHandle;
using ZOLT::expression_t;
using ZOLT::type_t;
namespace K = ZOLT::Constants;

namespace {

bool hasBase(const expression_t &e, const type_t &base) {
  const type_t t = e.getType();
  return !t.empty() && t.getBase() == base;
}

bool isClockCondition(const expression_t &e) {
  return hasBase(e, type_t::GUARD) || hasBase(e, type_t::INVARIANT);
}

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

TCTLExpressionHandle Compiler::makeTCTLExpression(const expression_t &e) {
  assert(!e.empty());
  // Post-order with an explicit stack so that long chains of && and || and
  // deep negations build without recursion. Each frame lists the
  // sub-expressions whose property forms its node combines, in the order
  // they are compiled; their results are left on `results` in that order.
  struct Frame {
    expression_t e;
    std::vector<expression_t> operands;
    bool expanded = false;
  };
  std::vector<Frame> stack;
  std::vector<TCTLExpressionHandle> results;
  stack.push_back(Frame{e, {}, false});
  while (!stack.empty()) {
    if (!stack.back().expanded) {
      const expression_t node = stack.back().e;
      stack.back().expanded = true;
      std::vector<expression_t> operands;
      if (!hasBase(node, type_t::INT) && !hasBase(node, type_t::BOOL)) {
        switch (node.getKind()) {
        case K::AND: // the right operand is built first
          operands = {node[1], node[0]};
          break;
        case K::OR:
          operands = {node[0], node[1]};
          break;
        case K::NOT:
          operands = {node[0]};
          break;
        case K::INLINEIF:
          operands = {node[1], node[2]};
          break;
        case K::FORALL:
        case K::EXISTS: {
          const ZOLT::symbol_t bound = node[0].getSymbol();
          const auto ends = bound.getType().getRange();
          const int64_t lower = evaluateConstant(ends.first);
          const int64_t upper = evaluateConstant(ends.second);
          for (int64_t v = lower; v <= upper; ++v)
            operands.push_back(substituteSymbol(node[1], bound, int32_t(v)));
          break;
        }
        default:
          break;
        }
      }
      if (operands.empty()) {
        TCTLExpressionHandle leaf;
        const int32_t kind = node.getKind();
        if (hasBase(node, type_t::INT) || hasBase(node, type_t::BOOL)) {
          leaf = adaptor(makeExpression(node));
        } else if (kind >= K::LT && kind <= K::GT) {
          leaf = normaliseConstraint(node);
        } else if (kind == K::FORALL) {
          leaf = adaptor(getConstant(1)); // over an empty range
        } else if (kind == K::EXISTS) {
          leaf = adaptor(getConstant(0));
        } else {
          // The deadlock atom among them until the checker provides it.
          throw Bug("Operation %d not supported.", kind);
        }
        stack.pop_back();
        results.push_back(std::move(leaf));
        continue;
      }
      // The first operand on top of the stack: built first.
      stack.back().operands = operands;
      for (size_t k = operands.size(); k-- > 0;)
        stack.push_back(Frame{operands[k], {}, false});
      continue;
    }
    const expression_t node = stack.back().e;
    const size_t count = stack.back().operands.size();
    stack.pop_back();
    std::vector<TCTLExpressionHandle> built(results.end() - long(count), results.end());
    results.resize(results.size() - count);
    TCTLExpressionHandle r;
    switch (node.getKind()) {
    case K::AND:
      r = model::makeConjunction(built[1], built[0]);
      break;
    case K::OR:
      r = orExpr(built[0], built[1]);
      break;
    case K::NOT:
      r = built[0]->negate();
      break;
    case K::INLINEIF: {
      // c ? a : b holds where (c and a) or (not c and b) holds; the
      // condition is an integer, so it is an atom evaluated by byte code.
      base::Handle<model::Expression> condition = makeExpression(node[0]);
      TCTLExpressionHandle taken = adaptor(condition);
      TCTLExpressionHandle notTaken = taken->negate();
      r = orExpr(model::makeConjunction(taken, built[0]),
                 model::makeConjunction(notTaken, built[1]));
      break;
    }
    case K::FORALL:
      r = built[0];
      for (size_t k = 1; k < count; ++k)
        r = model::makeConjunction(r, built[k]);
      break;
    default: // EXISTS
      r = built[0];
      for (size_t k = 1; k < count; ++k)
        r = orExpr(r, built[k]);
      break;
    }
    results.push_back(std::move(r));
  }
  assert(results.size() == 1);
  return results.back();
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
