// Fuzz target: a whole protocol session through the server's command loop,
// from the greeting to the end of the input or a fatal answer, then a reset
// to a fresh server. Model code runs under a small step budget, so that a
// model's endless loop ends its command with the error answer within
// microseconds instead of the server's second; the memory budget bounds how
// large a model or an exploration can grow, and spending it must give the
// out-of-memory answer.

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "fuzz/fuzz_server.h"
#include "fuzz/fuzz_support.h"
#include "model/program.h"
#include "server/server.h"

namespace {

/// Steps (loop turns and calls) one evaluation may take here.
constexpr int64_t kFuzzStepBudget = 10000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::silenceXmlReports();
  model::Program::setStepBudget(kFuzzStepBudget);
  const std::string text = fuzz::textOf(data, size);
  // The random search order draws from this generator: the same input
  // must run the same way.
  srand48(0);
  {
    fuzz::BudgetScope budget(fuzz::inputBudget());
    std::istringstream in(text);
    std::ostringstream out;
    runServer(in, out, fuzz::guardedLookup);
  }
  fuzz::resetServer();
  return 0;
}
