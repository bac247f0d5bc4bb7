// The system builder's instantiations, system line, progress measures,
// update expressions and priorities, and whole models built without a
// diagnostic, from text and from an XML document.

#include "sysbuilder_support.h"

#include "frontend/constants.h"
#include "frontend/xmlreader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::buildertest;

// Scans the list in order and returns the first instance whose symbol has the given name, or
// nullptr when none does. The pointer refers to the list element itself and is not a copy.
const instance_t *findInstance(std::list<instance_t> &list, const std::string &name) {
  for (const instance_t &i : list)
    if (i.symbol.getName() == name)
      return &i;
  return nullptr;
}

// The bindings of an instance as "parameter=argument", in parameter order.
std::vector<std::string> bindings(const instance_t &instance) {
  // The result follows the template's parameter frame rather than the argument map, so the order
  // is the declaration order. A parameter without an argument is skipped: with "P = T(1);" only
  // "a=1" comes out.
  std::vector<std::string> out;
  // The formals are the parameters of the template the instance points at, so templ must be set
  // before this is called.
  const frame_t &formals = instance.templ->parameters;
  for (int32_t k = 0; k < formals.getSize(); ++k) {
    // Arguments are keyed by the parameter symbol, not by its name.
    auto found = instance.arguments.find(formals[k]);
    if (found != instance.arguments.end())
      out.push_back(formals[k].getName() + "=" + found->second.toString());
  }
  return out;
}

const char *const templateT = "int x;\nprocess T(int a, int b) { state s; init s; }\n";

// Each instantiation should bind T's parameters left to right and leave no expression on the
// builder's stack, even when the argument count is wrong.
TEST(SystemBuilderInstances, ArgumentsBindParametersInOrder) {
  struct Case {
    const char *instantiation;
    std::vector<std::string> messages;
    std::vector<std::string> bound;
  };
  // The second case uses the ":=" form with expressions as arguments. "Too few" binds only a. "Too
  // many" binds a and b and drops the third argument, yet both still produce instance P.
  const Case cases[] = {
      {"P = T(1, 2);", {}, {"a=1", "b=2"}},
      {"P := T(x + 1, x);", {}, {"a=x + 1", "b=x"}},
      {"P = T(1);", {"Too few arguments"}, {"a=1"}},
      {"P = T(1, 2, 3);", {"Too many arguments"}, {"a=1", "b=2"}},
  };
  for (const Case &c : cases) {
    Model model;
    // The system line names the instance P, so the only messages are those of the instantiation.
    const std::string text = std::string(templateT) + c.instantiation + "\nsystem P;";
    model.parse(text.c_str());
    // messages() compares the texts in order without positions; the tests that check positions use
    // diagnostics().
    EXPECT_EQ(c.messages, model.messages()) << c.instantiation;
    const instance_t *p = findInstance(model.system.getInstances(), "P");
    // ASSERT ends the case here when P is missing, so the dereferences below never see null.
    ASSERT_NE(nullptr, p) << c.instantiation;
    // The instance holds the same template record that lookup by name returns, not a copy.
    EXPECT_EQ(model.findTemplate("T"), p->templ);
    EXPECT_EQ(c.bound, bindings(*p)) << c.instantiation;
    // Nothing is left behind on the stack.
    EXPECT_EQ(0u, model.builder->getExpressions().size()) << c.instantiation;
  }
}

// A failed instantiation records no instance. Because the system line then names T, which has
// parameters, each case expects a second diagnostic after its own.
TEST(SystemBuilderInstances, RefusedInstantiations) {
  struct Case {
    const char *instantiation;
    std::vector<std::string> diagnostics;
  };
  // Positions read "line.column-column" and end one past the last character. "P = x(1);" is nine
  // characters, so it spans 3.1-3.10, and "P = nosuch();" spans 3.1-3.14.
  const Case cases[] = {
      {"P = x(1);", {"Not a template: x@3.1-3.10"}},
      {"P = nosuch();", {"Unknown identifier@3.1-3.14"}},
  };
  for (const Case &c : cases) {
    Model model;
    // "system T;" is used here because no instance exists to name.
    const std::string text = std::string(templateT) + c.instantiation + "\nsystem T;";
    model.parse(text.c_str());
    // The system line then names a template with parameters.
    std::vector<std::string> expected = c.diagnostics;
    expected.push_back("Invalid use of parameterised template: T@4.8-4.9");
    EXPECT_EQ(expected, model.diagnostics()) << c.instantiation;
    // Neither refusal adds an instance, and the stack check after it shows the failed arguments
    // were popped too.
    EXPECT_TRUE(model.system.getInstances().empty()) << c.instantiation;
    EXPECT_EQ(0u, model.builder->getExpressions().size()) << c.instantiation;
  }
}

