#ifndef ZARVIK_TESTS_FUZZ_ALLOCATION_BUDGET_H
#define ZARVIK_TESTS_FUZZ_ALLOCATION_BUDGET_H

// Global operators new and delete that count the bytes they hold and can be
// made to fail, so that a test or a fuzz input meets the standard allocation
// failure as a server under a memory limit does. Every program that links
// allocation_budget.cpp uses them for all its allocations; unarmed they only
// count. Only the global operators count and fail: malloc called directly
// (the XML library) does neither.

#include <cstddef>

namespace fuzz {

/// While a BudgetScope lives, an operator new that would bring the bytes
/// held through operator new above `limit` more than at its construction
/// throws std::bad_alloc instead (the nothrow forms answer null). Does not
/// nest, neither with itself nor with a FailingAllocation.
class BudgetScope {
public:
  explicit BudgetScope(std::size_t limit);
  ~BudgetScope();
  BudgetScope(const BudgetScope &) = delete;
  BudgetScope &operator=(const BudgetScope &) = delete;
};

/// Bytes held through operator new right now (all of them, armed or not).
std::size_t heldBytes();

/// While a FailingAllocation lives, the `n`-th call of operator new after
/// its construction (n >= 1) fails as a spent budget does; every other call
/// succeeds. Running one piece of work with n = 1, 2, ... until failed()
/// stays false fails each of its allocation points once. Does not nest,
/// neither with itself nor with a BudgetScope.
class FailingAllocation {
public:
  explicit FailingAllocation(std::size_t n);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation &) = delete;
  FailingAllocation &operator=(const FailingAllocation &) = delete;

  /// Whether the n-th call came, and failed.
  bool failed() const;
  /// Calls of operator new since construction.
  std::size_t calls() const;
};

} // namespace fuzz

#endif
