// The compiled network: processes and process arrays, locations, edges with
// select combinations, synchronisations, guards and invariants, progress
// measures, update chains, and the test for clock resets above 0.

#include "base/exceptions.h"
#include "compiler/network_fixture.h"
#include "frontend/constants.h"
#include "model/clock_expr.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/process.h"
#include "model/program.h"
#include "model/tctl_expression.h"
#include "model/variables.h"
#include "typechecker/xml_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace compiler {
namespace testing {
namespace {

using model::Edge;
using ZOLT::expression_t;
using ZOLT::testing::document;
using ZOLT::testing::location;
using ZOLT::testing::templ;
using ZOLT::testing::transition;
namespace K = ZOLT::Constants;

// Evaluates against model::statelessView(), so the tests call it only on expressions they expect
// to have a constant value, such as sync values and constant bounds.
int32_t value(model::Expression *e) { return e->evaluate(model::statelessView()); }

// Collects the process names in the order the network holds them; the tests compare this with the
// order of the system line, where each array element appears in place of its array.
std::vector<std::string> processNames(const model::System &system) {
  std::vector<std::string> names;
  for (const auto &p : system.getProcesses())
    names.push_back(p->name);
  return names;
}

// Linear search by name. On a miss it records a failure but still returns the first process, so
// the test goes on without a null reference; this needs at least one process in the network.
const model::Process &process(const model::System &system, const std::string &name) {
  for (const auto &p : system.getProcesses())
    if (p->name == name)
      return *p;
  ADD_FAILURE() << "no process " << name;
  return *system.getProcesses().front();
}

TEST(Network, LocationTableOfAnXmlModel) {
  const std::string xml =
      document("clock x;",
               templ("T", "", "", location(0, "a") + location(1, "b") + location(2, "c"),
                     transition(0, 1) + transition(1, 2)) +
                   templ("U", "", "", location(0, "u") + location(1, "v"), transition(0, 1)),
               "P1 = T(); P2 = T();", "system P1, P2, U;");
  // Either loader is picked by the leading '<' of the document.
  CompiledModel model(xml);
  ASSERT_TRUE(model.loaded);
  const model::System &system = *model.network;
  // Two instances of T with three locations each, plus the two locations of U: 3 + 3 + 2 = 8.
  EXPECT_EQ(system.locationCount(), 8);
  EXPECT_EQ(processNames(system), (std::vector<std::string>{"P1", "P2", "U"}));
  // Ids follow the order of compilation; each location keeps its own name,
  // its number in the template and the process's number.
  const model::Process &p2 = process(system, "P2");
  // P2's locations come after P1's three, which take ids 0 to 2. So P2.a is 3 and b, its second
  // location, is 4.
  ASSERT_EQ(p2.locations.size(), 3u);
  EXPECT_EQ(p2.locations[1]->id, 4);
  EXPECT_EQ(p2.locations[1]->index, 1);
  EXPECT_EQ(p2.locations[1]->name, "b");
  // P2 is second on the system line, after P1 at 0.
  EXPECT_EQ(p2.locations[1]->processNumber, 1);
  EXPECT_EQ(p2.initial, p2.locations[0]);
  ASSERT_EQ(p2.edges.size(), 2u);
  EXPECT_EQ(p2.edges[1]->source, p2.locations[1]);
  EXPECT_EQ(p2.edges[1]->target, p2.locations[2]);
  // An edge's index is its number within the template; transition(1, 2) is T's second transition.
  EXPECT_EQ(p2.edges[1]->index, 1);
  // The location cell of P2.b evaluates to 1 where P2 is at b.
  const model::VariableTable &table = *model.compiler->getVariables();
  bool found = false;
  // Scans every variable cell and uses dynamic_cast to skip the cells that are not location cells.
  for (int32_t k = 0; k < table.size(); ++k) {
    if (auto *cell = dynamic_cast<model::Location *>(table[k])) {
      if (cell->getLocation() == p2.locations[1]) {
        EXPECT_EQ(cell->getProcess(), 1);
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
}

// Two processes of a 3-location template and a 4-element process array of
// a 2-location template.
TEST(Network, ProcessArraysThroughBothEntryPoints) {
  // Shared by both sources so the array is declared the same way in each; the XML form carries it
  // in the global declarations.
  const std::string arrayDeclaration = "process R[i : int[0,3]]() { state s, t; init s; }";
  const std::string xml =
      document("clock x;\n" + arrayDeclaration,
               templ("T", "", "", location(0, "a") + location(1, "b") + location(2, "c")),
               "P1 = T(); P2 = T();", "system P1, P2, R;");
  const std::string text = "clock x;\n"
                           "process T() { state a, b, c; init a; }\n" +
                           arrayDeclaration +
                           "\nP1 = T(); P2 = T();\n"
                           "system P1, P2, R;\n";
  // The same expectations must hold whichever loader reads the model.
  for (const std::string &source : {xml, text}) {
    CompiledModel model(source);
    ASSERT_TRUE(model.loaded);
    // Three locations for each of P1 and P2, plus two for each of the four elements of R: 3 + 3 +
    // 4 × 2 = 14.
    EXPECT_EQ(model.network->locationCount(), 14);
    EXPECT_EQ(processNames(*model.network),
              (std::vector<std::string>{"P1", "P2", "R[0]", "R[1]", "R[2]", "R[3]"}));
    // All elements share the number of their declaration in the list.
    for (const char *name : {"R[0]", "R[3]"})
      EXPECT_EQ(process(*model.network, name).locations[1]->processNumber, 2) << name;
  }
}

TEST(Network, ElementsOfAProcessArrayHaveTheirOwnCells) {
  CompiledModel model("int g;\n"
                      "int[0,99] r[3];\n"
                      "process P[i : int[0,2]]() {\n"
                      "  int[0,9] x = 4;\n"
                      "  int shifted(int a) { int b = a + i; return b + x; }\n"
                      "  state s; init s;\n"
                      "  trans s -> s { assign x = i, g = i, r[i] = shifted(10 * i); };\n"
                      "}\n"
                      "system P;\n");
  ASSERT_TRUE(model.loaded);
  EXPECT_EQ(processNames(*model.network), (std::vector<std::string>{"P[0]", "P[1]", "P[2]"}));
  for (int k = 0; k < 3; ++k) {
    const std::string prefix = "P[" + std::to_string(k) + "].";
    // Each element gets its own entries named with its prefix, for example "P[2].i" with initial
    // value 2. The test treats a negative result as a missing entry.
    const int32_t index = model::integerTable.find(prefix + "i");
    ASSERT_GE(index, 0) << prefix;
    EXPECT_EQ(model::integerTable.entry(index).initial, k);
    const int32_t x = model::integerTable.find(prefix + "x");
    ASSERT_GE(x, 0) << prefix;
    EXPECT_EQ(model::integerTable.entry(x).initial, 4);
  }
  // The update of P[1] writes P[1].x: its own cell.
  model::GlobalState *state = model.network->makeInitialState();
  const model::Process &p1 = process(*model.network, "P[1]");
  // The assignments of P[1]'s only edge run in order. x = 1 and g = 1 come first. Then shifted(10)
  // computes b = 10 + 1 = 11 and returns 11 + x = 12, which already reads the x written before it.
  p1.edges[0]->applyUpdate(*state);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("P[1].x")], 1);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("P[0].x")], 4);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("g")], 1);
  // Each element compiled its own copy of the local function.
  EXPECT_EQ(state->getVariables()[model::integerTable.find("r[1]")], 10 + 1 + 1);
  // For P[2] the same update writes x = 2. Then shifted(20) returns 20 + 2 + 2 = 24, and r[1]
  // keeps the 12 written earlier.
  process(*model.network, "P[2]").edges[0]->applyUpdate(*state);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("r[2]")], 20 + 2 + 2);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("r[1]")], 12);
  // The state from makeInitialState is released explicitly at the end of each test that makes one.
  state->release();
}

