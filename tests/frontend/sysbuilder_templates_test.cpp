// The system builder's templates, locations and edges, from textual models.

#include "sysbuilder_support.h"

#include "frontend/constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::buildertest;

// Steps k elements into the template's edge list, which has no index access. k must be below
// edges.size(); callers assert the size first.
const edge_t &edgeAt(const template_t &t, size_t k) {
  auto it = t.edges.begin();
  std::advance(it, k);
  return *it;
}

// part::DECLARATIONS builds the template without a system line. The template has a set s, a
// constant and a reference parameter, a local k, three locations and three edges.
TEST(SystemBuilderTemplates, HeadLocalsLocationsAndEdges) {
  Model model;
  model.parse("clock x; chan c; int[0,5] n;\n"
              "process P[s : int[0,1]](const int id, int &v) {\n"
              "  int[0,3] k;\n"
              "  state idle { x <= 5 }, busy, done;\n"
              "  commit busy;\n"
              "  init idle;\n"
              "  trans idle -> busy { guard x >= 1 && n < id; sync c!; assign x = 0, k = s; },\n"
              "        -> done { sync c?; },\n"
              "        busy -u-> idle { };\n"
              "}\n",
              part::DECLARATIONS);
  ASSERT_EQ(std::vector<std::string>{}, model.messages());
  template_t *p = model.findTemplate("P");
  ASSERT_NE(nullptr, p);
  // The first template added gets number 0.
  EXPECT_EQ(0, p->number);
  // Template sets first, then parameters, then local declarations and
  // locations.
  EXPECT_EQ((std::vector<std::string>{"s", "id", "v", "k", "idle", "busy", "done"}),
            namesOf(p->frame));
  EXPECT_EQ(std::vector<std::string>{"s"}, namesOf(p->templateSets));
  EXPECT_EQ((std::vector<std::string>{"id", "v"}), namesOf(p->parameters));
  // The template symbol's type carries the parameter frame but not the template sets.
  EXPECT_EQ((std::vector<std::string>{"id", "v"}), namesOf(p->symbol.getType().getParameters()));
  ASSERT_EQ(1u, p->variables.size());
  EXPECT_EQ("k", p->variables.front().symbol.getName());
  // k is declared inside P, so it is not in the global frame.
  EXPECT_TRUE(model.global("k").empty());

  EXPECT_EQ((std::vector<std::string>{"idle", "busy", "done"}), locationNames(*p));
  const location_t &idle = p->locations.front();
  EXPECT_EQ("x <= 5", idle.invariant.toString());
  EXPECT_TRUE(p->locations.back().invariant.empty());
  // "init idle" points initial at the symbol of the first location.
  EXPECT_TRUE(p->initial == idle.symbol);
  // commit puts the COMMITTED prefix on busy's symbol type.
  EXPECT_TRUE(symbolIn(p->frame, "busy").getType().hasPrefix(prefix::COMMITTED));

  ASSERT_EQ(3u, p->edges.size());
  const edge_t &first = edgeAt(*p, 0);
  // Edges are numbered per template, starting at 0.
  EXPECT_EQ(0, first.number);
  EXPECT_EQ(&idle, first.source);
  EXPECT_EQ("busy", first.target->symbol.getName());
  // An edge written with "->" is controllable; only "-u->" clears the flag.
  EXPECT_TRUE(first.controllable);
  EXPECT_EQ("x >= 1 && n < id", first.guard.toString());
  ASSERT_EQ(SYNC, first.sync.getKind());
  EXPECT_EQ(SYNC_SEND, first.sync.getSyncDirection());
  // Operand [0] of the SYNC expression is the channel; send or receive is held as the direction.
  EXPECT_EQ("c", first.sync[0].getSymbol().getName());
  ASSERT_EQ(COMMA, first.assignment.getKind());
  // Like the update blocks, the comma assignment takes the type of its right operand.
  EXPECT_TRUE(first.assignment.getType() == first.assignment[1].getType());
  // Names in labels resolve through the template first.
  EXPECT_TRUE(first.guard[1][1].getSymbol() == p->parameters[0]);

  // The edge after "," starts where the last complete edge started.
  const edge_t &second = edgeAt(*p, 1);
  // "-> done" has no source of its own and takes idle, the source of the previous complete edge.
  EXPECT_EQ(&idle, second.source);
  EXPECT_EQ("done", second.target->symbol.getName());
  EXPECT_EQ(SYNC_RECV, second.sync.getSyncDirection());

  // Without labels: guard and assignment are the constant 1, no sync.
  const edge_t &third = edgeAt(*p, 2);
  // The "-u->" edge with empty braces gets constant 1 for both guard and assignment and an empty
  // sync.
  EXPECT_FALSE(third.controllable);
  EXPECT_EQ(CONSTANT, third.guard.getKind());
  EXPECT_EQ(1, third.guard.getValue());
  EXPECT_EQ(CONSTANT, third.assignment.getKind());
  EXPECT_EQ(1, third.assignment.getValue());
  EXPECT_TRUE(third.sync.empty());

  // After the template only the global scope is left.
  model.parse("int after = k;", part::DECLARATIONS);
  // Parsing more declarations into the same model runs in the global scope, where P's local k
  // cannot be found.
  EXPECT_EQ(std::vector<std::string>{"Unknown identifier: k"}, model.messages());
}

