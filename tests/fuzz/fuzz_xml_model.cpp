// Fuzz target: an XML model document through the checked load (reading,
// then type checking), as "newXMLSystem2" and "syntaxCheck" run it.
//
// Allowed outcomes: diagnostics in the handler, the XML reader's
// std::runtime_error for a broken element structure (the server's fatal
// answer) and std::bad_alloc once the input's memory budget is spent (the
// out-of-memory answer). Anything else escapes and is a finding.

#include <new>
#include <stdexcept>

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "fuzz/fuzz_support.h"
#include "typechecker/entrypoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::silenceXmlReports();
  const std::string text = fuzz::textOf(data, size);
  fuzz::BudgetScope budget(fuzz::inputBudget());
  try {
    ZOLT::TimedAutomataSystem system;
    ErrorHandler errors;
    ZOLT::loadXmlModelFromMemory(text.c_str(), &errors, &system, true);
  } catch (const std::runtime_error &) {
  } catch (const std::bad_alloc &) {
  }
  return 0;
}