TEST(Network, OneEdgePerSelectCombinationInOdometerOrder) {
  CompiledModel model(
      "int[0,10] v;\n"
      "process P() {\n"
      "  state s; init s;\n"
      "  trans s -> s { select i : int[0,2], j : int[0,1]; assign v = i + 3 * j; },\n"
      "        s -> s { assign v = 9; };\n"
      "}\n"
      "system P;\n");
  ASSERT_TRUE(model.loaded);
  const model::Process &p = process(*model.network, "P");
  // Selecting i over [0,2] and j over [0,1] gives 3 × 2 = 6 edges.
  ASSERT_EQ(p.edges.size(), 7u); // six combinations, then the plain edge
  model::GlobalState *state = model.network->makeInitialState();
  const int32_t v = model::integerTable.find("v");
  // In odometer order i turns fastest, so combination k has i = k % 3 and j = k / 3, and v = i +
  // 3j equals k. For example, k = 4 gives i = 1, j = 1, v = 1 + 3 = 4.
  for (int k = 0; k < 6; ++k) {
    // Every edge unrolled from a select keeps the index of the transition it came from.
    EXPECT_EQ(p.edges[k]->index, 0);
    p.edges[k]->applyUpdate(*state);
    EXPECT_EQ(state->getVariables()[v], k) << "combination " << k;
  }
  EXPECT_EQ(p.edges[6]->index, 1);
  // The update text uses ":=" for the assignment.
  EXPECT_EQ(p.edges[6]->updateText, "v := 9");
  state->release();
}