// Select names are bound only for the edge that declares them. The second edge's guard using i
// fails, yet both edges are still added.
TEST(SystemBuilderTemplates, SelectBindingsAreVisibleInTheEdgeOnly) {
  Model model;
  model.parse(
      "int a[4];\n"
      "process P() { state s; init s;\n"
      "  trans s -> s { select i : int[0,3], j : scalar[2]; guard a[i] > 0; assign a[i] = 1; },\n"
      "        -> s { guard i > 0; };\n"
      "}\n",
      part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Unknown identifier: i@4.22-4.23"}, model.diagnostics());
  const template_t *p = model.findTemplate("P");
  ASSERT_EQ(2u, p->edges.size());
  const edge_t &first = p->edges.front();
  EXPECT_EQ((std::vector<std::string>{"i", "j"}), namesOf(first.select));
  // In "a[i] > 0", [0] is a[i] and its [1] is the index i, which must be the first select symbol.
  EXPECT_TRUE(first.guard[0][1].getSymbol() == first.select[0]);
  // "scalar[2]" yields a SCALAR base type for j.
  EXPECT_TRUE(first.select[1].getType().getBase() == type_t::SCALAR);
}

TEST(SystemBuilderTemplates, BindingChecks) {
  // Plain int carries the default range -32767..32767 and so is accepted;
  // only a type without range is refused.
  struct Case {
    const char *head;
    const char *select;
    std::vector<std::string> messages;
  };
  // The same type is tried as a template set and as a select binding. A refused type gives one
  // message for each, and the template and edge are still added with no set and no select entry.
  // "const int" fails on the range and bool and clock fail on the scalar check.
  const Case cases[] = {
      {"P[i : int[0,3]]()", "i : int[0,3]", {}},
      {"P[i : int]()", "i : int", {}},
      {"P[i : scalar[4]]()", "i : scalar[4]", {}},
      {"P[i : const int]()", "i : const int", {"Range expected", "Range expected"}},
      {"P[i : bool]()", "i : bool", {"Scalar type expected", "Scalar type expected"}},
      {"P[i : clock]()", "i : clock", {"Scalar type expected", "Scalar type expected"}},
  };
  for (const Case &c : cases) {
    Model model;
    // The head and select text are spliced into one declaration-only template with a single
    // self-loop edge.
    const std::string text = std::string("process ") + c.head +
                             " { state s; init s; trans s -> s { select " + c.select + "; }; }";
    model.parse(text.c_str(), part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.head;
    const template_t *p = model.findTemplate("P");
    ASSERT_NE(nullptr, p) << c.head;
    const bool accepted = c.messages.empty();
    // An accepted binding appears once in templateSets; a refused one leaves it empty.
    EXPECT_EQ(accepted ? 1 : 0, p->templateSets.getSize()) << c.head;
    ASSERT_EQ(1u, p->edges.size()) << c.head;
    EXPECT_EQ(accepted ? 1 : 0, p->edges.front().select.getSize()) << c.head;
  }

  Model plain;
  plain.parse("process P[i : int]() { state s; init s; }", part::DECLARATIONS);
  // For "int" with no explicit range, the range expressions are the default bounds stated at the
  // top of this test.
  const type_t range = plain.findTemplate("P")->templateSets[0].getType();
  EXPECT_EQ("-32767", range.getRange().first.toString());
  EXPECT_EQ("32767", range.getRange().second.toString());
}

// The template clashes with the global P and is reported at its head "process P()" (2.1-2.12). The
// global frame then holds two symbols named P, and lookup by name yields the template's.
TEST(SystemBuilderTemplates, TemplateNamedLikeAGlobalIsAddedAnyway) {
  Model model;
  model.parse("int P;\nprocess P() { state s; init s; }", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Identifier defined multiple times@2.1-2.12"},
            model.diagnostics());
  ASSERT_NE(nullptr, model.findTemplate("P"));
  int named = 0;
  const frame_t &globals = model.system.getGlobals().frame;
  // Counts every global symbol named P rather than resolving, since resolution would show only
  // one.
  for (int32_t k = 0; k < globals.getSize(); ++k)
    named += globals[k].getName() == "P";
  EXPECT_EQ(2, named);
  EXPECT_TRUE(model.globalType("P").getBase() == type_t::TEMPLATE);
}

// Once a location has one mark of a conflicting pair, the other mark is reported and not applied.
// a stays committed, b urgent, c winning and d losing. Repeating "commit a" is silent, and the two
// "Location expected" spans both start at v (5.20), the second running over "v, nosuch".
TEST(SystemBuilderTemplates, LocationMarks) {
  Model model;
  model.parse("int v;\n"
              "process P() { state a, b, c, d;\n"
              "  commit a; urgent a, b; commit b;\n"
              "  winning c; losing c, d; winning d;\n"
              "  commit a; urgent v, nosuch;\n"
              "  init a;\n"
              "}\n",
              part::DECLARATIONS);
  EXPECT_EQ(
      (std::vector<std::string>{"States cannot be committed and urgent at the same time@3.20-3.21",
                                "States cannot be committed and urgent at the same time@3.33-3.34",
                                "States cannot be winning and losing at the same time@4.21-4.22",
                                "States cannot be winning and losing at the same time@4.35-4.36",
                                "Location expected@5.20-5.21", "Location expected@5.20-5.29"}),
      model.diagnostics());
  // The frame is copied out here; its symbols are the same ones the template holds.
  const frame_t frame = model.findTemplate("P")->frame;
  const int32_t urgent = prefix::URGENT, committed = prefix::COMMITTED;
  const int32_t winning = prefix::WINNING, losing = prefix::LOSING;
  EXPECT_TRUE(symbolIn(frame, "a").getType().hasPrefix(committed));
  EXPECT_FALSE(symbolIn(frame, "a").getType().hasPrefix(urgent));
  EXPECT_TRUE(symbolIn(frame, "b").getType().hasPrefix(urgent));
  EXPECT_FALSE(symbolIn(frame, "b").getType().hasPrefix(committed));
  EXPECT_TRUE(symbolIn(frame, "c").getType().hasPrefix(winning));
  EXPECT_FALSE(symbolIn(frame, "c").getType().hasPrefix(losing));
  EXPECT_TRUE(symbolIn(frame, "d").getType().hasPrefix(losing));
  EXPECT_FALSE(symbolIn(frame, "d").getType().hasPrefix(winning));
  // The marks are on the symbol's type; the base stays LOCATION.
  EXPECT_TRUE(symbolIn(frame, "a").getType().getBase() == type_t::LOCATION);
  // "urgent v" is refused for the variable, and v keeps its plain INT base.
  EXPECT_TRUE(model.globalType("v").getBase() == type_t::INT);
}

TEST(SystemBuilderTemplates, InitialLocation) {
  struct Case {
    const char *init;
    std::vector<std::string> messages;
    const char *initial; // "" when none
  };
  // A variable or an unknown name after init gives "Location expected" and leaves initial empty,
  // which the comparison below maps to "".
  const Case cases[] = {
      {"init b;", {}, "b"},
      {"init v;", {"Location expected"}, ""},
      {"init nosuch;", {"Location expected"}, ""},
  };
  for (const Case &c : cases) {
    Model model;
    const std::string text = std::string("int v; process P() { state a, b; ") + c.init + " }";
    model.parse(text.c_str(), part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.init;
    const template_t *p = model.findTemplate("P");
    // initial.getName() is called only when the symbol is set; an empty initial is compared as the
    // empty string.
    EXPECT_EQ(c.initial, p->initial.empty() ? std::string() : p->initial.getName()) << c.init;
  }
}

// The second s is reported at 1.27-1.28 but kept as location number 2. The frame then holds s, t
// and s, and init s resolves to the later one.
TEST(SystemBuilderTemplates, DuplicateLocationsStayBoth) {
  Model model;
  model.parse("process P() { state s, t, s; init s; }", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Duplicate definition of s@1.27-1.28"}, model.diagnostics());
  const template_t *p = model.findTemplate("P");
  EXPECT_EQ((std::vector<std::string>{"s", "t", "s"}), locationNames(*p));
  EXPECT_EQ(2, p->locations.back().number);
  // The name finds the later one.
  EXPECT_TRUE(p->initial == p->locations.back().symbol);
}

TEST(SystemBuilderTemplates, EdgeEndsAreLocationsOfTheTemplate) {
  struct Case {
    const char *edge;
    std::vector<std::string> messages;
  };
  // Both ends must name locations of the template being built. An unknown name, a global variable,
  // or q from template Q is refused, and the edge is not added.
  const Case cases[] = {
      {"a -> b { }", {}},
      {"nosuch -> b { }", {"No such location (source)"}},
      {"a -> nosuch { }", {"No such location (destination)"}},
      {"v -> b { }", {"No such location (source)"}},
      {"a -> v { }", {"No such location (destination)"}},
      {"a -> q { }", {"No such location (destination)"}}, // a location of another template
  };
  for (const Case &c : cases) {
    Model model;
    const std::string text = std::string("int v; process Q() { state q; init q; }\n"
                                         "process P() { state a, b; init a; trans ") +
                             c.edge + "; }";
    model.parse(text.c_str(), part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.edge;
    // A refused end leaves the edge list empty rather than adding a partial edge.
    EXPECT_EQ(c.messages.empty() ? 1u : 0u, model.findTemplate("P")->edges.size()) << c.edge;
  }
}

// Each template gets the next number. B's guard x resolves to its own bool x, not A's int x, and
// has BOOL type as a guard needs.
TEST(SystemBuilderTemplates, TemplatesAreNumberedAndHaveTheirOwnScopes) {
  Model model;
  model.parse("process A() { int x; state s; init s; }\n"
              "process B() { bool x; state s; init s; trans s -> s { guard x; }; }",
              part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  const template_t *a = model.findTemplate("A");
  const template_t *b = model.findTemplate("B");
  EXPECT_EQ(0, a->number);
  EXPECT_EQ(1, b->number);
  EXPECT_TRUE(b->edges.front().guard.getSymbol() == symbolIn(b->frame, "x"));
  EXPECT_TRUE(b->edges.front().guard.getType() == type_t::BOOL);
}

// A function declared in a template can use locals, reference parameters and globals. It is held
// by the template and not entered in the global frame.
TEST(SystemBuilderTemplates, FunctionsOfATemplate) {
  Model model;
  model.parse("int g;\n"
              "process P(int &p) {\n"
              "  int k;\n"
              "  void bump() { k++; p++; g++; }\n"
              "  state s; init s;\n"
              "  trans s -> s { assign bump(); };\n"
              "}\n",
              part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  template_t *p = model.findTemplate("P");
  function_t *bump = Model::findFunction(*p, "bump");
  ASSERT_NE(nullptr, bump);
  EXPECT_TRUE(model.global("bump").empty());
  EXPECT_EQ(FUNCALL, p->edges.front().assignment.getKind());
  // The call "bump()" is a FUNCALL whose operand [0] is the template function's own symbol.
  EXPECT_TRUE(p->edges.front().assignment[0].getSymbol() == bump->symbol);
}

} // namespace
