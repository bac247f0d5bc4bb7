// Locations, edges and instantiations through the checked XML entry point.

#include "typechecker/xml_fixture.h"

namespace ZOLT {
namespace testing {
namespace {

// Globals shared by every row: clocks x and y for clock guards and invariants, the integer i for
// side effects and non-constant indices, a plain channel c, an array of channels ca, an urgent
// channel u, a broadcast channel b, and the array a used as a reference argument.
const char *kGlobals =
    "clock x, y; int i; bool bb; chan c; chan ca[2]; urgent chan u; broadcast chan b; int a[3];";

std::string labelPath(const char *kind) {
  // Builds the diagnostic prefix for a label of the first edge of the first template, ending in
  // "|" so position and message can follow. For example, labelPath("guard") gives
  // /nta/template[1]/transition[1]/label[@kind="guard"]|.
  return std::string("/nta/template[1]/transition[1]/label[@kind=\"") + kind + "\"]|";
}

using AutomatonChecks = XmlModel;

// Positions span the label's text, and the end column is one past the last character. For example,
// the guard "x != 3" has six characters and is reported at 1:1-1:7.
TEST_F(AutomatonChecks, EdgeLabels) {
  const std::string G = labelPath("guard"), S = labelPath("synchronisation"),
                    A = labelPath("assignment"), L = labelPath("select");
  const std::string noEffect = "Expression does not have any effect";
  // The errors and warnings of a row are listed in the order they are reported, and they are
  // compared in that order.
  const struct {
    std::string select, guard, sync, assign;
    std::vector<std::string> errors, warnings;
  } table[] = {
      {"", "x != 3", "", "", {G + "1:1-1:7|Invalid guard"}, {}},
      {"", "x", "", "", {G + "1:1-1:2|Invalid guard"}, {}},
      {"", "i++ > 0", "", "", {G + "1:1-1:8|Guard must be side effect free"}, {}},
      {"", "x > 3 && i < 2", "", "", {}, {}},
      {"", "", "i!", "", {S + "1:1-1:2|Channel expected"}, {}},
      {"", "", "ca[i++]!", "", {S + "1:1-1:9|Synchronisation must be side effect free"}, {}},
      {"", "x > 3", "u!", "", {S + "1:1-1:3|Clock guards are not allowed on urgent edges"}, {}},
      {"",
       "x > 3",
       "b?",
       "",
       {S + "1:1-1:3|Clock guards are not allowed on broadcast receivers"},
       {}},
      {"", "x > 3", "b!", "", {}, {}},
      {"", "i > 3", "u!", "", {}, {}},
      {"", "i > 3", "b?", "", {}, {}},
      // A refused guard still counts as a clock guard.
      {"",
       "i == c",
       "u!",
       "",
       {G + "1:1-1:7|Invalid operands to binary operator",
        S + "1:1-1:3|Clock guards are not allowed on urgent edges"},
       {}},
      {"",
       "",
       "",
       "x < 3",
       {A + "1:1-1:6|Invalid assignment expression"},
       {A + "1:1-1:6|" + noEffect}},
      {"", "", "", "i == 1", {}, {A + "1:1-1:7|" + noEffect}},
      {"", "", "", "2", {}, {A + "1:1-1:2|" + noEffect}},
      {"", "", "", "1", {}, {}},
      {"", "", "", "i = 1, x = 0", {}, {}},
      {"",
       "",
       "",
       "x += 2",
       {A + "1:1-1:7|Increment operator can only be used for integer and cost variables."},
       {}},
      {"e : int[3,1]", "", "", "", {L + "1:11-1:12|Invalid integer range"}, {}},
      {"e : int[0,2]", "a[e] > 0", "ca[e]!", "a[e] = 1", {}, {}},
  };
  // Each row gets a fresh system and handler, so diagnostics never carry over from one row to the
  // next.
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    // Template P has locations 0 ("A") and 1 ("B") and one edge from A to B that carries all four
    // labels of the row.
    const std::string xml = document(kGlobals,
                                     templ("P", "", "", location(0, "A") + location(1, "B"),
                                           transition(0, 1,
                                                      {{"select", row.select},
                                                       {"guard", row.guard},
                                                       {"synchronisation", row.sync},
                                                       {"assignment", row.assign}})),
                                     "", "system P;");
    // The checked load returns 0 even when checking reports errors, so the diagnostics are read
    // from the handler.
    EXPECT_EQ(loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true), 0);
    // Streamed only when an expectation fails, to show which row broke.
    const std::string context =
        row.select + " / " + row.guard + " / " + row.sync + " / " + row.assign;
    // describe turns each diagnostic into "path|position|message", the same form the table uses.
    EXPECT_EQ(describe(errs.getErrors()), row.errors) << context;
    EXPECT_EQ(describe(errs.getWarnings()), row.warnings) << context;
  }
}

// A call whose callee is itself a call names no function: refused, never
// read as false (a guard that cannot hold, an update that loses its effect).
TEST_F(AutomatonChecks, CallsOfCallResultsAreRefused) {
  // These paths count labels by position, not by kind. Even in the row with an empty guard, the
  // assignment is label[2].
  const std::string G = "/nta/template[1]/transition[1]/label[1]|",
                    A = "/nta/template[1]/transition[1]/label[2]|";
  // inc has no side effect, and bump writes g. So bump()(7) checks the refusal inside an update
  // that also has an effect.
  const std::string globals = "int g; int inc(int p) { return p + 1; } "
                              "int bump() { g++; return g; }";
  const struct {
    std::string guard, assign;
    std::vector<std::string> errors;
  } table[] = {
      {"inc(1)(2)", "", {G + "1:1-1:10|Function name expected"}},
      {"", "g = bump()(7)", {A + "1:5-1:14|Function name expected"}},
      {"(g + 1)(2) == 0", "", {G + "1:1-1:11|Function name expected"}},
      {"inc(1) == 2", "g = bump()", {}},
  };
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    const std::string xml =
        document(globals,
                 templ("P", "", "", location(0, "A") + location(1, "B"),
                       transition(0, 1, {{"guard", row.guard}, {"assignment", row.assign}})),
                 "", "system P;");
    // Reading succeeds in every row, and the refusals appear only among the errors.
    EXPECT_EQ(loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true), 0);
    EXPECT_EQ(describe(errs.getErrors()), row.errors) << row.guard << " / " << row.assign;
    // No warning is expected, so a refused update is not also reported as having no effect.
    EXPECT_EQ(describe(errs.getWarnings()), std::vector<std::string>())
        << row.guard << " / " << row.assign;
  }
}

