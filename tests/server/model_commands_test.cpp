/*
 * Tests the syntaxCheck command handler on its own streams. A valid model gets an answer listing
 * its processes. A faulty model gets each error and warning listed with its path, and the answer
 * ends in 0. A cut-off or unparsable block throws before anything is written. The server's current
 * system, checker and start state stay null throughout.
 */
#include "server/model_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/exceptions.h"
#include "frontend/system.h"
#include "server/commands.h"
#include "server/state.h"

namespace {

// Template P takes a reference r and a constant k; the instantiation binds them to i and 3.
const char *kModel =
    "<nta><declaration>clock x; int i;</declaration>\n"
    "<template><name>P</name><parameter>int &amp;r, const int k</parameter>\n"
    "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 2</label></location>\n"
    "<init ref=\"a\"/>\n"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">x = 0, r = k</label></transition></template>\n"
    "<instantiation>P1 = P(i, 3);</instantiation><system>system P1;</system></nta>\n";

// Feeds input to the handler as the command's block and returns everything the handler wrote.
std::string syntaxCheck(const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out;
  handleSyntaxCheck(in, out);
  return out.str();
}

TEST(SyntaxCheck, IsInTheCommandTable) {
  // 11 is the length of the name syntaxCheck.
  const CommandEntry *entry = lookupCommand("syntaxCheck", 11);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->id, 1);
  EXPECT_EQ(entry->handler, &handleSyntaxCheck);
}

TEST(SyntaxCheck, AValidModelAnswersItsProcesses) {
  // The answer names process P1, its template P, and each parameter with its argument: r with i,
  // and k with 3.
  EXPECT_EQ(syntaxCheck(std::string(kModel) + ".\n"),
            "ok\n.\n1\n.\n.\nP1\nP\nr\ni.\nk\n3.\n.\n.\n");
  // Nothing of the server's state was touched.
  EXPECT_EQ(currentSystem, nullptr);
  EXPECT_EQ(currentModelChecker, nullptr);
  EXPECT_EQ(currentStartState, nullptr);
}

TEST(SyntaxCheck, ErrorsAndWarningsAreListedAndEndTheAnswer) {
  std::string model = kModel;
  // 9 and 12 are the lengths of the replaced texts; the new guard is invalid and the new
  // assignment has no effect.
  model.replace(model.find("x &gt;= 1"), 9, "x != 1");
  model.replace(model.find("x = 0, r = k"), 12, "i == 1");
  EXPECT_EQ(
      syntaxCheck(model + ".\n"),
      "ok\n"
      "error\n/nta/template[1]/transition[1]/label[@kind=\"guard\"].\n1 1 1 7\nInvalid guard.\n"
      "warning\n/nta/template[1]/transition[1]/label[@kind=\"assignment\"].\n1 1 1 7\n"
      "Expression does not have any effect.\n"
      ".\n0\n");
  EXPECT_EQ(currentSystem, nullptr);
}

TEST(SyntaxCheck, AnEmptyDocumentIsAnError) {
  EXPECT_EQ(syntaxCheck("\n.\n"), "ok\nerror\n.\n-1 -1 -1 -1\nMissing nta element.\n.\n0\n");
}

// Without the closing dot line the block never ends, so the handler throws ProtocolError and
// writes nothing.
TEST(SyntaxCheck, ACutOffBlockIsAProtocolErrorBeforeAnyOutput) {
  std::istringstream in{std::string(kModel)};
  std::ostringstream out;
  try {
    handleSyntaxCheck(in, out);
    ADD_FAILURE() << "no exception";
  } catch (const ProtocolError &e) {
    EXPECT_STREQ(e.what(), "Protocol violation when receiving system");
  }
  EXPECT_EQ(out.str(), "");
}

TEST(SyntaxCheck, ABrokenDocumentRaisesBeforeAnyOutput) {
  std::istringstream in("<nta><unknown/></nta>\n.\n");
  std::ostringstream out;
  EXPECT_THROW(handleSyntaxCheck(in, out), std::runtime_error);
  EXPECT_EQ(out.str(), "");
}

TEST(SyntaxCheck, ProcessesOfParameterlessTemplatesHaveNoParameters) {
  const std::string model =
      "<nta><template><name>Q</name><location id=\"a\"><name>A</name></location>"
      "<init ref=\"a\"/></template><system>system Q;</system></nta>\n.\n";
  EXPECT_EQ(syntaxCheck(model), "ok\n.\n1\n.\n.\nQ\nQ\n.\n.\n");
}

} // namespace