// Processes follow system-line order and are numbered 0, 1, 2 in that order. A template without
// parameters (A) can be named directly, while instances keep their argument bindings.
TEST(SystemBuilderInstances, SystemLine) {
  Model model;
  model.parse("process A() { state s; init s; }\n"
              "process T(const int id) { state s; init s; }\n"
              "T1 = T(1); T2 = T(2);\n"
              "system T1, A, T2;");
  EXPECT_TRUE(model.messages().empty());
  auto &processes = model.system.getProcesses();
  ASSERT_EQ(3u, processes.size());
  std::vector<std::string> names;
  std::vector<int32_t> numbers;
  for (const instance_t &p : processes) {
    names.push_back(p.symbol.getName());
    numbers.push_back(p.number);
  }
  EXPECT_EQ((std::vector<std::string>{"T1", "A", "T2"}), names);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), numbers);
  // The last process is T2, so its one binding is id=2.
  EXPECT_EQ(std::vector<std::string>{"id=2"}, bindings(processes.back()));
  // T1 is first in the list and binds one argument.
  EXPECT_TRUE(processes.front().arguments.size() == 1);
  // The process built from instance T1 still points at template T's record.
  EXPECT_TRUE(processes.begin()->templ == model.findTemplate("T"));

  Model refused;
  refused.parse("int v; process T(int a) { state s; init s; }\nsystem nosuch, v, T;");
  EXPECT_EQ(
      (std::vector<std::string>{"No such template: nosuch@2.8-2.14", "Not a template: v@2.16-2.17",
                                "Invalid use of parameterised template: T@2.19-2.20"}),
      refused.diagnostics());
  // None of the three failures adds a process.
  EXPECT_TRUE(refused.system.getProcesses().empty());
}

// "x : y" is stored as guard x with measure y, and a bare "z" as a measure with an empty guard.
// Both go to the global declarations in source order.
TEST(SystemBuilderInstances, ProgressMeasures) {
  Model model;
  model.parse("int x, y, z; process A() { state s; init s; }\n"
              "system A; progress { x : y; z; }");
  EXPECT_TRUE(model.messages().empty());
  auto &progress = model.system.getGlobals().progress;
  ASSERT_EQ(2u, progress.size());
  EXPECT_EQ("x", progress.front().guard.toString());
  EXPECT_EQ("y", progress.front().measure.toString());
  EXPECT_TRUE(progress.back().guard.empty());
  EXPECT_EQ("z", progress.back().measure.toString());
  // A progress block after the system line belongs to the globals, not to any template.
  EXPECT_TRUE(model.findTemplate("A")->progress.empty());
}

TEST(SystemBuilderInstances, UpdateExpressions) {
  Model none;
  none.parse("int x; process A() { state s; init s; } system A;");
  // Without update blocks both expressions stay empty instead of getting a default.
  EXPECT_TRUE(none.system.getBeforeUpdate().empty());
  EXPECT_TRUE(none.system.getAfterUpdate().empty());

  Model model;
  // before_update appears twice; the after_update block between them has no effect on which
  // before_update survives.
  model.parse("int x, y;\n"
              "before_update { x = 1, y = 2 }\n"
              "after_update { y = 0 }\n"
              "before_update { x = 3 }\n"
              "process A() { state s; init s; } system A;");
  EXPECT_TRUE(model.messages().empty());
  // The later block replaces the earlier one.
  EXPECT_EQ("x = 3", model.system.getBeforeUpdate().toString());
  EXPECT_EQ("y = 0", model.system.getAfterUpdate().toString());

  // part::DECLARATIONS parses declarations alone, so this model needs no process or system line.
  Model list;
  list.parse("int x, y; before_update { x = 1, y = 2 }", part::DECLARATIONS);
  const expression_t update = list.system.getBeforeUpdate();
  // "x = 1, y = 2" becomes one COMMA expression whose type is taken from its right operand, the
  // same rule the template tests check for edge assignments.
  ASSERT_EQ(COMMA, update.getKind());
  EXPECT_TRUE(update.getType() == update[1].getType());
}

TEST(SystemBuilderInstances, PrioritiesAreDisabled) {
  Model model;
  model.parse("chan a, b, c; process A() { state s; init s; }\n"
              "chan_priority a < b;\nproc_priority a == c;\nsystem A;");
  EXPECT_EQ((std::vector<std::string>{
                "Priority syntax disabled@2.15-2.16", "Priority syntax disabled@2.19-2.20",
                "Priority syntax disabled@3.15-3.16", "Priority syntax disabled@3.20-3.21"}),
            model.diagnostics());
  EXPECT_EQ(1u, model.system.getProcesses().size());
}

