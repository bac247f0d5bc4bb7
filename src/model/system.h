// The compiled network of one loaded model, its state queries, and the free
// list of its state blocks.
//
// The compiler builds a system: construction with the total location count,
// then locations, processes, progress measures and update expressions; the
// loaded system adds the hidden variables and calls `finalise`. From then on
// the network does not change; only the free list grows.
//
// The system owns the location records (by value, in a table reserved once,
// so their addresses never change) and every state block on its free list.
// A state in use holds a counted reference to the system (see
// model/global_state.h), so the system is destroyed only when no state of
// it is in use; its destructor then frees every block, destroys the location
// records and releases the progress measures, the after-update, the
// before-update and the processes, in that order.
//
// Evaluation failures in the queries: a guard that cannot be evaluated is
// false, an invariant violated, and an edge whose synchronisation value
// cannot be evaluated drops out of the urgent-synchronisation search; each
// writes one line on standard error only under the verbose-evaluation flag
// (model/network.h). Every other exception, and every error of an update,
// passes to the caller.
#ifndef ZARVIK_MODEL_SYSTEM_H
#define ZARVIK_MODEL_SYSTEM_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/handle.h"
#include "base/object.h"
#include "model/control_state.h"
#include "model/edge_array.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/network.h"
#include "model/process.h"

namespace model {

/// One progress measure: while `guard` holds (always, when null) the
/// `measure` never decreases along a run.
struct ProgressMeasure {
  base::Handle<Expression> guard;
  base::Handle<Expression> measure;
};

class System : public base::Object, public ModelElement {
public:
  /// The most locations a system holds, all processes together.
  static constexpr uint32_t kMaxLocations = 65535;

  /// An empty system whose location table is reserved for `maxLocations`
  /// records. Throws RuntimeError "Cannot handle systems with more than 65535
  /// locations" when maxLocations, taken unsigned (a negative count is too
  /// large), is above kMaxLocations; nothing is built then.
  explicit System(int32_t maxLocations);
  ~System() override;
  System(const System &) = delete;
  System &operator=(const System &) = delete;

  // -- Building ---------------------------------------------------------------

  /// Appends a location with id = number of records and returns the stored
  /// record, valid for the life of the system; null, adding nothing, once the
  /// table holds as many records as were reserved.
  ControlState *addLocation(int32_t processNumber, int32_t index, std::string_view name,
                            bool committed, bool urgent);
  /// The location records; a record's position is its id.
  const std::vector<ControlState> &getLocationTable() const { return locationTable; }
  int32_t locationCount() const { return static_cast<int32_t>(locationTable.size()); }
  /// Expects 0 <= id < locationCount().
  ControlState &locationById(int32_t id) {
    assert(id >= 0 && id < locationCount());
    return locationTable[static_cast<size_t>(id)];
  }
  const ControlState &locationById(int32_t id) const {
    assert(id >= 0 && id < locationCount());
    return locationTable[static_cast<size_t>(id)];
  }

  /// Sets the process's number to the current count and appends it.
  /// Expects a non-null process.
  void addProcess(base::Handle<Process> process);
  const std::vector<base::Handle<Process>> &getProcesses() const { return processes; }
  int32_t processCount() const { return static_cast<int32_t>(processes.size()); }

  /// Each appends an expression to run on every successor before (after) the
  /// updates of its edges: the first one added is kept as it is, later ones
  /// form CommaExpressions so that all run in the order they were added.
  /// Expects a non-null expression.
  void addBeforeUpdate(base::Handle<Expression> expression);
  void addAfterUpdate(base::Handle<Expression> expression);
  /// The chains (null when nothing was added).
  const base::Handle<Expression> &getBeforeUpdate() const { return beforeUpdate; }
  const base::Handle<Expression> &getAfterUpdate() const { return afterUpdate; }

  /// Appends a progress measure (guard may be null).
  void addProgressMeasure(base::Handle<Expression> guard, base::Handle<Expression> measure);
  const std::vector<ProgressMeasure> &getProgressMeasures() const { return progressMeasures; }

  /// `Process::finalise` for every process, in process order; once, after
  /// compilation, before any state.
  void finalise();

  /// Adds the hidden meta variable "#depth" (0 to 2147483647, initially 0)
  /// and an after-update that adds one to it, so that every successor is one
  /// deeper than its predecessor. Nothing happens when `metaTable` already
  /// has "#depth". Call before any state is made: it changes `stateSize`.
  void addDepthMeta();

  /// `accept` of every process in process order, then `visitSystem`(this).
  void accept(ModelVisitor &visitor) override;

