// The state blocks of a system: their layout, the free list, and giving a
// state back.
#include <algorithm>
#include <new>

#include "model/system.h"
#include "model/tables.h"

namespace model {

namespace {
constexpr size_t kBlockAlignment = alignof(GlobalState);
static_assert(kBlockAlignment >= alignof(ControlState *), "location pointers are aligned");
static_assert(kBlockAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
              "ordinary allocation aligns every block");

uint32_t clockCount() {
  const int32_t dim = ClockInfo::size();
  assert(dim >= 0 && static_cast<uint32_t>(dim) <= region::kMaxDim);
  return static_cast<uint32_t>(dim);
}

/// Offset of the integer vector: the object, then one pointer per process.
size_t vectorsOffset(int32_t processCount) {
  return sizeof(GlobalState) + static_cast<size_t>(processCount) * sizeof(ControlState *);
}
} // namespace

size_t System::stateSize() const {
  const size_t words = static_cast<size_t>(integerTable.size()) + 1 +
                       static_cast<size_t>(metaTable.size()) + 1 + region::size(clockCount());
  const size_t bytes = vectorsOffset(processCount()) + words * sizeof(int32_t);
  return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

GlobalState *System::constructState(void *block) {
  assert(block && reinterpret_cast<uintptr_t>(block) % kBlockAlignment == 0);
  const int32_t processCount = this->processCount();
  const int32_t integers = integerTable.size();
  const int32_t metas = metaTable.size();
  auto *variables =
      reinterpret_cast<int32_t *>(static_cast<char *>(block) + vectorsOffset(processCount));
  variables[0] = integers;
  int32_t *metaVariables = variables + integers + 1;
  metaVariables[0] = metas;
  region *zone = region::place(clockCount(), false, metaVariables + metas + 1);
  return new (block) GlobalState(processCount, zone, variables, metaVariables, this);
}

GlobalState *System::allocateState() {
  GlobalState *state;
  if (!freeList.empty()) {
    state = freeList.back();
    freeList.pop_back();
  } else {
    // Room on the free list for every block that exists, made before the
    // block: giving a state back then never allocates, so it cannot fail.
    if (freeList.capacity() < blockCount + 1)
      freeList.reserve(std::max<size_t>(2 * freeList.capacity(), blockCount + 1));
    state = constructState(::operator new(stateSize()));
    blockCount++;
  }
  count++; // the state's reference, given back by GlobalState::release
  return state;
}

void System::freeStateBlocks() {
  for (GlobalState *state : freeList) {
    state->~GlobalState();
    ::operator delete(static_cast<void *>(state));
  }
  freeList.clear();
}

void GlobalState::release() {
  System *owner = system;
  assert(owner && owner->count > 0);
  assert(owner->freeList.size() < owner->freeList.capacity());
  owner->freeList.push_back(this);
  // May destroy the system, which frees this block with the others.
  owner->release();
}

} // namespace model
