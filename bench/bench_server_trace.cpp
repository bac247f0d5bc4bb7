// Writing a long trace: the replay of a 10,000-step trace through the
// engine's successor stages and its text, as "modelCheck" answers it.

#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/handle.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "frontend/system.h"
#include "server/model_commands.h"
#include "server/options.h"
#include "server/state.h"
#include "server/verification_command.h"

namespace {

// The query, the trace-length check and the "steps" counter all depend on this value.
constexpr int kSteps = 10000;

// One process that counts to kSteps, one step per time unit: the only path
// to the end is kSteps steps long.
std::string counterModel() {
  // The guard x == 1 together with the invariant x <= 1 forces exactly one step per time unit, and
  // n must reach kSteps, so the shortest witness is kSteps transitions long. The operators are
  // written as XML entities.
  return "<nta><declaration>clock x;\nint[0," + std::to_string(kSteps) +
         "] n;\nprocess P() {\nstate A { x &lt;= 1 };\ninit A;\n"
         "trans A -&gt; A { guard x == 1 &amp;&amp; n &lt; " +
         std::to_string(kSteps) + "; assign x = 0, n = n + 1; };\n}</declaration>" +
         "<system>system P;</system></nta>\n.\n";
}

void BM_WriteTrace(benchmark::State &state) {
  // Both global options are set before the model is loaded and checked, so the check stores a
  // trace with exact zones.
  serverOptions.trace = checker::kSomeTrace;
  serverOptions.representation = checker::kExactZones;
  std::istringstream model(counterModel());
  std::ostringstream answer;
  // On success, loading sets currentModelChecker; the text of `answer` explains a failure.
  handleNewXMLSystem2(model, answer);
  if (currentModelChecker == nullptr)
    throw std::runtime_error("the model was not loaded:\n" + answer.str());

  base::Handle<checker::PropertyBuilder> builder = currentModelChecker->newPropertyBuilder();
  builder->parse(("E<> n == " + std::to_string(kSteps) + "\n").c_str());
  if (builder->getProperties().size() != 1)
    throw std::runtime_error("the query did not compile");
  base::Handle<Job> job(
      new Job(currentModelChecker->getSystem(), builder->getProperties().front()));
  // The check runs once, outside the timed loop; only writeTrace is measured.
  currentModelChecker->check(job.get());
  if (!job->getTrace() || job->getTrace()->length() != kSteps)
    throw std::runtime_error("no trace of the expected length");

  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    // Each iteration writes the stored trace again from currentStartState into a fresh stream.
    writeTrace(out, *job, *currentStartState);
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["steps"] = kSteps;
  state.counters["bytes"] = static_cast<double>(bytes);
  // Items processed is the number of iterations times kSteps, so the rate is reported per trace
  // step.
  state.SetItemsProcessed(state.iterations() * kSteps);

  // The job and builder handles are dropped first, then the model checker, then the system,
  // leaving the server globals empty.
  job = base::Handle<Job>();
  builder = base::Handle<checker::PropertyBuilder>();
  releaseModelChecker();
  delete currentSystem;
  currentSystem = nullptr;
}
BENCHMARK(BM_WriteTrace)->Unit(benchmark::kMillisecond);

} // namespace
