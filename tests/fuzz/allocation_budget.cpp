// The counting and failing global operators new and delete of
// allocation_budget.h. Every form is replaced, array, sized, aligned and
// nothrow forms included: a form left to the runtime would free through
// another allocator than the one that allocated, or escape the count.

#include <cstdlib>
#include <malloc.h>
#include <new>

#include "fuzz/allocation_budget.h"

namespace {

// Sums malloc_usable_size of each live block, which can exceed the bytes asked for. Release
// subtracts the same measure, so the sum returns to its old value once all blocks are freed.
std::size_t held = 0;
// The budget is an absolute ceiling on held, set to held plus the limit when a BudgetScope starts.
std::size_t budget = 0;          // 0: no budget armed
std::size_t failAt = 0;          // 0: no failure armed
std::size_t callsSinceArmed = 0; // calls of operator new while armed

void *allocate(std::size_t size, std::size_t alignment) {
  // A zero-byte request becomes one byte, so each call gets its own non-null block.
  if (size == 0)
    size = 1;
  // The comparison is written as held > budget - size, after ruling out size > budget, so the
  // arithmetic cannot wrap. With budget 1500 and held 1000, a request of 600 fails because 1000 >
  // 900.
  if (budget != 0 && (size > budget || held > budget - size))
    return nullptr;
  // The counter advances only while a failure is armed and only for requests within the budget.
  // Only the call that reaches failAt fails; later calls succeed.
  if (failAt != 0 && ++callsSinceArmed == failAt)
    return nullptr;
  void *p = nullptr;
  // The plain forms pass alignment 0, which takes the malloc branch. posix_memalign reports
  // failure through its result, so p is reset explicitly.
  if (alignment <= alignof(std::max_align_t))
    p = std::malloc(size);
  else if (posix_memalign(&p, alignment, size) != 0)
    p = nullptr;
  if (p != nullptr)
    held += malloc_usable_size(p);
  return p;
}

void release(void *p) {
  if (p == nullptr)
    return;
  held -= malloc_usable_size(p);
  std::free(p);
}

void *allocateOrThrow(std::size_t size, std::size_t alignment) {
  void *p = allocate(size, alignment);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}

} // namespace

namespace fuzz {

BudgetScope::BudgetScope(std::size_t limit) { budget = held + limit; }
// Disarming sets the global to zero whatever it held before, so scopes cannot nest.
BudgetScope::~BudgetScope() { budget = 0; }
std::size_t heldBytes() { return held; }

FailingAllocation::FailingAllocation(std::size_t n) {
  failAt = n;
  callsSinceArmed = 0;
}
FailingAllocation::~FailingAllocation() { failAt = 0; }
// With n = 3 and work that allocates only twice, the counter stays at 2 and failed() is false.
bool FailingAllocation::failed() const { return callsSinceArmed >= failAt; }
std::size_t FailingAllocation::calls() const { return callsSinceArmed; }

} // namespace fuzz

void *operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void *operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
// The nothrow forms call allocate directly and pass its null on instead of throwing.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size, 0); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return allocate(size, 0);
}
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}

// Every delete form ignores the size and alignment it is given. Blocks from both malloc and
// posix_memalign are measured and freed the same way.
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { release(p); }
