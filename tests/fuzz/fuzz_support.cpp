// The shared parts of the fuzz targets (fuzz_support.h): global operators
// new and delete that count the bytes they hold, so that a fuzz input can be
// given a memory budget, and the silencing of the XML library.
// Every form is replaced, array, sized, aligned and nothrow forms included:
// a form left to the runtime would free through another allocator than the
// one that allocated, or escape the count.

#include <cstdlib>
#include <malloc.h>
#include <new>

#include <libxml/xmlerror.h>

#include "fuzz/fuzz_support.h"

namespace {

std::size_t held = 0;
std::size_t budget = 0; // 0: not armed

void *allocate(std::size_t size, std::size_t alignment) {
  if (size == 0)
    size = 1;
  if (budget != 0 && (size > budget || held > budget - size))
    return nullptr;
  void *p = nullptr;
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
BudgetScope::~BudgetScope() { budget = 0; }
std::size_t heldBytes() { return held; }

std::size_t inputBudget() {
  static const std::size_t budget = [] {
    const char *text = std::getenv("ZARVIK_FUZZ_BUDGET_MB");
    const long megabytes = text ? std::atol(text) : 0;
    return std::size_t(megabytes > 0 ? megabytes : 96) << 20;
  }();
  return budget;
}

namespace {
void dropReport(void *, const char *, ...) {}
void dropStructuredReport(void *, xmlErrorPtr) {}
} // namespace

void silenceXmlReports() {
  xmlSetGenericErrorFunc(nullptr, dropReport);
  xmlSetStructuredErrorFunc(nullptr, dropStructuredReport);
}

} // namespace fuzz

void *operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void *operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void *operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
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
