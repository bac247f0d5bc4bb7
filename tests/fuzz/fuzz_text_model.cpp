// Fuzz target: a model in the textual format through the checked load.
// Allowed outcomes: diagnostics, and std::bad_alloc once the input's memory
// budget is spent. Anything else escapes and is a finding.

#include <new>

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "fuzz/fuzz_support.h"
#include "typechecker/entrypoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text = fuzz::textOf(data, size);
  fuzz::BudgetScope budget(fuzz::inputBudget());
  try {
    ZOLT::TimedAutomataSystem system;
    ErrorHandler errors;
    ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
  } catch (const std::bad_alloc &) {
  }
  return 0;
}