TEST(Network, ASelectOverTheWholeIntRangeHasNoLimit) {
  CompiledModel model(
      "int[-40000,40000] v;\n"
      "process P() { state s; init s; trans s -> s { select i : int; assign v = i; }; }\n"
      "system P;\n");
  ASSERT_TRUE(model.loaded);
  const model::Process &p = process(*model.network, "P");
  // A select over plain int is unrolled into one edge per value, with no cap on the count.
  ASSERT_EQ(p.edges.size(), 65535u); // -32767 .. 32767
  model::GlobalState *state = model.network->makeInitialState();
  // The last edge is the largest value. v's range of [-40000, 40000] holds every selected value.
  p.edges.back()->applyUpdate(*state);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("v")], 32767);
  state->release();
}

TEST(Network, SynchronisationValues) {
  CompiledModel model("chan a, b, c;\n"
                      "chan d[3];\n"
                      "int[0,2] i;\n"
                      "process P(chan &ch) {\n"
                      "  state s; init s;\n"
                      "  trans s -> s { },\n"
                      "        s -> s { sync c!; },\n"
                      "        s -> s { sync d[i]?; },\n"
                      "        s -> s { sync ch!; },\n"
                      "        s -> s { select k : int[1,2]; sync d[k]!; };\n"
                      "}\n"
                      "Q = P(b);\n"
                      "system Q;\n");
  ASSERT_TRUE(model.loaded);
  const model::Process &p = process(*model.network, "Q");
  // Five transitions, with the select over k in [1,2] split into two, give six edges.
  ASSERT_EQ(p.edges.size(), 6u);
  const Edge &tau = *p.edges[0];
  EXPECT_EQ(value(tau.sync.get()), 0);
  EXPECT_TRUE(tau.syncValues.empty());
  // An edge without a sync still has a sync expression that evaluates to 0, no values and the text
  // "tau".
  EXPECT_EQ(tau.syncText, "tau");
  EXPECT_EQ(value(p.edges[1]->sync.get()), 3);
  EXPECT_EQ(p.edges[1]->syncValues, std::set<int>{3});
  EXPECT_EQ(p.edges[1]->syncText, "c!");
  // i ranges over [0,2], so d[i]? may name any of the three elements and the set holds three
  // values.
  EXPECT_EQ(p.edges[2]->syncValues, (std::set<int>{-4, -5, -6}));
  // The parameter ch is bound to b by Q = P(b), so the edge gets b's value, as a constant.
  EXPECT_EQ(p.edges[3]->syncValues, std::set<int>{2}); // through the reference to b
  EXPECT_EQ(value(p.edges[3]->sync.get()), 2);
  // After the split, each select edge names one fixed element, d[1] or d[2], so each has a single
  // value.
  EXPECT_EQ(p.edges[4]->syncValues, std::set<int>{5});
  EXPECT_EQ(p.edges[5]->syncValues, std::set<int>{6});
}

TEST(Network, GuardsInvariantsAndWrittenClocks) {
  CompiledModel model("clock x, y;\n"
                      "clock z[2];\n"
                      "int[0,5] n;\n"
                      "process P() {\n"
                      "  state s { x <= 4 }, t; init s;\n"
                      "  trans s -> t { guard n == 2; },\n"
                      "        s -> t { guard x < 5 && n == 2; assign x = 0, z[n] = 0, y = 1; };\n"
                      "}\n"
                      "system P;\n");
  ASSERT_TRUE(model.loaded);
  const model::Process &p = process(*model.network, "P");
  // A location without invariant gets one that always holds.
  const model::ControlState &t = *p.locations[1];
  const auto *always = dynamic_cast<const model::TCTLExpressionAdaptor *>(t.invariant.get());
  ASSERT_NE(always, nullptr);
  EXPECT_EQ(value(always->getExpression()), 1);
  EXPECT_EQ(t.invariantText, "");
  // The invariant x <= 4 keeps its text and compiles to a clock expression.
  EXPECT_EQ(p.locations[0]->invariantText, "x <= 4");
  EXPECT_NE(dynamic_cast<const model::ClockExpr *>(p.locations[0]->invariant.get()), nullptr);

  // n == 2 has no clock part: its property form always holds.
  const Edge &plain = *p.edges[0];
  const auto *noClocks = dynamic_cast<const model::TCTLExpressionAdaptor *>(plain.guard.get());
  ASSERT_NE(noClocks, nullptr);
  EXPECT_EQ(value(noClocks->getExpression()), 1);
  EXPECT_EQ(plain.guardText, "n == 2");
  EXPECT_TRUE(plain.resetClocks.empty());
  // x < 5 && n == 2: x < 5 is the property form.
  const Edge &mixed = *p.edges[1];
  EXPECT_NE(dynamic_cast<const model::ClockExpr *>(mixed.guard.get()), nullptr);
  // x and y are surely written; z[n] may be either element.
  EXPECT_EQ(mixed.resetClocks, (std::set<int>{1, 2}));
}

