#ifndef ZARVIK_TESTS_FUZZ_FUZZ_SUPPORT_H
#define ZARVIK_TESTS_FUZZ_FUZZ_SUPPORT_H

// What every fuzz target shares: the input as a NUL-terminated text, and a
// memory budget that turns an input that would exhaust the machine into the
// standard allocation failure, as a server under a memory limit sees it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

/// The input bytes as a string; the bytes stay as they are (NUL included),
/// and c_str() ends them with one more NUL.
inline std::string textOf(const uint8_t *data, std::size_t size) {
  return std::string(reinterpret_cast<const char *>(data), size);
}

/// While a BudgetScope lives, an operator new that would bring the bytes
/// held through operator new above `limit` throws std::bad_alloc instead.
/// Scopes do not nest. Only the global operators new and delete of the
/// fuzz and replay programs count; malloc called directly (the XML library)
/// does not.
class BudgetScope {
public:
  explicit BudgetScope(std::size_t limit);
  ~BudgetScope();
  BudgetScope(const BudgetScope &) = delete;
  BudgetScope &operator=(const BudgetScope &) = delete;
};

/// Bytes held through operator new right now (all of them, armed or not).
std::size_t heldBytes();

/// Keeps the XML library's reports of malformed documents off standard
/// error: a fuzzer sends thousands of them.
void silenceXmlReports();

/// The budget of one input: 96 MB, far below the fuzzer's own memory limit
/// and far above what any sensible small model needs; the environment
/// variable ZARVIK_FUZZ_BUDGET_MB sets another (a small one drives inputs
/// into the out-of-memory paths).
std::size_t inputBudget();

} // namespace fuzz

#endif
