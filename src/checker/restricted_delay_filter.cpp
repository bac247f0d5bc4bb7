/*
 * Runs the liveness search's delay restricted to a property in disjunctive normal form, and
 * provides the helpers that cut states by the deadlock atom. put first excludes every disjunct
 * whose clock-free conjuncts fail on the incoming state. For each remaining disjunct it restricts
 * a clone, delays it, applies the invariants and the disjunct again, and passes each part to
 * chainDisjuncts before emitting it. chainDisjuncts recurses depth first through enterDisjunct,
 * while the shared excluded vector marks the disjuncts on the current chain so that none repeats.
 * The running flag keeps that per-put state from being re-entered.
 */
#include "checker/restricted_delay_filter.h"

#include "base/exceptions.h"
#include "checker/deadlock_expr.h"
#include "checker/liveness_support.h"
#include "model/clock_expr.h"
#include "model/network.h"
#include "pipeline/keys.h"

#include <cassert>
#include <memory>

namespace checker {

namespace {

constexpr const char *kEvaluationFailure = "Cannot evaluate expression: ";

/// One conjunct on the state; an evaluation error counts as false.
bool holds(model::TCTLExpression &conjunct, model::GlobalState &state) {
  try {
    return conjunct.evaluate(state);
  } catch (const CannotEvaluateExpression &error) {
    model::reportEvaluationFailure(kEvaluationFailure, error);
    return false;
  }
}

struct ZoneDeleter {
  void operator()(model::region *zone) const { model::region::destroy(zone); }
};
using OwnedZone = std::unique_ptr<model::region, ZoneDeleter>;

/// Marks the stage busy for the duration of one put.
class Running {
public:
  explicit Running(bool &flag) : flag(flag) { flag = true; }
  ~Running() { flag = false; }

private:
  bool &flag;
};

} // namespace

bool isDeadlockAtom(const model::TCTLExpression &expression) {
  return dynamic_cast<const CDDDeadlockExpr *>(&expression) != nullptr ||
         dynamic_cast<const NotDeadlockExpr *>(&expression) != nullptr;
}

LivenessApproximation approximation(model::TCTLExpression &property) {
  LivenessApproximation result;
  model::DisjunctList list;
  property.collectDisjuncts(list);
  // With fewer than two disjuncts no chain to a further disjunct can form, so both flags stay
  // false.
  if (list.size() < 2)
    return result;
  for (const model::Disjunct &disjunct : list)
    for (const model::TCTLExpressionHandle &conjunct : disjunct) {
      if (dynamic_cast<const CDDDeadlockExpr *>(conjunct.get()))
        result.foundUncertain = true;
      else if (dynamic_cast<const NotDeadlockExpr *>(conjunct.get()))
        result.notFoundUncertain = true;
    }
  return result;
}

void cutByAtom(model::TCTLExpression &atom, model::StateList &states) {
  for (auto it = states.begin(); it != states.end();) {
    model::GlobalState &state = **it;
    model::System &sys = *state.system;
    OwnedStateList parts;
    // The atom is decided on the delayed clone and each part is then intersected with the original
    // zone. For example, a deadlocked part x >= 3 of the future keeps 3 <= x <= 4 from a zone x <=
    // 4, and nothing from a zone x <= 1.
    model::GlobalState *future = state.clone();
    parts.add(future);
    bool valid = true;
    if (canDelay(sys, *future)) {
      future->delay();
      valid = sys.checkInvariants(*future);
    }
    // When the delayed clone breaks the invariants, no part survives and the state is simply
    // removed.
    if (valid) {
      atom.restrictStates(parts.states);
      for (auto p = parts.states.begin(); p != parts.states.end();) {
        if ((*p)->zone->intersect(*state.zone)) {
          ++p;
        } else {
          (*p)->release();
          p = parts.states.erase(p);
        }
      }
    } else {
      parts.releaseAll();
    }
    // The parts go in before the current state and the state is then erased, so the iterator moves
    // to the next original state and no part is cut twice.
    states.splice(it, parts.states);
    state.release();
    it = states.erase(it);
  }
}

bool restrictToConjuncts(model::StateList &states, const model::Disjunct &disjunct,
                         ClockFreeConjuncts clockFree) {
  for (const model::TCTLExpressionHandle &conjunct : disjunct) {
    if (states.empty())
      return false;
    // Under kSkip the clock-free conjuncts are assumed to have been checked already, as put does
    // with holdsDiscretely.
    if (conjunct->isClockFree() && clockFree == ClockFreeConjuncts::kSkip)
      continue;
    if (isDeadlockAtom(*conjunct)) {
      try {
        cutByAtom(*conjunct, states);
      } catch (const CannotEvaluateExpression &error) {
        // The list still owns what it holds; the test counts as false.
        model::reportEvaluationFailure(kEvaluationFailure, error);
        for (model::GlobalState *s : states)
          s->release();
        states.clear();
      }
      continue;
    }
    for (auto it = states.begin(); it != states.end();) {
      if (holds(*conjunct, **it)) {
        ++it;
      } else {
        (*it)->release();
        it = states.erase(it);
      }
    }
  }
  return !states.empty();
}

void RestrictedDelayFilter::setProperty(const char *key, void *value) {
  if (key == pipeline::keys::EXPRESSION) {
    // Clearing first means a null expression leaves no disjuncts, so put then emits nothing.
    disjuncts.clear();
    if (value)
      static_cast<model::TCTLExpression *>(value)->collectDisjuncts(disjuncts);
  } else if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
  }
}

