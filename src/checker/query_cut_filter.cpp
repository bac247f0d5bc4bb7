/*
 * Decides which parts of each explored state satisfy a property that holds the deadlock atom.
 * needsCut and holdsAtom classify a property by counting the atoms in each conjunct with a
 * visitor. The constructor sorts each disjunct's conjuncts into atom-holding cutters and others.
 * put then takes, for each disjunct, a clone of the state, cuts it with the cutters in order,
 * evaluates the others on every part and hands each part that passes to the output.
 */
#include "checker/query_cut_filter.h"

#include "base/exceptions.h"
#include "model/expression.h"
#include "model/network.h"
#include "model/tctl_visitor.h"

#include <cassert>

namespace checker {

namespace {

/// Counts the deadlock atoms of an expression, plain and negated.
class AtomCounter : public model::TCTLVisitor {
public:
  void visitCDDDeadlock(CDDDeadlockExpr &) override { ++plain; }
  void visitNotDeadlock(NotDeadlockExpr &) override { ++negated; }
  int plain = 0;
  int negated = 0;
};

AtomCounter countAtoms(model::TCTLExpression &expression) {
  AtomCounter counter;
  expression.accept(counter);
  return counter;
}

/// Whether every conjunct holds on `state` (narrowing its zone); false at
/// the first that does not, or that cannot be evaluated.
bool allHold(const std::vector<model::TCTLExpressionHandle> &conjuncts, model::GlobalState &state) {
  // Conjuncts are tested in order on the same state, so a zone narrowed by one conjunct is what
  // the next one sees.
  for (const model::TCTLExpressionHandle &c : conjuncts) {
    try {
      if (!c->evaluate(state))
        return false;
    } catch (const CannotEvaluateExpression &e) {
      if (model::isVerboseEvaluation())
        model::reportEvaluationFailure("Cannot evaluate property: ", e);
      // An evaluation failure counts as the conjunct being false, so the part is not handed on.
      return false;
    }
  }
  return true;
}

} // namespace

bool QueryCutFilter::needsCut(model::TCTLExpression &expression) {
  model::DisjunctList disjuncts;
  expression.collectDisjuncts(disjuncts);
  for (const model::Disjunct &d : disjuncts) {
    bool atom = false;
    bool clocks = false;
    for (const model::TCTLExpressionHandle &c : d) {
      // A negated atom anywhere needs the cut at once. Otherwise "deadlock && y < 1" sets atom on
      // the first conjunct and clocks on the second, which gives true. A disjunct whose other
      // conjuncts are all clock-free gives false.
      const AtomCounter n = countAtoms(*c);
      if (n.negated > 0)
        return true;
      if (n.plain > 0)
        atom = true;
      else if (!c->isClockFree())
        clocks = true;
    }
    if (atom && clocks)
      return true;
  }
  return false;
}

bool QueryCutFilter::holdsAtom(model::TCTLExpression &expression) {
  const AtomCounter n = countAtoms(expression);
  return n.plain + n.negated > 0;
}

QueryCutFilter::QueryCutFilter(model::TCTLExpression &expression) {
  model::DisjunctList disjuncts;
  expression.collectDisjuncts(disjuncts);
  for (model::Disjunct &d : disjuncts) {
    Test test;
    for (model::TCTLExpressionHandle &c : d) {
      // Any conjunct holding an atom becomes a cutter, wherever it stands in the disjunct, so the
      // cut is always taken on the unnarrowed clone before a clock conjunct narrows it.
      const AtomCounter n = countAtoms(*c);
      (n.plain + n.negated > 0 ? test.cutters : test.others).push_back(c);
    }
    tests.push_back(std::move(test));
  }
}

bool QueryCutFilter::put(model::GlobalState *state) {
  assert(output);
  for (const Test &test : tests) {
    model::OwnedStateList parts;
    // Each disjunct starts from its own clone of the whole state, so a state meeting two disjuncts
    // yields parts for both.
    parts.add(state->clone());
    try {
      for (const model::TCTLExpressionHandle &cutter : test.cutters) {
        cutter->restrictStates(parts.states);
        // Once no part is left, the remaining cutters cannot add any.
        if (parts.states.empty())
          break;
      }
    } catch (const CannotEvaluateExpression &e) {
      if (model::isVerboseEvaluation())
        model::reportEvaluationFailure("Cannot evaluate property: ", e);
      // Only this disjunct is abandoned; the later ones are still tried on the state.
      continue;
    }
    for (model::GlobalState *part : parts.states)
      if (allHold(test.others, *part))
        output->put(part);
  }
  return true;
}

model::TCTLExpressionHandle newTrueProperty() {
  return model::TCTLExpressionHandle(
      new model::TCTLExpressionAdaptor(model::ExpressionHandle(new model::Constant(1))));
}

} // namespace checker
