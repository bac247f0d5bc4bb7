// A model function that runs past the evaluation step budget ends the
// command with an error naming the function and line, wherever it runs (an
// update, a guard, a constant initialiser, a simulation step), and the
// server goes on with the same model (or, for a load, the previous one).
// Never a silent "false": a guard that spent the budget must not drop its
// transition. The budget is lowered to 1000 steps here; the model tests run
// an endless loop into the real one.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "model/program.h"
#include "server/protocol_client.h"
#include "server/server_fixture.h"
#include "server/state.h"

namespace {

using servertest::command;
using servertest::kM1;

constexpr int64_t kBudget = 1000;

class EvaluationBudget : public servertest::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    model::Program::setStepBudget(kBudget);
  }
  void TearDown() override {
    model::Program::setStepBudget(model::Program::kStepBudget);
    ServerTest::TearDown();
  }
};

std::string escape(const std::string &text) {
  std::string escaped;
  for (char c : text) {
    if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '&')
      escaped += "&amp;";
    else
      escaped += c;
  }
  return escaped;
}

/// The block of "newXMLSystem2": global declarations `global` (line 1 is
/// their first line), template declarations `local` and a clock x, and one
/// process P that must leave L0 by x = 1, going to L1 under `guard` with
/// `update`; L1 has the invariant `invariant`.
std::string model(const std::string &global, const std::string &local, const std::string &guard,
                  const std::string &update, const std::string &invariant = "") {
  return "<nta><declaration>" + escape(global) +
         "</declaration>\n"
         "<template><name>P</name><declaration>" +
         escape(local) +
         "\nclock x;</declaration>\n"
         "<location id=\"a\"><name>L0</name><label kind=\"invariant\">x &lt;= 1</label>"
         "</location>\n"
         "<location id=\"b\"><name>L1</name><label kind=\"invariant\">" +
         escape(invariant) +
         "</label></location>\n"
         "<init ref=\"a\"/>\n"
         "<transition><source ref=\"a\"/><target ref=\"b\"/>"
         "<label kind=\"guard\">" +
         escape(guard) + "</label><label kind=\"assignment\">" + escape(update) +
         "</label></transition></template>\n"
         "<system>system P;</system></nta>\n.\n";
}

const char *const kSpin = "int r;\nvoid spin() {\n  while (true) { r = 1; }\n}";
const char *const kNever =
    "int r;\nbool never() {\n  int i;\n  for (i = 0; i < 1; i = 0) { }\n  return false;\n}";
// 2^11 - 1 calls without a single loop.
const char *const kChain = "int r;\nvoid f0() { r = 1; }\nvoid f1() { f0(); f0(); }\n"
                           "void f2() { f1(); f1(); }\nvoid f3() { f2(); f2(); }\n"
                           "void f4() { f3(); f3(); }\nvoid f5() { f4(); f4(); }\n"
                           "void f6() { f5(); f5(); }\nvoid f7() { f6(); f6(); }\n"
                           "void f8() { f7(); f7(); }\nvoid f9() { f8(); f8(); }\n"
                           "void f10() { f9(); f9(); }";

std::string refusal(const std::string &function, int line) {
  return "error\nEvaluation of function " + function + " (line " + std::to_string(line) +
         ") exceeded " + std::to_string(kBudget) + " loop iterations and calls\n.\n";
}

/// Loads `block`; whether the model was accepted without a diagnostic.
bool loads(const std::string &block) {
  return command("newXMLSystem2", block).rfind("ok\n.\n1\n", 0) == 0;
}

std::string verdictOf(const std::string &answer) {
  servertest::ListedTrace trace;
  return servertest::parseVerdict(answer, trace);
}