bool RestrictedDelayFilter::holdsDiscretely(model::GlobalState &state, size_t i) {
  for (const model::TCTLExpressionHandle &conjunct : disjuncts[i])
    if (conjunct->isClockFree() && !holds(*conjunct, state))
      return false;
  return true;
}

bool RestrictedDelayFilter::restrictToDisjunct(model::StateList &states, size_t j) {
  return restrictToConjuncts(states, disjuncts[j], ClockFreeConjuncts::kSkip);
}

bool RestrictedDelayFilter::restrictWhole(model::GlobalState &state, size_t j) {
  for (const model::TCTLExpressionHandle &conjunct : disjuncts[j]) {
    if (conjunct->isClockFree())
      continue;
    if (isDeadlockAtom(*conjunct)) {
      // Whole: under "deadlock" the state stays as it is when some part of
      // it is deadlocked; under "not deadlock" only when no part is, so a
      // chain never carries deadlocked valuations along (a path may be
      // missed, never invented).
      const bool negated = dynamic_cast<const NotDeadlockExpr *>(conjunct.get()) != nullptr;
      // For "not deadlock" the positive atom is cut instead, and the test below is inverted.
      model::TCTLExpressionHandle deadlocked = negated ? conjunct->negate() : conjunct;
      OwnedStateList parts;
      parts.add(state.clone());
      try {
        cutByAtom(*deadlocked, parts.states);
      } catch (const CannotEvaluateExpression &error) {
        model::reportEvaluationFailure(kEvaluationFailure, error);
        return false;
      }
      // Under "deadlock" an empty cut fails the state; under "not deadlock" a non-empty cut does.
      // For example, with negated true and one deadlocked part, false != true, so the state fails.
      if (parts.states.empty() != negated)
        return false;
      continue;
    }
    if (!holds(*conjunct, state))
      return false;
  }
  return true;
}

bool RestrictedDelayFilter::constrainToDisjunct(model::GlobalState &state, model::region &zone,
                                                size_t i) {
  for (const model::TCTLExpressionHandle &conjunct : disjuncts[i]) {
    // Only clock conjuncts can constrain a zone; the atom and the other conjuncts are skipped
    // here.
    auto *clocks = dynamic_cast<model::ClockExpr *>(conjunct.get());
    if (!clocks)
      continue;
    try {
      if (!clocks->constrainZone(state, zone))
        return false;
    } catch (const CannotEvaluateExpression &error) {
      model::reportEvaluationFailure(kEvaluationFailure, error);
      return false;
    }
  }
  return !zone.isEmpty();
}

