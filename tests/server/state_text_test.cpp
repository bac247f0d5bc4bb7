/*
 * Tests reading and writing state texts for the one-clock model M1. A refused text must be
 * answered with an error and read to its end, so the next command stays in step. Written texts
 * must read back unchanged in both zone formats, and bounds outside the zone range come back in a
 * sound form. The skip without a model must follow the same line structure. The fixture loads M1
 * through the server and rebuilds the model checker, and rewrite reads a text into a state and
 * prints it back.
 */
#include "server/state_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "server/protocol_text.h"
#include "server/server_fixture.h"
#include "server/state.h"

namespace {

using servertest::kM1;
using servertest::load;

class StateText : public servertest::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    serve(load(kM1));
    // The end of the input dropped the model checker; the model stays.
    ASSERT_NE(currentSystem, nullptr);
    // readState works on currentModelChecker, which the served input left null and this call
    // rebuilds.
    ensureModelChecker();
  }

  /// Reads `text` as a state of M1 and writes it back in the given form.
  std::string rewrite(const std::string &text, ZoneFormat format) {
    std::istringstream in(text);
    model::GlobalState *state = readState(in, *currentModelChecker);
    std::ostringstream out;
    printForProtocol(out, *state, format);
    // readState hands back a state the caller must release, once it has been printed.
    state->release();
    return out.str();
  }
};

// M1's initial answer, which every refused text must be followed by: the
// command after the text is read in step.
const char *const kInitial = "ok\n0\n.\n0\n1\n0\n.\n.\n0\n.\n";

TEST_F(StateText, RefusedTextsAreReadToTheirEnd) {
  // 99 digits is one past the 98-character lines shown below to be read, so this is refused as a
  // bad integer.
  const std::string overlong(99, '0');
  const struct {
    const char *name;
    std::string text;
    const char *message;
  } cases[] = {
      {"negative location", "-1\n.\n.\n0\n.\n", "Bad control state"},
      {"location index = location count", "2\n.\n.\n0\n.\n",
       "State inconsistent with current system"},
      {"extra location line", "0\n0\n.\n.\n0\n.\n", "No terminating . after control state"},
      {"missing location line", ".\n.\n0\n.\n", "Bad integer value"},
      {"negative i", "0\n.\n-1\n0\n0\n.\n.\n0\n.\n", "Bad constraint"},
      {"negative j", "0\n.\n0\n-1\n0\n.\n.\n0\n.\n", "Bad constraint"},
      {"i = clock count", "0\n.\n2\n0\n0\n.\n.\n0\n.\n", "State inconsistent with current system"},
      {"j = clock count", "0\n.\n0\n2\n0\n.\n.\n0\n.\n", "State inconsistent with current system"},
      {"short group", "0\n.\n0\n.\n.\n0\n.\n", "Bad integer value"},
      {"group without its dot", "0\n.\n0\n1\n0\nx\n.\n0\n.\n", "No terminating . after constraint"},
      {"group without its dot, then another group", "0\n.\n0\n1\n0\n0\n1\n0\n-3\n.\n.\n0\n.\n",
       "No terminating . after constraint"},
      {"extra value", "0\n.\n.\n0\n0\n.\n", "No terminating . after integer assignment"},
      {"missing value", "0\n.\n.\n.\n", "Bad integer value"},
      {"no number", "abc\n.\n.\n0\n.\n", "Bad integer value"},
      {"bound beyond 32 bits", "0\n.\n0\n1\n4294967296\n.\n.\n0\n.\n", "Bad integer value"},
      {"value beyond 32 bits", "0\n.\n.\n-2147483649\n.\n", "Bad integer value"},
      {"overlong location line", overlong + "\n.\n.\n0\n.\n", "Bad integer value"},
      {"overlong i line", "0\n.\n" + overlong + "\n1\n0\n.\n.\n0\n.\n", "Bad integer value"},
      {"overlong value line", "0\n.\n.\n" + overlong + "\n.\n", "Bad integer value"},
  };
  for (const auto &c : cases) {
    // Both commands that read a state are checked. getInitialState after the text must answer in
    // full, which proves the refused text was read exactly to its end.
    for (const char *command : {"getTransitions\n", "startState\n"}) {
      EXPECT_EQ(serve(command + c.text + "getInitialState\n"),
                std::string("error\n") + c.message + "\n.\n" + kInitial)
          << c.name << " after " << command;
      // A refused state text is not fatal, so the loop still ends with status 0.
      EXPECT_EQ(status, 0);
    }
  }
}

TEST_F(StateText, LinesOfNinetyEightCharactersAreRead) {
  // 97 blanks and then "7" make 98 characters, which is read as the value 7.
  const std::string value = std::string(97, ' ') + "7";
  EXPECT_EQ(rewrite("0\n.\n.\n" + value + "\n.\n", kMinimalConstraints),
            "0\n.\n0\n1\n0\n.\n.\n7\n.\n");
}

TEST_F(StateText, TextCutOffByEndOfInput) {
  // End of input inside the location lines is answered like any refused text, and the exit status
  // stays 0.
  EXPECT_EQ(serve("getTransitions\n0\n"), "error\nNo terminating . after control state\n.\n");
  EXPECT_EQ(status, 0);
}

