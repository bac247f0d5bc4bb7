// Reading and checking a model as the client asks for it on every edit: a
// generated document with many templates, each with locations, edges
// (select, guard, synchronisation, update) and local functions, over global
// declarations that the edges use. Two measures: reading into a parsed
// system alone, and reading followed by the type check.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "xml_text.h"

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "frontend/systembuilder.h"
#include "frontend/xmlreader.h"
#include "typechecker/entrypoints.h"

namespace {

using bench::escaped;

// `templates` templates of `locations` locations each, every location with
// `edgesPerLocation` outgoing edges.
std::string generatedModel(int templates, int locations, int edgesPerLocation) {
  // The XML header and the global declarations are written once, ahead of all templates, because
  // every template's edges refer to these names.
  std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>";
  // N is set to the template count, so id_t covers 0..N-1 and go, level and slots each have one
  // entry per template; the select variable j and the channel index `other` stay below N.
  doc += escaped("const int N = " + std::to_string(templates) +
                 ";\n"
                 "typedef int[0, N - 1] id_t;\n"
                 "clock now;\n"
                 "chan go[N];\n"
                 "broadcast chan tick;\n"
                 "int[0, 100] level[N];\n"
                 "typedef struct { int[0, 10] count; bool busy; } slot_t;\n"
                 "slot_t slots[N];\n"
                 "bool ready(id_t i) { return !slots[i].busy && level[i] < 100; }\n"
                 "void take(id_t i) { slots[i].busy = true; slots[i].count++; }\n");
  doc += "</declaration>\n";
  // Each template P<t> gets its own local declarations in which me equals t, so advance() updates
  // only level[t].
  for (int t = 0; t < templates; ++t) {
    const std::string id = std::to_string(t);
    doc += "<template><name>P" + id + "</name>\n";
    doc += "<declaration>" +
           escaped("const int me = " + id +
                   ";\nclock x, y;\nint[0, 5] step;\n"
                   "int next(int k) { return (k + 1) % 5; }\n"
                   "void advance() { step = next(step); level[me] = level[me] + 1; }\n") +
           "</declaration>\n";
    // Locations get the ids id0..id(locations-1), and location l gets the invariant x <= l + 5;
    // for example, location 3 gets x <= 8.
    for (int l = 0; l < locations; ++l) {
      doc += "<location id=\"id" + std::to_string(l) + "\"><name>L" + std::to_string(l) +
             "</name><label kind=\"invariant\">" + escaped("x <= " + std::to_string(l + 5)) +
             "</label></location>\n";
    }
    // Location id0 is the initial one, so `locations` must be at least 1.
    doc += "<init ref=\"id0\"/>\n";
    for (int l = 0; l < locations; ++l)
      for (int e = 0; e < edgesPerLocation; ++e) {
        // Targets wrap around the template. With 10 locations, l = 9 and e = 2 give (9 + 2 + 1) %
        // 10 = 2; `other` wraps over the templates in the same way.
        const int target = (l + e + 1) % locations;
        const std::string other = std::to_string((t + e + 1) % templates);
        doc += "<transition><source ref=\"id" + std::to_string(l) + "\"/><target ref=\"id" +
               std::to_string(target) + "\"/>";
        // j picks a template index, which the guard and the update then pass to ready, take and
        // level.
        doc += "<label kind=\"select\">j : id_t</label>";
        doc += "<label kind=\"guard\">" +
               escaped("x >= " + std::to_string(e) + " && y < " + std::to_string(l + 10) +
                       " && ready(j) && step != " + std::to_string(e % 5)) +
               "</label>";
        // e % 3 chooses the synchronisation: 0 sends on another template's channel, 1 receives on
        // its own channel and 2 sends the broadcast tick. With 4 edges per location, e = 3 sends
        // again.
        doc += "<label kind=\"synchronisation\">" +
               escaped(e % 3 == 0   ? "go[" + other + "]!"
                       : e % 3 == 1 ? "go[me]?"
                                    : "tick!") +
               "</label>";
        // The update resets x and calls one global function and one local function. The % 100
        // keeps level[j] inside its declared range int[0, 100].
        doc += "<label kind=\"assignment\">" +
               escaped("x = 0, take(j), advance(), level[j] = (level[j] + " +
                       std::to_string(e + 1) + ") % 100") +
               "</label></transition>\n";
      }
    doc += "</template>\n";
  }
  // The system line lists every template; with 3 templates it reads "system P0, P1, P2;".
  doc += "<system>system ";
  for (int t = 0; t < templates; ++t)
    doc += (t ? ", P" : "P") + std::to_string(t);
  doc += ";</system>\n</nta>\n";
  return doc;
}

// Only the first error's message is reported. Throwing stops a run that would otherwise time a
// model that did not load.
void assertNoErrors(const ErrorHandler &errors) {
  if (!errors.getErrors().empty())
    throw std::logic_error("the generated model has errors: " + errors.getErrors()[0].message);
}

// Arguments: templates, locations per template, edges per location.
void ReadModel(benchmark::State &state) {
  // The document is generated once, before the timed loop, so building the string is not measured.
  const std::string doc =
      generatedModel(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  for (auto _ : state) {
    // A new system, error handler and builder are made on every iteration, so no parsed data
    // carries over from one run to the next.
    ZOLT::TimedAutomataSystem system;
    ErrorHandler errors;
    ZOLT::SystemBuilder builder(system);
    // This step only feeds the builder and does not type-check; ReadAndCheckModel does both
    // through one entry point.
    ZOLT::readXmlFromMemory(doc.c_str(), &builder, &errors, true);
    assertNoErrors(errors);
    benchmark::DoNotOptimize(system.getTemplates().size());
  }
  // Bytes processed is the number of iterations times the document size, so throughput is reported
  // per input byte.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  // The edge count is templates × locations × edges per location; for example, 50 × 20 × 4 = 4000.
  state.counters["edges"] = double(state.range(0) * state.range(1) * state.range(2));
}

void ReadAndCheckModel(benchmark::State &state) {
  const std::string doc =
      generatedModel(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  for (auto _ : state) {
    ZOLT::TimedAutomataSystem system;
    ErrorHandler errors;
    ZOLT::loadXmlModelFromMemory(doc.c_str(), &errors, &system, true);
    assertNoErrors(errors);
    benchmark::DoNotOptimize(system.getTemplates().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  state.counters["edges"] = double(state.range(0) * state.range(1) * state.range(2));
}

BENCHMARK(ReadModel)->Args({10, 10, 3})->Args({50, 20, 4})->Unit(benchmark::kMillisecond);
// Only the checked measure adds the largest size, 200 × 20 × 4 = 16000 edges.
BENCHMARK(ReadAndCheckModel)
    ->Args({10, 10, 3})
    ->Args({50, 20, 4})
    ->Args({200, 20, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace
