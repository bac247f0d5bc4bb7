/*
 * The "deadlock" atom and its negation both ask one shared DeadlockHelper for a state's deadlocked
 * region. Evaluation compares that region with FALSE. Restriction turns the region, or the zone
 * minus it, into zones, one at a time. Each zone goes into a clone of the state's discrete part,
 * placed ahead of the original in the list; the original is then released and erased. negate
 * builds the other class over the same helper, and installDeadlockAtom hands newDeadlockAtom to
 * the compiler.
 */
#include "checker/deadlock_expr.h"

#include "base/exceptions.h"
#include "compiler/deadlock_hook.h"
#include "dbm/dbm.h"
#include "model/tables.h"
#include "model/tctl_visitor.h"
#include "pipeline/keys.h"

#include <cassert>
#include <ostream>

namespace checker {

namespace {

model::GlobalState *stateOf(model::PublicState &view) {
  model::GlobalState *state = view.getGlobalState();
  // With asserts compiled out, a view without a symbolic state still stops here, through the Bug
  // exception.
  assert(state && "the deadlock atom is evaluated on symbolic states only");
  if (state == nullptr)
    throw Bug("Deadlock evaluated without a symbolic state");
  return state;
}

/// Which part of a state `restrictToRegion` keeps.
enum class DeadlockPart : bool { kDeadlocked, kNotDeadlocked };

/// Replaces each state of the list by the zones of the part of it named by
/// `part`, inserted in front of it.
void restrictToRegion(DeadlockHelper &helper, model::StateList &states, DeadlockPart part) {
  const int dim = model::ClockInfo::size();
  for (auto it = states.begin(); it != states.end();) {
    model::GlobalState *state = *it;
    assert(static_cast<int>(state->zone->getDim()) == dim);
    // The helper's computation is finished by now, so each state may be handed to it in turn.
    cdd rest = helper.deadlockedRegion(state);
    if (part == DeadlockPart::kNotDeadlocked) {
      cdd zone = state->zone->toCDD();
      // The part that is not deadlocked is the zone minus the region; a null diagram means the
      // diagram package gave up, reported as too complex.
      rest = cdd_apply(zone, cdd_not(rest), cddop_and);
      if (cdd_is_null(rest))
        throw RuntimeError("Deadlock region too complex");
      rest = cdd_reduce(rest);
      if (cdd_is_null(rest))
        throw RuntimeError("Deadlock region too complex");
    }
    while (rest != cdd_false()) {
      const ddEdge before = rest;
      // The part is owned until it is inserted, so an exception in this round releases it.
      model::OwnedState part(state->cloneDiscrete());
      // Writes one zone into the part's bounds and returns the diagram without it. When there is
      // no zone to give, it leaves an empty mark instead.
      rest = cdd_remove_dbm(rest, part.state->zone->bounds(), dim);
      if (cdd_is_null(rest))
        throw RuntimeError("Deadlock region too complex");
      // An empty part is dropped rather than inserted.
      const bool empty = dbm_is_empty(part.state->zone->bounds(), static_cast<uint32_t>(dim));
      if (!empty)
        model::insertOwned(states, it, part.take());
      // Reducing removes infeasible paths, so that an exhausted diagram compares equal to FALSE
      // and ends the loop.
      rest = cdd_reduce(rest);
      if (cdd_is_null(rest))
        throw RuntimeError("Deadlock region too complex");
      // A step that took nothing out would repeat for ever.
      if (empty && rest == before)
        break;
    }
    state->release();
    // erase yields the next original; the parts inserted before it are not visited again.
    it = states.erase(it);
  }
}

} // namespace

void installDeadlockAtom() { compiler::setDeadlockFactory(&newDeadlockAtom); }

model::TCTLExpressionHandle newDeadlockAtom(const base::Handle<model::System> &system) {
  return model::TCTLExpressionHandle(new CDDDeadlockExpr(system));
}

// -- CDDDeadlockExpr ------------------------------------------------------------

CDDDeadlockExpr::CDDDeadlockExpr(const base::Handle<model::System> &system)
    : helper(new DeadlockHelper()) {
  assert(system);
  helper->setProperty(pipeline::keys::SYSTEM, system.get());
  helper->activate();
}

CDDDeadlockExpr::CDDDeadlockExpr(DeadlockHelper *helper) : helper(helper) { assert(helper); }

CDDDeadlockExpr::~CDDDeadlockExpr() = default;

void CDDDeadlockExpr::accept(model::TCTLVisitor &visitor) { visitor.visitCDDDeadlock(*this); }

void CDDDeadlockExpr::print(std::ostream &out) const { out << "deadlock"; }

model::TCTLExpressionHandle CDDDeadlockExpr::negate() {
  return model::TCTLExpressionHandle(new NotDeadlockExpr(helper.get()));
}

bool CDDDeadlockExpr::evaluate(model::PublicState &state) {
  return helper->deadlockedRegion(stateOf(state)) != cdd_false();
}

void CDDDeadlockExpr::restrictStates(model::StateList &states) {
  restrictToRegion(*helper, states, DeadlockPart::kDeadlocked);
}

// -- NotDeadlockExpr ------------------------------------------------------------

NotDeadlockExpr::NotDeadlockExpr(DeadlockHelper *helper) : helper(helper) { assert(helper); }

NotDeadlockExpr::~NotDeadlockExpr() = default;

void NotDeadlockExpr::accept(model::TCTLVisitor &visitor) { visitor.visitNotDeadlock(*this); }

void NotDeadlockExpr::print(std::ostream &out) const { out << "not deadlock"; }

model::TCTLExpressionHandle NotDeadlockExpr::negate() {
  return model::TCTLExpressionHandle(new CDDDeadlockExpr(helper.get()));
}

bool NotDeadlockExpr::evaluate(model::PublicState &state) {
  return helper->deadlockedRegion(stateOf(state)) == cdd_false();
}

void NotDeadlockExpr::restrictStates(model::StateList &states) {
  restrictToRegion(*helper, states, DeadlockPart::kNotDeadlocked);
}

} // namespace checker