// --- Whole models -----------------------------------------------------------------

const char *const exampleModel =
    "// A small protocol: senders and a receiver over a lossy medium.\n"
    "const int N = 3;\n"
    "typedef int[0, N - 1] id_t;\n"
    "typedef struct { id_t src; int[0,7] data; bool valid; } msg_t;\n"
    "clock now;\n"
    "urgent chan go;\n"
    "broadcast chan tick;\n"
    "chan send[N], ack[N];\n"
    "msg_t buffer[N];\n"
    "int[0, N] count = 0;\n"
    "const int delays[N] = { 2, 3, 5 };\n"
    "meta int[0, 7] scratch;\n"
    "\n"
    "bool full() { return count == N; }\n"
    "void put(const id_t i, int v) {\n"
    "  int k;\n"
    "  for (k = 0; k < N; k++) {\n"
    "    if (!buffer[k].valid) { buffer[k].src = i; buffer[k].data = v;\n"
    "                           buffer[k].valid = true; count++; return; }\n"
    "  }\n"
    "}\n"
    "int oldest() {\n"
    "  int best = -1;\n"
    "  for (j : id_t) if (buffer[j].valid && best < 0) best = j;\n"
    "  return best;\n"
    "}\n"
    "\n"
    "process Sender(const id_t id) {\n"
    "  clock x;\n"
    "  int[0,7] payload;\n"
    "  state idle, sending { x <= delays[id] }, waiting;\n"
    "  urgent idle;\n"
    "  init idle;\n"
    "  trans idle -> sending { select v : int[0,7]; assign payload = v, x = 0; },\n"
    "        sending -> waiting { guard x >= 1 && !full(); sync send[id]!;\n"
    "                             assign put(id, payload); },\n"
    "        waiting -> idle { sync ack[id]?; };\n"
    "}\n"
    "process Medium() {\n"
    "  clock y;\n"
    "  state ready, busy { y <= 2 };\n"
    "  commit ready;\n"
    "  init ready;\n"
    "  trans ready -> busy { select i : id_t; sync send[i]?; assign y = 0; },\n"
    "        busy -> ready { select i : id_t; guard oldest() == i; sync ack[i]!; },\n"
    "        busy -u-> ready { guard forall (i : id_t) !buffer[i].valid; sync tick!; };\n"
    "}\n"
    "process Clock() { state run { now <= 10 }; init run;\n"
    "  trans run -> run { guard now == 10; sync go!; assign now = 0; }; }\n"
    "process Listener() { state w; init w; trans w -> w { sync go?; }, -> w { sync tick?; }; }\n"
    "S0 = Sender(0); S1 = Sender(1); S2 = Sender(2);\n"
    "system S0, S1, S2, Medium, Clock, Listener;\n"
    "progress { count; }\n";

// The counts follow from exampleModel. There are four templates (Sender, Medium, Clock, Listener),
// three instances (S0 to S2), six names on the system line, three global functions (full, put,
// oldest) and one progress measure.
TEST(SystemBuilderModels, CompleteTextModelBuildsWithoutDiagnostics) {
  Model model;
  // parse returns 0 here, which the assertion takes as success before the detail checks.
  ASSERT_EQ(0, model.parse(exampleModel));
  EXPECT_EQ(std::vector<std::string>{}, model.diagnostics());
  EXPECT_EQ(4u, model.system.getTemplates().size());
  EXPECT_EQ(3u, model.system.getInstances().size());
  EXPECT_EQ(6u, model.system.getProcesses().size());
  EXPECT_EQ(3u, model.system.getGlobals().functions.size());
  EXPECT_EQ(1u, model.system.getGlobals().progress.size());
  // Constants: N and delays.
  EXPECT_EQ(2u, model.system.getConstants().size());

  template_t *sender = model.findTemplate("Sender");
  ASSERT_NE(nullptr, sender);
  // Sender declares idle, sending and waiting, and its one trans list holds three edges.
  EXPECT_EQ(3u, sender->locations.size());
  EXPECT_EQ(3u, sender->edges.size());
  EXPECT_EQ("idle", sender->initial.getName());
  template_t *medium = model.findTemplate("Medium");
  // Medium's third edge uses "-u->", so it is uncontrollable, and its forall guard keeps FORALL as
  // the root kind.
  ASSERT_EQ(3u, medium->edges.size());
  EXPECT_FALSE(medium->edges.back().controllable);
  EXPECT_EQ(FORALL, medium->edges.back().guard.getKind());

  // Every scope the model opened is closed again; the stacks are empty.
  EXPECT_EQ(0u, model.builder->getExpressions().size());
  // After the parse the typedefs msg_t (and id_t) are still types in the global scope. A local
  // variable such as payload is not a type, and neither is the undeclared id_x.
  EXPECT_FALSE(model.builder->isType("id_x"));
  EXPECT_TRUE(model.builder->isType("msg_t"));
  EXPECT_FALSE(model.builder->isType("payload"));
}

