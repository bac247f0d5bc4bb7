// Fuzz target: one expression parsed and checked in the scope of a small
// fixed system that declares one of each kind of name an expression can
// use. Allowed outcomes: diagnostics, and std::bad_alloc once the input's
// memory budget is spent. Anything else escapes and is a finding.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "fuzz/fuzz_support.h"
#include "typechecker/entrypoints.h"

namespace {

const char kSystem[] = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>
const int N = 3;
typedef int[0, N - 1] id_t;
typedef struct { int a; bool b; int[-2, 2] r[2]; } rec_t;
clock x, y;
clock cs[2];
int i = 1;
int[0, 7] small;
bool flag;
int arr[N];
rec_t rec;
const rec_t crec = { 1, true, { -1, 1 } };
meta int m;
chan c;
urgent chan u;
broadcast chan bc[N];
int f(int a) { return a + 1; }
bool g(const rec_t &amp;r) { return r.b; }
void set(int &amp;v, int w) { v = w; }
</declaration>
<template>
<name>P</name>
<parameter>const id_t pid, int &amp;shared</parameter>
<declaration>clock z; int local;</declaration>
<location id="id0"><name>A</name></location>
<location id="id1"><name>B</name><label kind="invariant">z &lt;= 5</label></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id1"/></transition>
</template>
<instantiation>Q = P(1, i);</instantiation>
<system>system Q;</system>
</nta>
)";

ZOLT::TimedAutomataSystem *fixedSystem() {
  static ZOLT::TimedAutomataSystem *system = [] {
    auto *s = new ZOLT::TimedAutomataSystem;
    ErrorHandler errors;
    // The fixture itself must be a valid model.
    if (ZOLT::loadXmlModelFromMemory(kSystem, &errors, s, true) != 0 || errors.hasErrors()) {
      for (const diagnostic_t &d : errors.getErrors())
        std::fprintf(stderr, "fixed system: %s\n", d.message.c_str());
      std::abort();
    }
    return s;
  }();
  return system;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::silenceXmlReports();
  ZOLT::TimedAutomataSystem *system = fixedSystem();
  const std::string text = fuzz::textOf(data, size);
  fuzz::BudgetScope budget(fuzz::inputBudget());
  try {
    ErrorHandler errors;
    ZOLT::expression_t e = ZOLT::parseCheckedExpression(text.c_str(), &errors, system, true);
    // Printing walks the whole tree too.
    if (!e.empty())
      (void)e.toString(false);
  } catch (const std::bad_alloc &) {
  }
  return 0;
}
