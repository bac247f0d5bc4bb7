// Symbolic states of the compiled network.
//
// `PublicState` is the view through which every guard, invariant, update,
// synchronisation and property is evaluated. `GlobalState` implements it over
// one block of memory whose size depends only on the loaded system:
//
//   GlobalState object (fields below)            sizeof(GlobalState) bytes
//   location pointers                            processCount * sizeof(void *)
//   integer vector   {count, values...}          (integers + 1) int32_t
//   meta vector      {count, values...}          (metas + 1) int32_t
//   zone             {dim, bounds...}            (dim * dim + 1) int32_t
//   padding up to pointer alignment
//
// `System::stateSize` gives that size in bytes. The blocks of one system are
// interchangeable: `System::allocateState` takes the most recently released
// one from the system's free list (or makes a new one), and
// `GlobalState::release` puts it back. A reused block keeps everything the
// released state held (locations, values, zone, `storeFlag`, `traceIndex`):
// whoever makes a state writes the parts it needs.
//
// Lifetime: a state handed out by `allocateState` (directly or through
// `clone`/`cloneDiscrete`) holds one counted reference to its `System`, so
// the system outlives every state in use; `release` gives the block back and
// then drops that reference. Blocks on the free list, and states that
// `cloneInto` lays out in a caller's block, hold none; the latter must never
// be released. A state is never deleted: neither class has a public
// destructor, so `delete` does not compile.
//
// Discrete equality compares location pointers (every location of a system
// lives once in its location table). Whatever hashes, orders or stores the
// discrete part of a state uses `ControlState::id`, never pointer bits.
#ifndef ZARVIK_MODEL_GLOBAL_STATE_H
#define ZARVIK_MODEL_GLOBAL_STATE_H

#include <cstdint>

#include "dbm/dbm.h"
#include "model/region.h"

namespace model {

class ControlState;
class System;
class GlobalState;

/// The unit of zone restriction: x_i - x_j bounded by a raw bound (the DBM
/// library's own record).
using ::ClockConstraint;

/// The evaluation view of a state. No data.
class PublicState {
public:
  /// The first integer-variable value.
  virtual int32_t *getVariables() = 0;
  /// The first meta-variable value.
  virtual int32_t *getMetaVariables() = 0;
  /// Restricts the zone by n constraints (n >= 0); false when the zone
  /// became empty.
  virtual bool constrain(const ClockConstraint *constraints, int32_t n) = 0;
  /// The clock takes the value (value >= 0).
  virtual void resetClock(int32_t clock, int32_t value) = 0;
  /// The current location of process `process` (0 <= process < process count).
  virtual ControlState *getLocation(int32_t process) = 0;
  /// The state behind the view, or null when the view has none.
  virtual GlobalState *getGlobalState() = 0;

protected:
  PublicState() = default;
  PublicState(const PublicState &) = default;
  PublicState &operator=(const PublicState &) = default;
  /// Views are never deleted through this class.
  virtual ~PublicState() = default;
};

/// Cost of a state (the shortest-trace cost reads the meta variable "#depth").
using CostFunction = int32_t (*)(const GlobalState *);

class GlobalState final : public PublicState {
public:
  // -- Fields, laid out by System::constructState ---------------------------

  /// Number of processes of the owning system, fixed at layout.
  int32_t processCount;
  /// The state's zone, inside the same block.
  region *zone;
  /// The counted integer vector {count, values...}, inside the same block.
  int32_t *variables;
  /// The counted meta-variable vector {count, values...}, inside the block.
  int32_t *metaVariables;
  /// 1 when the state must stay in the passed list after its expansion, 0
  /// when the reduction may forget it; 0 at layout. Written by the
  /// exploration and the stores.
  int32_t storeFlag;
  /// Index of the trace-store entry by which the state was reached, -1 at
  /// layout and without a store.
  int32_t traceIndex;
  /// The owning system (the reference a state in use holds is counted by
  /// `allocateState`, see above).
  System *system;

  // -- The view -------------------------------------------------------------

  int32_t *getVariables() override { return variables + 1; }
  int32_t *getMetaVariables() override { return metaVariables + 1; }
  /// `dbm_constrain_one` for n == 1, `dbm_constrain_n` otherwise (n == 0
  /// changes nothing and answers true). Expects every i, j below the zone's
  /// dimension.
  bool constrain(const ClockConstraint *constraints, int32_t n) override;
  /// `dbm_assign_clock` on the zone. Expects 0 < clock < dim, value >= 0.
  void resetClock(int32_t clock, int32_t value) override;
  ControlState *getLocation(int32_t process) override { return location(process); }
  GlobalState *getGlobalState() override { return this; }