TEST_F(EvaluationBudget, ACheckThatSpendsTheBudgetAnswersAnErrorAndTheServerGoesOn) {
  struct Row {
    const char *what;
    std::string global, local, guard, update, invariant;
    std::string function; // a regular expression, as is the line
    std::string line;
  };
  const std::vector<Row> rows = {
      {"update", kSpin, "", "", "spin()", "", "spin", "3"},
      {"guard", kNever, "", "never()", "", "", "never", "4"},
      {"invariant", kNever, "", "", "r = 1", "never()", "never", "4"},
      {"template function", "int r;",
       "void spin() {\n  r = 0;\n  do { r = 1 - r; } while (true);\n}", "", "spin()", "",
       "P\\.spin", "3"},
      {"calls", kChain, "", "", "f10()", "", "f[0-9]+", "[0-9]+"},
  };
  // Reachability, safety, deadlock and liveness searches each evaluate the
  // edge or the invariant on their own stages.
  const std::vector<std::string> queries = {"E<> P.L1", "A[] not P.L1", "E<> deadlock", "A<> P.L1",
                                            "P.L0 --> P.L1"};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const std::regex refused("error\nEvaluation of function " + r.function + " \\(line " + r.line +
                             "\\) exceeded 1000 loop iterations and calls\n\\.\n");
    ASSERT_TRUE(loads(model(r.global, r.local, r.guard, r.update, r.invariant)));
    const std::string initial = command("getInitialState");
    for (const std::string &query : queries) {
      const std::string answer = command("modelCheck", query + "\n.\n");
      EXPECT_TRUE(std::regex_match(answer, refused)) << query << ":\n" << answer;
    }
    // The same model goes on: the initial state, and a check that needs no
    // successor.
    EXPECT_EQ(command("getInitialState"), initial);
    EXPECT_EQ(verdictOf(command("modelCheck", "E<> P.L0\n.\n")), "T");
  }
}

TEST_F(EvaluationBudget, ASimulationStepThatSpendsTheBudgetAnswersAnError) {
  ASSERT_TRUE(loads(model(kNever, "", "never()", "")));
  const std::string initial = command("getInitialState");
  ASSERT_EQ(initial.rfind("ok\n", 0), 0u);
  const std::string state = initial.substr(3);
  EXPECT_EQ(command("getTransitions", state), refusal("never", 4));
  EXPECT_EQ(command("getInitialState"), initial);
  EXPECT_EQ(command("getTransitions", state), refusal("never", 4));
}

TEST_F(EvaluationBudget, AConstantInitialiserThatSpendsTheBudgetLeavesThePreviousModel) {
  ASSERT_TRUE(loads(std::string(kM1) + ".\n"));
  const ZOLT::TimedAutomataSystem *previous = currentSystem;
  const std::string initial = command("getInitialState");
  EXPECT_EQ(command("newXMLSystem2",
                    model("int f() {\n  while (true) { }\n  return 1;\n}\nconst int N = f();\n"
                          "int a[N];",
                          "", "", "")),
            refusal("f", 2));
  EXPECT_EQ(currentSystem, previous);
  EXPECT_EQ(command("getInitialState"), initial);
  EXPECT_EQ(verdictOf(command("modelCheck", "E<> P.L1 && v == 1\n.\n")), "T");
}

TEST_F(EvaluationBudget, LoopsWithinTheBudgetGiveTheRightAnswer) {
  // 900 turns and a call under the lowered budget; a million turns under
  // the real one.
  auto counting = [](const std::string &turns) {
    return model("const int N = " + turns +
                     ";\nint[0,N] r;\nvoid count() {\n  while (r < N) { r++; }\n}",
                 "", "", "count()");
  };
  ASSERT_TRUE(loads(counting("900")));
  EXPECT_EQ(verdictOf(command("modelCheck", "E<> P.L1 && r == 900\n.\n")), "T");
  model::Program::setStepBudget(model::Program::kStepBudget);
  ASSERT_TRUE(loads(counting("1000000")));
  EXPECT_EQ(verdictOf(command("modelCheck", "E<> P.L1 && r == 1000000\n.\n")), "T");
}

} // namespace