// The same pipeline, fed from an XML document. Labels carry XML escapes (&amp;, &lt;, &gt;) that
// must reach the parser as &, < and >; otherwise the guard and the reference parameter of inc
// would not parse.
TEST(SystemBuilderModels, XmlDocumentBuildsWithoutDiagnostics) {
  const char *document =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<nta>\n"
      "  <declaration>clock x; chan c; int[0,5] n = 0; const int MAX = 3;\n"
      "int inc(int &amp;v) { v++; return v; }</declaration>\n"
      "  <template><name>P</name><parameter>const int id</parameter>\n"
      "    <declaration>int[0,3] k;</declaration>\n"
      "    <location id=\"id0\"><name>idle</name><label kind=\"invariant\">x &lt;= 5</label>"
      "</location>\n"
      "    <location id=\"id1\"><name>busy</name><committed/></location>\n"
      "    <init ref=\"id0\"/>\n"
      "    <transition><source ref=\"id0\"/><target ref=\"id1\"/>\n"
      "      <label kind=\"select\">i : int[0,2]</label>\n"
      "      <label kind=\"guard\">x &gt;= 1 &amp;&amp; n &lt; MAX + i</label>\n"
      "      <label kind=\"synchronisation\">c!</label>\n"
      "      <label kind=\"assignment\">x = 0, n = n + id, k = inc(k)</label></transition>\n"
      "    <transition><source ref=\"id1\"/><target ref=\"id0\"/></transition>\n"
      "  </template>\n"
      "  <template><name>Q</name>\n"
      "    <location id=\"id2\"><name>wait</name></location><init ref=\"id2\"/>\n"
      "    <transition><source ref=\"id2\"/><target ref=\"id2\"/>"
      "<label kind=\"synchronisation\">c?</label></transition>\n"
      "  </template>\n"
      "  <instantiation>P1 = P(1);</instantiation>\n"
      "  <system>system P1, Q;</system>\n"
      "</nta>\n";
  Model model;
  // The reader drives the model's builder and writes into the model's error list, so diagnostics()
  // below reports what the reader produced.
  ASSERT_EQ(0, readXmlFromMemory(document, model.builder.get(), &model.errors, true));
  EXPECT_EQ(std::vector<std::string>{}, model.diagnostics());
  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  // The invariant label of location id0 becomes the invariant of the first location, idle.
  EXPECT_EQ("x <= 5", p->locations.front().invariant.toString());
  // An empty <committed/> element marks busy with the COMMITTED prefix, just as "commit" does in
  // text.
  EXPECT_TRUE(symbolIn(p->frame, "busy").getType().hasPrefix(prefix::COMMITTED));
  ASSERT_EQ(2u, p->edges.size());
  const edge_t &first = p->edges.front();
  EXPECT_EQ(std::vector<std::string>{"i"}, namesOf(first.select));
  EXPECT_EQ("x >= 1 && n < MAX + i", first.guard.toString());
  // Trace through "x >= 1 && n < MAX + i". Index [1] takes "n < MAX + i", the next [1] takes "MAX
  // + i", and the last [1] takes i, which must be the select symbol of this edge.
  EXPECT_TRUE(first.guard[1][1][1].getSymbol() == first.select[0]);
  EXPECT_EQ(SYNC_SEND, first.sync.getSyncDirection());
  EXPECT_EQ("x = 0, n = n + id, k = inc(k)", first.assignment.toString());
  // The second transition has no labels, so its guard is the constant default.
  EXPECT_EQ(CONSTANT, p->edges.back().guard.getKind());
  ASSERT_EQ(2u, model.system.getProcesses().size());
  // P1 is first on the system line and binds id=1; Q, without parameters, is the second process.
  EXPECT_EQ(std::vector<std::string>{"id=1"}, bindings(model.system.getProcesses().front()));
  // No expression is left on the builder's stack after the document is read.
  EXPECT_EQ(0u, model.builder->getExpressions().size());
}

} // namespace