// The invariant of each row is placed on the second location, B, which is why the path names
// location[2].
TEST_F(AutomatonChecks, LocationInvariants) {
  const std::string I = "/nta/template[1]/location[2]/label[@kind=\"invariant\"]|";
  const struct {
    std::string invariant;
    std::vector<std::string> errors;
  } table[] = {
      {"x <= 5", {}},
      {"i < 3 && x <= 5", {}},
      {"x > 3", {I + "1:1-1:6|Invalid invariant expression"}},
      {"x != 3", {I + "1:1-1:7|Invalid invariant expression"}},
      {"x", {I + "1:1-1:2|Invalid invariant expression"}},
      {"c", {I + "1:1-1:2|Invalid invariant expression"}},
      {"i++ < 5", {I + "1:1-1:8|Invariant must be side effect free"}},
      // Refused before the split: no rate on a clock.
      {"x' == 2", {I + "1:1-1:3|Can only apply rate to cost variables"}},
      {"x <= 5 && x + y < 2", {I + "1:11-1:16|Invalid operands to binary operator"}},
  };
  // A fresh system per row keeps each invariant's errors and its stored form separate.
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    // The third argument of location is the invariant text; location A has none.
    const std::string xml =
        document(kGlobals, templ("P", "", "", location(0, "A") + location(1, "B", row.invariant)),
                 "", "system P;");
    EXPECT_EQ(loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true), 0);
    EXPECT_EQ(describe(errs.getErrors()), row.errors) << row.invariant;
    // Without a cost variable there is no rate; a refused invariant is kept
    // whole, an accepted one is its own plain part.
    const location_t &b = sys.getTemplates().front().locations.back();
    // kGlobals declares no cost variable, so no rate is ever split out.
    EXPECT_TRUE(b.rate.empty()) << row.invariant;
    ASSERT_FALSE(b.invariant.empty()) << row.invariant;
    // The text round-trips unchanged for accepted and refused invariants alike. In the last row,
    // only "x + y", columns 11 to 15, is refused.
    EXPECT_EQ(b.invariant.toString(), row.invariant) << row.invariant;
  }
}

