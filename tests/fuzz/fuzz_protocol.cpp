// Fuzz target: a whole protocol session through the server's command loop,
// from the greeting to the end of the input or a fatal answer, then a reset
// to a fresh server. Inputs that mention a loop keyword are skipped (a
// model's endless loop is the model's); the memory budget bounds how large
// a model or an exploration can grow, and spending it must give the
// out-of-memory answer.

#include <cstdlib>
#include <sstream>

#include "fuzz/fuzz_server.h"
#include "fuzz/fuzz_support.h"
#include "server/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::silenceXmlReports();
  const std::string text = fuzz::textOf(data, size);
  if (fuzz::mentionsLoop(text))
    return 0;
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
