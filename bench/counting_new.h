// Counts the process's heap allocations through the global operator new, so
// a benchmark can show how many its loop made (read `allocations` before and
// after). Replacing the global operators is a definition, not a declaration:
// include this from exactly one source file of a benchmark executable.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
size_t allocations = 0;
} // namespace

// Kept out of line: inlined into a caller, malloc and free would look
// mismatched with new and delete to the compiler's checks.
__attribute__((noinline)) void *operator new(size_t size) {
  ++allocations;
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { operator delete(p); }
void operator delete[](void *p, size_t) noexcept { operator delete(p); }