TEST_F(StateText, WrittenTextsReadBackUnchanged) {
  const char *const minimal[] = {
      "0\n.\n0\n1\n0\n.\n.\n0\n.\n",                      // x >= 0
      "0\n.\n0\n1\n-3\n.\n.\n0\n.\n",                     // x > 2
      "1\n.\n0\n1\n-3\n.\n.\n1\n.\n",                     // L1, v = 1
      "0\n.\n0\n1\n-2\n.\n1\n0\n7\n.\n.\n-5\n.\n",        // 1 <= x < 3, v = -5
      "1\n.\n0\n1\n0\n.\n1\n0\n0\n.\n.\n2147483647\n.\n", // x = 0
  };
  // The minimal form reads back unchanged. The full form reads back as itself and converts back to
  // the same minimal text, so both forms carry the same zone.
  for (const char *text : minimal) {
    EXPECT_EQ(rewrite(text, kMinimalConstraints), text);
    const std::string full = rewrite(text, kEveryConstraint);
    EXPECT_EQ(rewrite(full, kEveryConstraint), full) << text;
    EXPECT_EQ(rewrite(full, kMinimalConstraints), text);
  }
  // The full form holds the diagonal and every finite entry.
  EXPECT_EQ(rewrite(minimal[3], kEveryConstraint),
            "0\n.\n0\n0\n0\n.\n0\n1\n-2\n.\n1\n0\n7\n.\n1\n1\n0\n.\n.\n-5\n.\n");
}

TEST_F(StateText, BoundsOutsideTheZoneRangeAreMadeSound) {
  const struct {
    const char *name;
    const char *text;
    const char *minimal;
  } cases[] = {
      // 2147483646 would be a raw bound above "no bound": it is none.
      {"bound above no bound", "0\n.\n1\n0\n2147483646\n.\n.\n0\n.\n",
       "0\n.\n0\n1\n0\n.\n.\n0\n.\n"},
      {"no bound itself", "0\n.\n1\n0\n2147483647\n.\n.\n0\n.\n", "0\n.\n0\n1\n0\n.\n.\n0\n.\n"},
      // Clocks are never negative: x >= -10 stays x >= 0.
      {"negative lower bound", "0\n.\n0\n1\n20\n.\n.\n0\n.\n", "0\n.\n0\n1\n0\n.\n.\n0\n.\n"},
      {"loose diagonal", "0\n.\n1\n1\n40\n.\n.\n0\n.\n", "0\n.\n0\n1\n0\n.\n.\n0\n.\n"},
      // The most negative bounds close without overflow: an empty zone.
      {"most negative upper bound", "0\n.\n1\n0\n-2147483648\n.\n.\n0\n.\n",
       "0\n.\n0\n0\n1\n.\n.\n0\n.\n"},
      {"contradiction", "0\n.\n1\n0\n2\n.\n0\n1\n-5\n.\n.\n0\n.\n", "0\n.\n0\n0\n1\n.\n.\n0\n.\n"},
      {"unsatisfiable diagonal", "0\n.\n1\n1\n-1\n.\n.\n0\n.\n", "0\n.\n0\n0\n1\n.\n.\n0\n.\n"},
  };
  // Each text is read and printed minimally; the expectation is the normalised zone, not the text
  // as given.
  for (const auto &c : cases)
    EXPECT_EQ(rewrite(c.text, kMinimalConstraints), c.minimal) << c.name;
}

TEST_F(StateText, EmptyZoneHasNoTransitionsAndNoDeadlock) {
  // The zone read here is empty. The answer is "ok" and a closing dot, listing neither transitions
  // nor a deadlocked part.
  EXPECT_EQ(serve("getTransitions\n0\n.\n1\n0\n2\n.\n0\n1\n-5\n.\n.\n0\n.\n"), "ok\n.\n");
}

TEST_F(StateText, ZoneFormatOutsideItsRangeIsABug) {
  std::istringstream in("0\n.\n.\n0\n.\n");
  model::GlobalState *state = readState(in, *currentModelChecker);
  std::ostringstream out;
  // zoneFormat is checked when printing; 2 is out of range. The state still needs releasing after
  // the throw, which EXPECT_THROW catches.
  zoneFormat = 2;
  EXPECT_THROW(printState(out, *state), Bug);
  zoneFormat = 0;
  // Format 0 prints the full form, with the diagonal entries.
  printState(out, *state);
  EXPECT_EQ(out.str(), "0\n.\n0\n0\n0\n.\n0\n1\n0\n.\n1\n1\n0\n.\n.\n0\n.\n");
  state->release();
}

TEST_F(StateText, SkippingWithoutAModelFollowsTheStructure) {
  // Skipping goes by position, not value. The first group's bound line is itself a dot, and a
  // value line reads "quit", yet the skip stops exactly at the final dot.
  const std::string text = "0\n0\n.\n0\n1\n.\n.\n1\n0\n0\n.\n.\n3\nquit\n.\n";
  std::istringstream in(text + "version\n");
  skipStateText(in);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "version");
}

} // namespace
