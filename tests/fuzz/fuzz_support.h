#ifndef ZARVIK_TESTS_FUZZ_FUZZ_SUPPORT_H
#define ZARVIK_TESTS_FUZZ_FUZZ_SUPPORT_H

// What every fuzz target shares: the input as a NUL-terminated text, and a
// memory budget that turns an input that would exhaust the machine into the
// standard allocation failure, as a server under a memory limit sees it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/allocation_budget.h"

namespace fuzz {

/// The input bytes as a string; the bytes stay as they are (NUL included),
/// and c_str() ends them with one more NUL.
inline std::string textOf(const uint8_t *data, std::size_t size) {
  return std::string(reinterpret_cast<const char *>(data), size);
}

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
