// Fuzz target: a state text as "getTransitions" receives it, over a small
// fixed model loaded once (two processes, two clocks, an invariant, clock
// guards, a bounded variable, a committed location and a channel). The
// text is read, its transitions and deadlocked parts computed and written,
// in the minimal or the full zone form (the input's length decides which).
// Allowed outcomes: an answer, the reader's ProtocolError, or CheckRefused
// for a zone beyond the range of a zone; anything else escapes and is a
// finding.

#include <cstdlib>
#include <new>
#include <sstream>

#include "base/exceptions.h"
#include "fuzz/fuzz_server.h"
#include "fuzz/fuzz_support.h"
#include "server/model_commands.h"
#include "server/options.h"
#include "server/simulation_commands.h"

namespace {

const char kModel[] = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock x, y;
int[0, 3] v;
int w = 2;
chan c;</declaration>
<template>
<name>S</name>
<location id="id0"><name>A</name><label kind="invariant">x &lt;= 4</label></location>
<location id="id1"><name>B</name></location>
<location id="id2"><name>C</name><committed/></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id1"/>
<label kind="guard">x &gt;= 2 &amp;&amp; y - x &lt; 3</label>
<label kind="synchronisation">c!</label>
<label kind="assignment">v = v + 1, x = 0</label></transition>
<transition><source ref="id1"/><target ref="id2"/>
<label kind="guard">v &lt; 3</label></transition>
<transition><source ref="id2"/><target ref="id0"/>
<label kind="assignment">w = 10 / v</label></transition>
</template>
<template>
<name>R</name>
<location id="id0"><name>I</name></location>
<location id="id1"><name>J</name><label kind="invariant">y &lt;= 1</label></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id1"/>
<label kind="synchronisation">c?</label>
<label kind="assignment">y = 0</label></transition>
<transition><source ref="id1"/><target ref="id0"/>
<label kind="guard">y == 1</label></transition>
</template>
<system>system S, R;</system>
</nta>
.
)";

void loadModelOnce() {
  static const bool loaded = [] {
    std::istringstream in(kModel);
    std::ostringstream out;
    handleNewXMLSystem2(in, out);
    if (out.str().find("\n1\n") == std::string::npos)
      std::abort(); // the fixture itself must load
    return true;
  }();
  (void)loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::silenceXmlReports();
  loadModelOnce();
  zoneFormat = static_cast<int32_t>(size % 2);
  fuzz::BudgetScope budget(fuzz::inputBudget());
  std::istringstream in(fuzz::textOf(data, size));
  std::ostringstream out;
  try {
    handleGetTransitions(in, out);
  } catch (const ProtocolError &) {
  } catch (const CheckRefused &) {
  } catch (const std::bad_alloc &) {
  }
  return 0;
}