model::GlobalState *RestrictedDelayFilter::enterDisjunct(model::GlobalState &state, size_t current,
                                                         size_t i) {
  // The weak upper boundary of the state is owned by the deleter, which frees it on every return
  // path.
  OwnedZone zone(state.zone->cloneWeakUpper());
  if (!constrainToDisjunct(state, *zone, i))
    return nullptr;
  OwnedStateList entered;
  model::GlobalState *next = state.cloneDiscrete();
  entered.add(next);
  next->zone->copy(*zone);
  // The entry must lie in the current disjunct or, failing that, in i itself. The zone is copied
  // back before the second test because restrictWhole may have narrowed it.
  if (!restrictWhole(*next, current)) {
    next->zone->copy(*zone);
    if (!restrictWhole(*next, i))
      return nullptr;
  }
  // The state waits inside i, then the invariants and i are checked again on what it reached.
  next->delay();
  model::System &sys = system ? *system : *next->system;
  if (!sys.checkInvariants(*next) || !restrictWhole(*next, i))
    return nullptr;
  // The list is cleared without releasing, so the returned state passes to the caller.
  entered.states.clear();
  return next;
}

void RestrictedDelayFilter::chainDisjuncts(model::ConstEdgeArray edges, model::GlobalState &state,
                                           size_t current) {
  for (size_t i = 0; i < disjuncts.size(); ++i) {
    if (excluded[i])
      continue;
    model::GlobalState *next = enterDisjunct(state, current, i);
    if (!next)
      continue;
    OwnedStateList held;
    held.add(next);
    // Marking i keeps deeper calls from re-entering it. Unmarking it afterwards lets sibling
    // chains use it.
    excluded[i] = 1;
    chainDisjuncts(edges, *next, i);
    excluded[i] = 0;
    // The list lets go without releasing, because emit hands the state to the output after
    // everything reached from it: deepest first.
    held.states.clear();
    emit(next, edges);
  }
}

void RestrictedDelayFilter::emit(model::GlobalState *state, model::ConstEdgeArray edges) {
  engine::TransitionItem item(state, edges);
  output->put(&item);
}

bool RestrictedDelayFilter::put(engine::TransitionItem *item) {
  assert(output && !running);
  // The flag is cleared on every exit, including exceptions.
  Running busy(running);
  OwnedStateList source;
  source.add(item->first);
  model::GlobalState &start = *item->first;
  const model::ConstEdgeArray edges = item->second;
  model::System &sys = system ? *system : *start.system;

  // excluded is rebuilt on every put, so its size matches the current disjuncts.
  excluded.assign(disjuncts.size(), 0);
  for (size_t i = 0; i < disjuncts.size(); ++i)
    excluded[i] = !holdsDiscretely(start, i);

  for (size_t j = 0; j < disjuncts.size(); ++j) {
    if (excluded[j])
      continue;
    OwnedStateList parts;
    parts.add(start.clone());
    if (!restrictToDisjunct(parts.states, j))
      continue;
    // If time cannot pass, no upper boundary exists to chain from, so each part is only checked
    // against the invariants and emitted.
    if (!canDelay(sys, *parts.states.front())) {
      while (!parts.states.empty()) {
        model::OwnedState s(parts.states.front());
        parts.states.pop_front();
        if (sys.checkInvariants(*s.state))
          emit(s.take(), edges);
      }
      continue;
    }
    while (!parts.states.empty()) {
      OwnedStateList delayed;
      // Each part is moved alone into delayed, so cutting it again after the delay cannot touch
      // the remaining parts.
      delayed.states.splice(delayed.states.end(), parts.states, parts.states.begin());
      model::GlobalState *s = delayed.states.front();
      s->delay();
      if (!sys.checkInvariants(*s) || !restrictToDisjunct(delayed.states, j))
        continue;
      // Disjunct j is marked while chains start from its parts, so no chain leads back into j.
      excluded[j] = 1;
      while (!delayed.states.empty()) {
        model::GlobalState *part = delayed.states.front();
        chainDisjuncts(edges, *part, j);
        // Each part is popped before emit, because the output owns it from then on.
        delayed.states.pop_front();
        emit(part, edges);
      }
      excluded[j] = 0;
    }
  }
  return true;
}

} // namespace checker