  // -- Locations and values -------------------------------------------------

  /// The `processCount` location pointers, in process-number order.
  ControlState **locations() { return reinterpret_cast<ControlState **>(this + 1); }
  ControlState *const *locations() const {
    return reinterpret_cast<ControlState *const *>(this + 1);
  }
  ControlState *location(int32_t process) const {
    assert(process >= 0 && process < processCount);
    return locations()[process];
  }
  void setLocation(int32_t process, ControlState *location) {
    assert(process >= 0 && process < processCount);
    locations()[process] = location;
  }
  int32_t variableCount() const { return variables[0]; }
  int32_t metaVariableCount() const { return metaVariables[0]; }
  const int32_t *variableValues() const { return variables + 1; }
  const int32_t *metaVariableValues() const { return metaVariables + 1; }

  // -- Blocks ---------------------------------------------------------------

  /// Gives the block back to its system's free list and drops the state's
  /// reference to the system (which may destroy the system and with it the
  /// block). The state must not be used afterwards. Only for states from
  /// `System::allocateState`, never for one laid out by `cloneInto`.
  void release();

  /// Copies from a state of the same system: the location pointers, the zone
  /// bounds, the integer vector, the meta vector, `traceIndex` and
  /// `storeFlag`. Returns this state.
  GlobalState *copyFrom(const GlobalState &other);
  /// A new state (System::allocateState) equal to this one in every part.
  GlobalState *clone() const;
  /// A new state with this state's locations, integer and meta vectors,
  /// `traceIndex` and `storeFlag`; its zone holds whatever the block held and
  /// the caller fills it.
  GlobalState *cloneDiscrete() const;
  /// Lays a state out in the caller's block of `System::stateSize` bytes
  /// (aligned for a pointer) and copies this state into it. The result holds
  /// no reference to the system and must not be released; the caller's block
  /// must outlive its use and the system must outlive it.
  GlobalState *cloneInto(void *block) const;

  // -- Comparison -----------------------------------------------------------

  /// Same location (pointer) for every process and equal integer vectors.
  /// Meta variables, zone and bookkeeping words are not compared. Expects a
  /// state of the same system.
  bool equalDiscrete(const GlobalState &other) const;
  /// `equalDiscrete` and equal zones.
  bool equals(const GlobalState &other) const;
  /// 0 different, 1 this covers the other, 2 this is covered, 3 equal: the
  /// zone relation of discretely equal states, refined by the cost function
  /// when one is set (a state covers another only when it is not dearer; of
  /// two equal zones the cheaper covers the dearer). Throws Bug "Strange
  /// result from region::relation" for a zone code outside 0 to 3.
  int relation(const GlobalState &other) const;

  // -- Cost and delay -------------------------------------------------------

  /// The cost function applied to this state, 0 when none is set.
  int32_t cost() const { return costFunction ? costFunction(this) : 0; }
  /// Sets (or, with null, clears) the process-wide cost function. The model
  /// checker sets it for shortest traces; the loaded system clears it when
  /// it is deactivated.
  static void setCostFunction(CostFunction function) { costFunction = function; }
  static CostFunction getCostFunction() { return costFunction; }

  /// Lets time pass: every upper bound of a clock but the reference clock
  /// is removed (`dbm_delay`).
  void delay();
  /// True when no clock but the reference clock has an upper bound.
  bool isUnbounded() const;

  GlobalState(const GlobalState &) = delete;
  GlobalState &operator=(const GlobalState &) = delete;

private:
  friend class System;
  /// Only System::constructState lays states out.
  GlobalState(int32_t processCount, region *zone, int32_t *variables, int32_t *metaVariables,
              System *system)
      : processCount(processCount), zone(zone), variables(variables), metaVariables(metaVariables),
        storeFlag(0), traceIndex(-1), system(system) {}
  ~GlobalState() override = default;

  static CostFunction costFunction;
};

static_assert(sizeof(GlobalState) % alignof(void *) == 0,
              "the location pointers follow the object without padding");

/// Owns one state for a scope: gives it back when the scope ends (also when
/// an exception passes), unless `take` handed it on first.
class OwnedState {
public:
  explicit OwnedState(GlobalState *state) : state(state) {}
  ~OwnedState() {
    if (state != nullptr)
      state->release();
  }
  OwnedState(const OwnedState &) = delete;
  OwnedState &operator=(const OwnedState &) = delete;

  /// The state, which the caller owns from now on.
  GlobalState *take() {
    GlobalState *taken = state;
    state = nullptr;
    return taken;
  }

  /// The state owned, or null once taken.
  GlobalState *state;
};

} // namespace model

#endif
