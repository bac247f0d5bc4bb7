// The compiled network of one loaded model, and the free list of its state
// blocks.
//
// The system owns the location records (by value, in a table reserved once,
// so their addresses never change) and every state block on its free list.
// A state in use holds a counted reference to the system (see
// model/global_state.h), so the system is destroyed only when no state of
// it is in use; its destructor then frees every block.
#ifndef ZARVIK_MODEL_SYSTEM_H
#define ZARVIK_MODEL_SYSTEM_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/handle.h"
#include "base/object.h"
#include "model/global_state.h"
#include "model/process.h"

namespace model {

class System : public base::Object {
public:
  /// An empty system whose location table has room for `maxLocations`
  /// records.
  explicit System(int32_t maxLocations) {
    locationTable.reserve(static_cast<size_t>(maxLocations));
    capacity = maxLocations;
  }
  ~System() override { freeStateBlocks(); }
  System(const System &) = delete;
  System &operator=(const System &) = delete;

  /// Appends a location with id = number of records and returns it; null
  /// when the table is full.
  ControlState *addLocation(int32_t processNumber, int32_t index, std::string_view name,
                            bool committed, bool urgent) {
    if (static_cast<int32_t>(locationTable.size()) >= capacity)
      return nullptr;
    locationTable.emplace_back(static_cast<int32_t>(locationTable.size()), processNumber, index,
                               name, committed, urgent);
    return &locationTable.back();
  }
  /// Sets the process's number to the current count and appends it.
  void addProcess(base::Handle<Process> process) {
    process->number = static_cast<int32_t>(processes.size());
    processes.push_back(std::move(process));
  }
  const std::vector<base::Handle<Process>> &getProcesses() const { return processes; }
  int32_t processCount() const { return static_cast<int32_t>(processes.size()); }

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

  std::vector<base::Handle<Process>> processes;
  std::vector<ControlState> locationTable;
  int32_t capacity = 0;
  std::vector<GlobalState *> freeList;
  /// Blocks made so far (on the free list or in use).
  size_t blockCount = 0;
};

using SystemHandle = base::Handle<System>;

} // namespace model

#endif