  // -- State queries (system_queries.cpp) -------------------------------------

  /// A state from `allocateState` with every process at its initial location,
  /// every clock at zero and the integer and meta variables at their initial
  /// values. `storeFlag` and `traceIndex` are not written (a reused block
  /// keeps the old ones), the zone is not delayed and no invariant is applied:
  /// callers do that. Expects `finalise` done and every initial location set.
  GlobalState *makeInitialState();

  /// Evaluates the invariant of every process's current location, in process
  /// order, which may tighten the state's zone; false at the first that does
  /// not hold (or cannot be evaluated: "Cannot evaluate invariant: " under the
  /// verbose flag). True when all hold or there are none.
  bool checkInvariants(GlobalState &state) const;

  /// The number of processes at a committed location.
  int32_t countCommitted(const GlobalState &state) const;
  /// True when some process is at an urgent location.
  bool hasUrgentLocation(const GlobalState &state) const;

  /// True when a synchronisation on an urgent channel is enabled in the
  /// discrete part of the state: an urgent broadcast send whose guard holds,
  /// or two processes, at locations with complementary urgent channels, with
  /// edges whose synchronisation values cancel and whose guards hold. Guards
  /// are tested with `Edge::testGuard` (the state does not change). Costs one
  /// comparison without urgent channels; allocates nothing.
  bool hasUrgentSync(GlobalState &state) const;

  /// False when `edges` is null or empty, or when the location that some
  /// edge's process has in `state` is a loop entry; true otherwise. Called
  /// with a transition and its target state.
  bool entersNoLoopEntry(ConstEdgeArray edges, const GlobalState &state) const;

  /// Restricts `zone` (target valuations, closed, the system's clock
  /// dimension) to the valuations of `state`'s discrete part from which the
  /// transition `edges` leads into it: records the clock constraints of the
  /// source invariants and of the guards and the clock resets of the updates
  /// (integer assignments act on private copies of the state's values, so
  /// `state` does not change), undoes the resets on the zone from the last to
  /// the first, then applies the constraints at once. Always true; an empty
  /// result is visible only in the zone (`dbm_is_empty`; (0, 0) is then
  /// marked -1 as well). Errors of invariants and updates pass to the caller.
  bool predecessorZone(GlobalState &state, ConstEdgeArray edges, region *zone) const;

  // -- State blocks (implemented in system_states.cpp) ----------------------

  /// Bytes of one state block for the current sizes of the process list and
  /// of the clock, integer and meta-variable tables: the GlobalState object,
  /// one pointer per process, the counted integer and meta vectors and the
  /// zone, rounded up to pointer alignment. Blocks of one system must all be
  /// made while these sizes do not change.
  size_t stateSize() const;
  /// Lays a state out in `block` (stateSize() bytes, aligned for a pointer):
  /// writes the vector counts and the zone dimension (bounds not
  /// initialised) and constructs the fields (`storeFlag` 0, `traceIndex` -1).
  /// Locations and values are left as the block holds them. Takes no
  /// reference to the system.
  GlobalState *constructState(void *block);
  /// The most recently released block, unchanged, or a new block laid out by
  /// constructState. Either way the state takes one counted reference to
  /// this system, which GlobalState::release gives back. Throws
  /// std::bad_alloc.
  GlobalState *allocateState();
  /// Number of blocks on the free list.
  size_t freeStateCount() const { return freeList.size(); }
  /// Number of blocks made by allocateState so far.
  size_t stateBlockCount() const { return blockCount; }

private:
  friend class GlobalState;
  /// Frees every block on the free list (the system's destructor).
  void freeStateBlocks();

  // Declared in the reverse of the order of destruction (see the file
  // comment); the destructor body frees the blocks first.
  std::vector<base::Handle<Process>> processes;
  base::Handle<Expression> beforeUpdate;
  base::Handle<Expression> afterUpdate;
  std::vector<ProgressMeasure> progressMeasures;
  std::vector<ControlState> locationTable;
  /// The reserved count: `addLocation` compares with it, never with the
  /// vector's capacity (which may be larger).
  int32_t capacity = 0;
  std::vector<GlobalState *> freeList;
  /// Blocks made so far (on the free list or in use).
  size_t blockCount = 0;
  /// Scratch list of the urgent-synchronisation test, one entry per process,
  /// so that the test allocates nothing per call.
  mutable std::vector<int32_t> urgentCandidates;
};

using SystemHandle = base::Handle<System>;

} // namespace model

#endif
