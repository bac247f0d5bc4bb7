// The checked entry points: reading, then checking only when reading found
// no error, and what a checked model carries afterwards.

#include "typechecker/xml_fixture.h"
#include "typechecker/handmade_fixture.h"

#include "frontend/systembuilder.h"
#include "frontend/xmlreader.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace ZOLT {
namespace testing {
namespace {

using CheckedLoading = XmlModel;

// N is a constant used both as an array size and in the constant valuation, and a has a braced
// initialiser that the checker rewrites.
const char *kGlobals = "clock x; int i; chan c; const int N = 2; int a[N] = {1, 2};";

// P1 = P(1, i) binds the const parameter id to 1 and the reference r to the global i. The function
// g writes i, so i must appear among g's changes.
std::string wellTypedModel() {
  return document(
      std::string(kGlobals) + "\nint g() { i = 1; return i; }",
      templ("P", "const int id, int &r", "clock y;",
            location(0, "A", "x <= 5 && i < 3") + location(1, "B"),
            transition(
                0, 1,
                {{"guard", "x > 3"}, {"synchronisation", "c!"}, {"assignment", "x = 0, r = id"}}) +
                transition(1, 0, {{"synchronisation", "c?"}, {"assignment", "g()"}})),
      "P1 = P(1, i);", "system P1;");
}

// The model carries a clock guard, a synchronisation, an assignment to a reference parameter and a
// call on an edge, and none of them may raise a diagnostic.
TEST_F(CheckedLoading, AWellTypedModelIsTypedAndAnnotated) {
  ASSERT_EQ(load(wellTypedModel()), 0);
  // googletest evaluates a streamed message only when the expectation fails, so errorList()[0] is
  // indexed only when at least one error exists.
  EXPECT_TRUE(errors.getErrors().empty()) << errorList()[0];
  EXPECT_TRUE(errors.getWarnings().empty());
  template_t &p = firstTemplate();
  const edge_t &first = p.edges.front();
  // The guard x > 3 is typed GUARD. The comma assignment "x = 0, r = id" has an INT base.
  EXPECT_EQ(first.guard.getType(), type_t::GUARD);
  EXPECT_EQ(first.assignment.getType().getBase(), type_t::INT);
  const location_t &a = p.locations.front();
  EXPECT_EQ(a.invariant.getType(), type_t::INVARIANT);
  EXPECT_EQ(a.invariant.toString(), "x <= 5 && i < 3");
  EXPECT_TRUE(a.rate.empty());
  // g assigns i, so i is recorded in g's changes.
  EXPECT_TRUE(globalFunction("g").changes.count(global("i")) == 1);
  // The constant valuation maps N to its evaluated value, 2.
  EXPECT_EQ(system.getConstantValuation().at(global("N")).toString(), "2");
  // The braced initialiser is rewritten and typed with the declared type.
  EXPECT_EQ(globalVariable("a").initialiser.getType(), global("a").getType());
  // The checker is gone and no longer installed in the handler.
  EXPECT_EQ(errors.getCurrentPath(), nullptr);
}

// Input that is empty or only whitespace is refused the same way.
TEST_F(CheckedLoading, AnEmptyDocumentIsAnErrorNotAModel) {
  for (const char *text : {"", " \n\t\n"}) {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    EXPECT_EQ(loadXmlModelFromMemory(text, &errs, &sys, true), -1);
    // The single error has no path and -1 for every part of its position.
    EXPECT_EQ(describe(errs.getErrors()),
              std::vector<std::string>{"|-1:-1--1:-1|Missing nta element"});
    // Nothing is added to the system when the document has no nta element.
    EXPECT_TRUE(sys.getTemplates().empty());
    EXPECT_TRUE(sys.getProcesses().empty());
  }
}

TEST_F(CheckedLoading, ASyntaxErrorStopsChecking) {
  // The ill-typed guard of the second edge is never reported, and nothing
  // is typed by the checker.
  const std::string xml = document(
      std::string(kGlobals) + "\nint v = 1 + 2;",
      templ("P", "", "", location(0, "A"),
            transition(0, 0, {{"guard", "x >"}}) + transition(0, 0, {{"guard", "x != 1"}})),
      "", "system P;");
  // A syntax error still returns 0; only the handler shows the failure.
  EXPECT_EQ(load(xml), 0);
  // The syntax error is reported at the last token read, ">".
  EXPECT_EQ(errorList(), std::vector<std::string>{"/nta/template[1]/transition[1]/label[1]|1:3-1:4|"
                                                  "syntax error, unexpected $end"});
  // The builder leaves operators untyped; only the checker would type them.
  EXPECT_TRUE(globalVariable("v").initialiser.getType() == type_t::UNKNOWN);
  // The second edge's guard stays UNKNOWN, which shows the checker did not run after the reading
  // error.
  EXPECT_TRUE(firstTemplate().edges.back().guard.getType() == type_t::UNKNOWN);
}

// An edge with no source makes the reader throw a runtime_error, and load lets it through.
TEST_F(CheckedLoading, ABrokenDocumentRaisesAndIsNotChecked) {
  const std::string xml =
      "<nta><declaration>int v = 1 + 2;</declaration><template><name>P</name>"
      "<location id=\"id0\"/><init ref=\"id0\"/><transition><target ref=\"id0\"/>"
      "</transition></template><system>system P;</system></nta>";
  try {
    load(xml);
    // Reached only if load returned instead of throwing.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "Missing source element");
  }
  // The exception is not recorded as an error, and v stays untyped because the checker never ran.
  EXPECT_TRUE(errors.getErrors().empty());
  EXPECT_TRUE(globalVariable("v").initialiser.getType() == type_t::UNKNOWN);
}

// A checked load returns 0 even when checking fails, so callers must look at the handler.
TEST_F(CheckedLoading, CheckingErrorsStillReturnZero) {
  const std::string xml =
      document(kGlobals, templ("P", "", "", location(0, "A", "x > 1")), "", "system P;");
  EXPECT_EQ(load(xml), 0);
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>{"Invalid invariant expression"});
}

// body leaves the edge's braces open; each block appends one label and closes the process.
TEST_F(CheckedLoading, TextModels) {
  const std::string body = "clock x; int i;\nprocess P() { state A; init A; trans A -> A { ";
  {
    // Warnings alone: accepted.
    TimedAutomataSystem sys;
    ErrorHandler errs;
    // The text entry point returns a bool: true when there are no errors, even with warnings.
    EXPECT_TRUE(loadTextModelFromMemory((body + "assign i == 1; }; }\nsystem P;").c_str(), &errs,
                                        &sys, true));
    EXPECT_TRUE(errs.getErrors().empty()) << describe(errs.getErrors())[0];
    EXPECT_EQ(messagesOf(errs.getWarnings()),
              std::vector<std::string>{"Expression does not have any effect"});
  }
  {
    TimedAutomataSystem sys;
    ErrorHandler errs;
    EXPECT_FALSE(loadTextModelFromMemory((body + "guard x != 1; }; }\nsystem P;").c_str(), &errs,
                                         &sys, true));
    EXPECT_EQ(messagesOf(errs.getErrors()), std::vector<std::string>{"Invalid guard"});
  }
  {
    // A handler that already holds an error stops the check of a model.
    TimedAutomataSystem sys;
    ErrorHandler errs;
    // This error is recorded before loading begins.
    errs.handleError("%s", "earlier");
    EXPECT_FALSE(loadTextModelFromMemory((body + "guard x != 1; }; }\nsystem P;").c_str(), &errs,
                                         &sys, true));
    // Only "earlier" remains; the guard is never checked, so "Invalid guard" is absent.
    EXPECT_EQ(messagesOf(errs.getErrors()), std::vector<std::string>{"earlier"});
  }
  {
    // The same model from an open file.
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string text = body + "guard x != 1; }; }\nsystem P;";
    std::fputs(text.c_str(), file);
    // Rewinding is needed so the reader starts at the text just written instead of at the end of
    // the file.
    std::rewind(file);
    TimedAutomataSystem sys;
    ErrorHandler errs;
    EXPECT_FALSE(loadTextModelFromFile(file, &errs, &sys, true));
    // The file is closed only after loading, since the reader reads from it.
    std::fclose(file);
    EXPECT_EQ(messagesOf(errs.getErrors()), std::vector<std::string>{"Invalid guard"});
  }
}

TEST_F(CheckedLoading, XmlModelsFromFiles) {
  const std::string name = ::testing::TempDir() + "checked_loading_model.xml";
  {
    // The inner scope closes the stream, so the file is complete on disk before it is loaded.
    std::ofstream out(name);
    out << document(kGlobals, templ("P", "", "", location(0, "A", "x > 1")), "", "system P;");
  }
  EXPECT_EQ(loadXmlModelFromFile(name.c_str(), &errors, &system, true), 0);
  EXPECT_EQ(messagesOf(errors.getErrors()),
            std::vector<std::string>{"Invalid invariant expression"});
  std::remove(name.c_str());
  TimedAutomataSystem other;
  ErrorHandler otherErrors;
  // A missing file returns -1 without recording any error in the handler.
  EXPECT_EQ(loadXmlModelFromFile((name + ".missing").c_str(), &otherErrors, &other, true), -1);
  EXPECT_TRUE(otherErrors.getErrors().empty());
}

TEST_F(CheckedLoading, ExpressionsAreCheckedOverTheSystem) {
  ASSERT_EQ(load(wellTypedModel()), 0);
  ErrorHandler exprErrors;
  // The expression is checked against the loaded system's declarations. x + x adds two clocks, and
  // the error has an empty path.
  expression_t e = parseCheckedExpression("x + x", &exprErrors, &system, true);
  EXPECT_EQ(describe(exprErrors.getErrors()),
            std::vector<std::string>{"|1:1-1:6|Invalid operands to binary operator"});
  ErrorHandler fine;
  e = parseCheckedExpression("a[1] + N", &fine, &system, true);
  EXPECT_TRUE(fine.getErrors().empty());
  // a[1] + N resolves both global names and is typed INT.
  EXPECT_EQ(e.getType(), type_t::INT);
}

TEST_F(CheckedLoading, WithoutAHandlerEveryCheckRunsAndNothingIsRecorded) {
  const std::string xml = document(
      std::string(kGlobals) + "\nint[3,1] bad; void f() { if (x > 1) { c; } }",
      templ("P", "", "", location(0, "A", "x > 1"), transition(0, 0, {{"guard", "x != 1"}})), "",
      "system P;");
  SystemBuilder builder(system);
  builder.setErrorHandler(&errors);
  // Reading alone records no error for the reversed range, the statement c; or the guard x != 1;
  // all of these belong to the checker.
  ASSERT_EQ(readXmlFromMemory(xml.c_str(), &builder, &errors, true), 0);
  ASSERT_FALSE(errors.hasErrors());
  // With a null handler, checking still runs and types expressions, but reports nowhere.
  TypeChecker checker(&system, nullptr);
  system.accept(checker);
  EXPECT_FALSE(errors.hasErrors());
  // The checks ran all the same: the guard was typed.
  EXPECT_EQ(firstTemplate().edges.front().guard.getType(), type_t::CONSTRAINT);
}

// Rates cannot be written in a model text: a hand-made template whose
// location has the invariant x <= 5 && c' == 2 && y <= 3.
class HandmadeRates : public HandmadeSystem {};

TEST_F(HandmadeRates, TheRateMovesOutOfTheInvariant) {
  // The template is built directly, with an empty frame and a new parameter frame.
  template_t &t = system.addTemplate("T", frame_t(), frame_t::createFrame());
  expression_t invariant =
      binary(AND, binary(AND, binary(LE, id("x"), num(5)), binary(EQ, rate("c"), num(2))),
             binary(LE, id("y"), num(3)));
  location_t &l = system.addLocation(t, "L", invariant);
  // A location whose invariant is only a rate.
  location_t &alone = system.addLocation(t, "M", binary(EQ, rate("c"), num(4)));
  {
    // The checker is destroyed before the assertions, so its path is no longer installed in the
    // handler.
    TypeChecker checker(&system, &errors);
    system.accept(checker);
  }
  EXPECT_TRUE(errors.getErrors().empty()) << messages()[0];
  // The rate conjunct is removed, and the remaining conjuncts keep their order.
  EXPECT_EQ(l.invariant.toString(), "x <= 5 && y <= 3");
  EXPECT_EQ(l.rate.toString(), "2");
  // An invariant made only of a rate becomes empty once the rate is moved out.
  EXPECT_TRUE(alone.invariant.empty());
  EXPECT_EQ(alone.rate.toString(), "4");
}

} // namespace
} // namespace testing
} // namespace ZOLT
