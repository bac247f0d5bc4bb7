// The server under exhaustion, at the limits of the run-time model, under
// malformed input and over long sessions. The memory budget of the fuzz
// support (fuzz_support.h) stands in for a process memory limit: an
// operator new beyond it fails as it would under `ulimit -v`, in every
// build, sanitizers included.

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_server.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/hostile_fixture.h"
#include "server/server.h"

namespace {

using namespace fuzz::hostile;

// `clocks` clocks and `processes` instances of one template of `locations`
// locations.
std::string sizedModel(int clocks, int locations, int processes) {
  std::string text = "<nta><declaration>";
  for (int k = 0; k < clocks; ++k)
    text += "clock c" + std::to_string(k) + ";\n";
  text += "</declaration>\n<template><name>P</name>\n";
  for (int k = 0; k < locations; ++k)
    text += "<location id=\"id" + std::to_string(k) + "\"/>";
  text += "\n<init ref=\"id0\"/></template>\n<instantiation>";
  std::string names;
  for (int k = 0; k < processes; ++k) {
    text += "Q" + std::to_string(k) + " = P();\n";
    names += (k == 0 ? "Q" : ", Q") + std::to_string(k);
  }
  return text + "</instantiation>\n<system>system " + names + ";</system></nta>\n";
}

class MemoryLimits : public HostileSessions, public ::testing::WithParamInterface<int> {};

// The limit is met at different points of loading, compiling and exploring.
TEST_P(MemoryLimits, AnExplorationBeyondTheLimitIsAnsweredAndTheServerGoesOn) {
  const std::string small = load(counterModel(3)) + check("E<> P.n == 3");
  const std::string alone = serve(small);
  fuzz::resetServer();
  const std::size_t before = fuzz::heldBytes();

  const std::string answers = serve(load(counterModel(2000000)) + check("E<> false") + small,
                                    std::size_t(GetParam()) << 20);
  EXPECT_EQ(status, 0);
  const std::size_t oom = answers.find(kOutOfMemory);
  ASSERT_NE(oom, std::string::npos) << answers.substr(0, 400);
  EXPECT_NE(answers.find("for more information.\n.\n", oom), std::string::npos);
  // The small model after it answers as on a fresh server.
  EXPECT_EQ(answers.substr(answers.size() - alone.size()), alone);
  fuzz::resetServer();
  // What the failed check held is given back (the interned edge arrays of
  // the models stay, by design, and are small).
  EXPECT_LT(fuzz::heldBytes(), before + (std::size_t(1) << 20));
}

INSTANTIATE_TEST_SUITE_P(Megabytes, MemoryLimits, ::testing::Values(2, 3, 4, 6, 9, 13, 24));

// Input that outgrows the memory limit while it is read: the command is
// answered with the out-of-memory error and the rest of its text is read and
// dropped, so that none of its lines is taken for a command (each text below
// is made of lines that are commands themselves) and the server reads on in
// step with the client.
// The texts are made when a test runs: as parameter values, copied each
// time the test framework registers them, they would cost every run of this
// executable seconds before any test starts.
struct ReadingCase {
  const char *name;
  std::string (*input)();
};

class ReadingUnderExhaustion : public HostileSessions,
                               public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(ReadingUnderExhaustion, TheTextIsDroppedAndTheServerStaysInStep) {
  const std::string before = load(counterModel(2));
  const std::string after = "getInitialState\n";
  const std::string loaded = serve(before);
  const std::string initial = serve(before + after).substr(loaded.size());
  fuzz::resetServer();
  std::ostringstream outOfMemory;
  answerException(std::make_exception_ptr(std::bad_alloc()), outOfMemory);
  const std::string answers = serve(before + GetParam().input() + after, std::size_t(4) << 20);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answers, loaded + outOfMemory.str() + initial);
}