TEST(Network, ProgressMeasuresAndUpdateChains) {
  CompiledModel model("int[0,9] n, m;\n"
                      "before_update { n = 1 }\n"
                      "after_update { m = n + 1 }\n"
                      "process P() { state s; init s; }\n"
                      "system P;\n"
                      "progress { n > 0 : m; n; }\n");
  ASSERT_TRUE(model.loaded);
  // The progress block lists "n > 0 : m", which has a guard, and then "n", which has none.
  const auto &measures = model.network->getProgressMeasures();
  ASSERT_EQ(measures.size(), 2u);
  EXPECT_TRUE(measures[0].guard);
  EXPECT_FALSE(measures[1].guard);
  model::GlobalState *state = model.network->makeInitialState();
  // The test runs before_update first, setting n = 1, and then after_update, which computes m = n
  // + 1 = 2.
  model.network->getBeforeUpdate()->evaluate(*state);
  model.network->getAfterUpdate()->evaluate(*state);
  EXPECT_EQ(state->getVariables()[model::integerTable.find("m")], 2);
  // The second measure is n, which the before_update chain set to 1.
  EXPECT_EQ(measures[1].measure->evaluate(*state), 1);
  state->release();
}

// One update text for a transition, and whether the compiler should report a clock reset that may
// be above 0.
struct ResetCase {
  const char *update;
  bool nonZero;
};

TEST(Network, ClockResetsAboveZero) {
  // Each verdict is based on the range of the value written to a clock, not on its value in a run.
  // n - 3 lies in [-3,0], so it is never above 0. (n > 0 ? 0 : 1) lies in [0,1], so it counts,
  // although n = 1 just before it would make it 0. x = v reads the process's v in [0,1], not the
  // global v in [-5,0].
  const ResetCase cases[] = {
      {"x = 0", false},
      {"x = 5", true},
      {"x = n", true},
      {"x = n - 3", false},
      {"x = 0, n = 2", false},
      {"n = 1, x = (n > 0 ? 0 : 1)", true},
      {"x = v", true}, // the process's own v, of [0,1]
      // Through the bodies of called functions, in their own scope.
      {"later()", true},
      {"zero()", false},
      {"setTo(x, 2)", true},
      {"clear(x)", false},
      {"outer()", true},
      {"n = local()", true},
      {"n = viaInitialiser()", true},
  };
  // Each case builds a fresh model, and the fixture empties the process-wide tables around each
  // one. later() writes 3 only under a condition and still counts. outer() counts through later().
  // viaInitialiser() counts through three(), called in an initialiser. setTo() writes p, of up to
  // 3, through a clock reference.
  for (const ResetCase &c : cases) {
    CompiledModel model(std::string("clock x;\nint[0,3] n;\nint[-5,0] v;\n"
                                    "void later() { if (n > 1) { x = 3; } }\n"
                                    "int three() { x = 1; return 3; }\n"
                                    "void zero() { x = 0; }\n"
                                    "void setTo(clock &c, int[0,3] p) { c = p; }\n"
                                    "void clear(clock &c) { c = 0; }\n"
                                    "void outer() { zero(); later(); }\n"
                                    "int viaInitialiser() { int[0,3] r = three(); return r; }\n"
                                    "process P() { int[0,1] v;\n"
                                    "  int local() { int[0,2] w = 1; x = w; return 0; }\n"
                                    "  state s; init s;\n"
                                    "  trans s -> s { assign ") +
                        c.update + "; }; }\nsystem P;\n");
    ASSERT_TRUE(model.loaded) << c.update;
    // The test enters the scopes of functions and processes, and after it the compiler's scope
    // must be back at the root.
    EXPECT_EQ(model.compiler->hasNonZeroClockReset(), c.nonZero) << c.update;
    // Names of queries compiled afterwards resolve from the root.
    EXPECT_EQ(model.compiler->getScope(), model.compiler->getRoot()) << c.update;
    // "v" is parsed in the global scope. It must compile to the global v's cell at that symbol's
    // offset, not to the cell of the process's v.
    base::Handle<model::Expression> global = model.compiler->makeExpression(model.expr("v"));
    EXPECT_EQ(global.get(), (*model.compiler->getVariables())[model.global("v")->getOffset()]);
  }
}