// Columns count from the start of the instantiation text, so the first argument of "Q = P(" starts
// at column 7. For example, "i++" covers 1:7-1:10.
TEST_F(AutomatonChecks, InstantiationArguments) {
  // Every argument error is reported at the instantiation path, whichever parameter it concerns.
  const std::string at = "/nta/instantiation|";
  const std::string outside = "Range of argument is outside of the range of the formal parameter";
  const struct {
    std::string parameters, instantiation;
    std::vector<std::string> errors;
  } table[] = {
      {"int v", "Q = P(2);", {}},
      {"int v", "Q = P(i);", {at + "1:7-1:8|Incompatible argument"}},
      {"int v", "Q = P(i++);", {at + "1:7-1:10|Argument must be side effect free"}},
      {"int &r", "Q = P(a[2]);", {}},
      {"int &r", "Q = P(a[i]);", {at + "1:7-1:11|Incompatible argument"}},
      {"int &r", "Q = P(5);", {at + "1:7-1:8|Incompatible argument"}},
      {"int &r", "Q = P(bb);", {at + "1:7-1:9|Incompatible argument"}},
      {"const int &r", "Q = P(5);", {}},
      {"const int &r", "Q = P(i);", {}},
      {"const int &r", "Q = P(a[i]);", {at + "1:7-1:11|Incompatible argument"}},
      {"chan &q", "Q = P(c);", {}},
      {"chan &q", "Q = P(u);", {at + "1:7-1:8|Incompatible channel type"}},
      {"urgent chan &q", "Q = P(b);", {}},
      {"const int[0,3] k", "Q = P(3);", {}},
      {"const int[0,3] k", "Q = P(-1);", {at + "1:7-1:9|" + outside}},
      // Both bounds count: a constant above the range is refused.
      {"const int[0,3] k", "Q = P(5);", {at + "1:7-1:8|" + outside}},
      {"clock &z", "Q = P(x);", {}},
      {"int &r", "Q = P(x);", {at + "1:7-1:8|Incompatible argument"}},
      // Several problems: in the order of the parameters.
      {"int v, chan &q, int &r",
       "Q = P(i, u, 5);",
       {at + "1:7-1:8|Incompatible argument", at + "1:10-1:11|Incompatible channel type",
        at + "1:13-1:14|Incompatible argument"}},
  };
  // Fresh system and handler per row; the template only needs one location for its parameters to
  // be checked.
  for (const auto &row : table) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    // The instantiation names Q, which the system line then uses.
    const std::string xml = document(kGlobals, templ("P", row.parameters, "", location(0, "A")),
                                     row.instantiation, "system Q;");
    // Argument errors also leave the return value at 0.
    EXPECT_EQ(loadXmlModelFromMemory(xml.c_str(), &errs, &sys, true), 0);
    EXPECT_EQ(describe(errs.getErrors()), row.errors)
        << row.parameters << " / " << row.instantiation;
  }
}

// Template P comes first, so R is template[2]. Its location C is location[3], and its edge C->A is
// transition[3].
TEST_F(AutomatonChecks, PathsCountTemplatesLocationsAndEdgesFromOne) {
  const std::string first = templ("P", "", "", location(0, "A"));
  const std::string second =
      templ("R", "", "", location(0, "A") + location(1, "B") + location(2, "C", "x > 1"),
            transition(0, 1) + transition(1, 2) + transition(2, 0, {{"guard", "x != 1"}}));
  // The fixture's load keeps the system and handler for errorList.
  load(document(kGlobals, first + second, "", "system P, R;"));
  // The invariant error of R comes before the guard error, so locations are reported before edges.
  EXPECT_EQ(errorList(),
            (std::vector<std::string>{
                "/nta/template[2]/location[3]/label[@kind=\"invariant\"]|1:1-1:6|"
                "Invalid invariant expression",
                "/nta/template[2]/transition[3]/label[@kind=\"guard\"]|1:1-1:7|Invalid guard"}));
}

} // namespace
} // namespace testing
} // namespace ZOLT