// 16 MB of lines "version", then the text's end.
std::string versionLines() {
  std::string lines;
  for (int k = 0; k < (1 << 21); ++k)
    lines += "version\n";
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadingUnderExhaustion,
    ::testing::Values(
        ReadingCase{"ModelText", [] { return "newXMLSystem2\n" + versionLines() + ".\n"; }},
        ReadingCase{"QueryText", [] { return "modelCheck\n" + versionLines() + ".\n"; }},
        ReadingCase{"StateTextLine",
                    [] {
                      return "getTransitions\n" + std::string(16u << 20, '0') +
                             "\n.\n.\nversion\n.\n";
                    }},
        ReadingCase{
            "OptionLine",
            [] { return "setOptions\ntrace " + std::string(16u << 20, '0') + "\nversion\n.\n"; }},
        ReadingCase{"CommandLine", [] { return std::string(16u << 20, 'v') + "\n"; }}),
    [](const ::testing::TestParamInfo<ReadingCase> &info) { return info.param.name; });

TEST_F(HostileSessions, AModelWhoseCompilationExceedsTheMemoryLimitIsAnswered) {
  const std::string huge = "<nta><declaration>int a[20000000];</declaration>\n"
                           "<template><name>P</name><location id=\"id0\"/>"
                           "<init ref=\"id0\"/></template>\n"
                           "<system>system P;</system></nta>\n";
  const std::string small = load(counterModel(2)) + "getInitialState\n";
  const std::string alone = serve(small);
  fuzz::resetServer();
  const std::string answers = serve(load(huge) + small, std::size_t(48) << 20);
  EXPECT_EQ(status, 0);
  EXPECT_NE(answers.find(kOutOfMemory), std::string::npos) << answers.substr(0, 400);
  EXPECT_EQ(answers.substr(answers.size() - alone.size()), alone);
}