TEST(Network, ClockResetsOfTheSystemsUpdateChains) {
  const ResetCase cases[] = {
      {"before_update { x = 2 }\n", true},
      {"after_update { x = n }\n", true},
      {"before_update { x = 0 }\nafter_update { n = 1 }\n", false},
  };
  for (const ResetCase &c : cases) {
    CompiledModel model(std::string("clock x;\nint[0,3] n;\n") + c.update +
                        "process P() { state s; init s; trans s -> s { }; }\nsystem P;\n");
    ASSERT_TRUE(model.loaded) << c.update;
    // The system's before_update and after_update chains are checked too. x = 2 and x = n (n up to
    // 3) count, while x = 0 next to an integer-only chain does not.
    EXPECT_EQ(model.compiler->hasNonZeroClockReset(), c.nonZero) << c.update;
    EXPECT_EQ(model.compiler->getScope(), model.compiler->getRoot()) << c.update;
  }
}

TEST(Network, ClockResetsFromSelectValues) {
  // The test reads the template's edges, where a select variable has not
  // been replaced by its values: its declared range counts.
  for (const auto &[range, nonZero] :
       {std::pair<const char *, bool>{"int[0,3]", true}, {"int[0,0]", false}}) {
    CompiledModel model(std::string("clock x;\nprocess P() { state s; init s;\n"
                                    "  trans s -> s { select i : ") +
                        range + "; assign x = i; }; }\nsystem P;\n");
    ASSERT_TRUE(model.loaded) << range;
    // int[0,3] includes values above 0. int[0,0] holds only 0.
    EXPECT_EQ(model.compiler->hasNonZeroClockReset(), nonZero) << range;
  }
}

TEST(Network, ClockResetTestRestoresTheRootWhenItFails) {
  CompiledModel model("clock x;\nchan c;\n"
                      "process P() { state s; init s; trans s -> s { assign x = 0; }; }\n"
                      "system P;\n");
  ASSERT_TRUE(model.loaded);
  // x := c: a value without a range, which no type-checked model has.
  ZOLT::edge_t &edge = model.edge("P", 0);
  // The template's only assignment is x = 0; its left side is reused.
  const expression_t x = edge.assignment[0];
  // The edge's assignment is rebuilt as an ASSIGN of the channel c to x, keeping x's position and
  // type.
  edge.assignment =
      expression_t::createBinary(x.getPosition(), K::ASSIGN, x, model.expr("c"), x.getType());
  // The range analysis cannot give the channel a range and throws, and the scope must still be
  // back at the root afterwards.
  EXPECT_THROW(model.compiler->hasNonZeroClockReset(), UndefinedRangeException);
  EXPECT_EQ(model.compiler->getScope(), model.compiler->getRoot());
}

TEST(Network, ALocationBeyondTheTableIsAnInternalError) {
  CompiledModel model("process P() { state s; init s; }\nsystem P;\n");
  ASSERT_TRUE(model.loaded);
  Symbol *process = model.global("P");
  // The compiler's scope is set to P's symbol before s is compiled again.
  model.compiler->setScope(process);
  // The network is already compiled with P's single location, so compiling s again needs a slot
  // beyond the table. The attempt must throw Bug and leave the count at 1.
  EXPECT_THROW(model.compiler->compileLocation(CompiledModel::child(process, "s")), Bug);
  EXPECT_EQ(model.network->locationCount(), 1);
}

TEST(Network, TooManyLocationsAreRefusedBeforeAnyProcess) {
  // 32768 elements of two locations each need 65536 locations, one more than the limit in the
  // message. Stage::kDeclarations leaves the network step to the test.
  CompiledModel model("process P[i : int[0,32767]]() { state a, b; init a; }\nsystem P;\n",
                      Stage::kDeclarations);
  ASSERT_TRUE(model.loaded);
  try {
    model.compiler->compileNetwork();
    FAIL() << "no error";
  } catch (const RuntimeError &error) {
    EXPECT_STREQ(error.what(), "Cannot handle systems with more than 65535 locations");
  }
  // The check comes before any process is built, so the compiler has no network afterwards.
  EXPECT_FALSE(model.compiler->getNetwork());
}

} // namespace
} // namespace testing
} // namespace compiler