// Expressions 200,000 levels deep that the grammar builds without nesting
// (chains of a left-associative operator) in a function body, a guard and
// queries: compiled, evaluated, negated and destroyed without recursing per
// level, whether answered or refused.
TEST_F(HostileSessions, ExpressionsTwoHundredThousandLevelsDeepAreAnswered) {
  constexpr int kLevels = 200000;
  auto chain = [](const std::string &term, const std::string &op) {
    std::string text = term;
    text.reserve((term.size() + op.size()) * kLevels);
    for (int k = 1; k < kLevels; ++k)
      text += op + term;
    return text;
  };
  const std::string sum = chain("i", " + ");
  const std::string model =
      "<nta><declaration>int i;\nint f() { return " + sum +
      "; }</declaration>\n"
      "<template><name>P</name><location id=\"id0\"><name>A</name></location>"
      "<location id=\"id1\"><name>B</name></location><init ref=\"id0\"/>\n"
      "<transition><source ref=\"id0\"/><target ref=\"id1\"/>"
      "<label kind=\"guard\">f() == 0 &amp;&amp; " +
      sum + " &gt;= 0</label></transition></template>\n<system>system P;</system></nta>\n";
  const std::string answers =
      serve(load(model) + check("E<> P.B") + check("E<> " + chain("P.B", " || ")) +
            check("A[] " + chain("i == 0", " && ")) + check("E<> " + sum + " > 0") + "version\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(answers.find(".\n1\n"), std::string::npos) << answers.substr(0, 300);
  // Three satisfied, one not; then the server still answers.
  std::size_t satisfied = 0;
  for (std::size_t at = answers.find("ok\nT\n"); at != std::string::npos;
       at = answers.find("ok\nT\n", at + 1))
    ++satisfied;
  EXPECT_EQ(satisfied, 3u) << answers.substr(0, 600);
  EXPECT_NE(answers.find("ok\nF\n"), std::string::npos) << answers.substr(0, 600);
  EXPECT_NE(answers.find("ZARVIK version"), std::string::npos);
}

struct LimitCase {
  const char *name;
  int clocks, locations, processes;
  bool fastest;
  const char *refusal; // null: the model is adopted
};

class ModelLimits : public HostileSessions, public ::testing::WithParamInterface<LimitCase> {};

// 255 clocks in a zone, the reference clock and the hidden clock of the
// fastest trace included; 65535 locations in a system.
TEST_P(ModelLimits, AreRefusedAtTheEdgeAndJustInsideWork) {
  const LimitCase &c = GetParam();
  std::string input = c.fastest ? "setOptions\ntrace 3\n.\n" : "";
  input += load(sizedModel(c.clocks, c.locations, c.processes)) + "getInitialState\n";
  const std::string answers = serve(input);
  if (c.refusal == nullptr) {
    EXPECT_EQ(status, 0);
    EXPECT_NE(answers.find(".\n1\n"), std::string::npos) << answers.substr(0, 300);
    EXPECT_EQ(answers.find("error"), std::string::npos) << answers.substr(answers.find("error"));
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(answers.substr(answers.size() - std::string(c.refusal).size()), c.refusal);
  }
}

const char kClockRefusal[] =
    "error\nCAUGHT EXCEPTION: Cannot handle systems with more than 255 clocks\n.\n";
const char kLocationRefusal[] =
    "error\nCAUGHT EXCEPTION: Cannot handle systems with more than 65535 locations\n.\n";

INSTANTIATE_TEST_SUITE_P(
    Edges, ModelLimits,
    ::testing::Values(LimitCase{"Clocks254", 254, 1, 1, false, nullptr},
                      LimitCase{"Clocks255", 255, 1, 1, false, kClockRefusal},
                      LimitCase{"Clocks253Fastest", 253, 1, 1, true, nullptr},
                      LimitCase{"Clocks254Fastest", 254, 1, 1, true, kClockRefusal},
                      LimitCase{"Locations65535", 1, 255, 257, false, nullptr},
                      LimitCase{"Locations65536", 1, 256, 256, false, kLocationRefusal}),
    [](const ::testing::TestParamInfo<LimitCase> &info) { return info.param.name; });

// Malformed input that must get a clear answer and leave what the server
// holds untouched: the model loaded before still answers afterwards.
struct MalformedCase {
  const char *name;
  std::string input;
  std::string answer; // the answer to `input` alone
};

class MalformedInput : public HostileSessions,
                       public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedInput, GetsAClearAnswerAndNothingIsLost) {
  const MalformedCase &c = GetParam();
  const std::string before = load(counterModel(2));
  const std::string after = "getInitialState\n";
  const std::string loaded = serve(before);
  const std::string initial = serve(before + after).substr(loaded.size());
  fuzz::resetServer();
  const std::string answers = serve(before + c.input + after);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(answers, loaded + c.answer + initial);
}

std::string withNul(const std::string &a, const std::string &b) { return a + '\0' + b; }

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedInput,
    ::testing::Values(
        MalformedCase{"MegabyteCommandLine", std::string(1u << 20, 'v') + "\n",
                      "error\n" + std::string(18, 'v') + ": Unknown command\n.\n"},
        MalformedCase{"NulInCommandLine", withNul("version", "x\n"),
                      "error\nversion: Unknown command\n.\n"},
        MalformedCase{"InvalidUtf8CommandLine", "\xff\xfe\xc3\n",
                      "error\n\xff\xfe\xc3: Unknown command\n.\n"},
        MalformedCase{"MegabyteOptionLine",
                      "setOptions\ntrace " + std::string(1u << 20, '1') + "\ntrace 1\n.\n",
                      "error\nSyntax error\n.\n"},
        MalformedCase{"MegabyteStateLine",
                      "getTransitions\n" + std::string(1u << 20, '0') + "\n.\n.\n0\n.\n",
                      "error\nBad integer value\n.\n"},
        MalformedCase{"NulInQuery", withNul("modelCheck\nE<> n == 2", "n == 0\n.\n"),
                      "error\nProtocol violation when receiving property\n.\n"},
        MalformedCase{"InvalidUtf8InQuery", "modelCheck\nE<> \xff\xfe == 1\n.\n",
                      "error\nUnknown symbol\n.\n"}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return info.param.name; });

} // namespace
