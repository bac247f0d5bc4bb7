/*
 * Checks that newXMLSystem2 replaces the model only when the new one loads and compiles. A model
 * with errors, or one that fails to compile, leaves the previous system and its initial state in
 * use. A model that does load resets any start state that was set before it.
 */
#include "server/model_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/exceptions.h"
#include "server/protocol_client.h"
#include "server/server_fixture.h"
#include "model/control_state.h"
#include "server/state.h"

namespace {

using servertest::command;
using servertest::kM1;

class NewSystem : public servertest::ServerTest {};

// A model whose compilation fails: one clock more than a zone can hold.
std::string tooManyClocks() {
  return "<nta><declaration>clock x[255];</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><init ref=\"a\"/></template>"
         "<system>system P;</system></nta>\n.\n";
}

TEST_F(NewSystem, AModelThatCannotBeCompiledLeavesThePreviousOneInUse) {
  ASSERT_NE(command("newXMLSystem2", std::string(kM1) + ".\n").find("\n1\nv .\n"),
            std::string::npos);
  const ZOLT::TimedAutomataSystem *previous = currentSystem;
  // Kept to compare with the initial state after the failed load.
  const std::string initial = command("getInitialState");
  EXPECT_EQ(initial, "ok\n0\n.\n0\n1\n0\n.\n.\n0\n.\n");

  std::istringstream in(tooManyClocks());
  std::ostringstream out;
  // Compilation fails after parsing, so the handler throws RuntimeError instead of answering, and
  // no model checker is left set.
  EXPECT_THROW(handleNewXMLSystem2(in, out), RuntimeError);
  EXPECT_EQ(out.str(), "") << "nothing of the answer before the failure";
  EXPECT_EQ(currentSystem, previous);
  EXPECT_EQ(currentModelChecker, nullptr);
  EXPECT_EQ(command("getInitialState"), initial);
}

TEST_F(NewSystem, AModelWithErrorsLeavesThePreviousOneInUse) {
  command("newXMLSystem2", std::string(kM1) + ".\n");
  const ZOLT::TimedAutomataSystem *previous = currentSystem;
  const std::string answer =
      command("newXMLSystem2", "<nta><declaration>int v = ;</declaration></nta>\n.\n");
  // The 0 after the final dot is the failure flag that ends an answer with errors.
  EXPECT_EQ(answer.substr(answer.size() - 4), ".\n0\n") << answer;
  EXPECT_EQ(currentSystem, previous);
  EXPECT_EQ(command("getInitialState"), "ok\n0\n.\n0\n1\n0\n.\n.\n0\n.\n");
}

TEST_F(NewSystem, ANewModelReplacesTheStartState) {
  command("newXMLSystem2", std::string(kM1) + ".\n");
  // Moves the start state to location 1, so the reload below can be seen to reset it to 0.
  EXPECT_EQ(command("startState", "1\n.\n.\n1\n.\n"), "ok\n.\n");
  ASSERT_NE(currentStartState, nullptr);
  EXPECT_EQ(currentStartState->location(0)->index, 1);
  command("newXMLSystem2", std::string(kM1) + ".\n");
  ASSERT_NE(currentStartState, nullptr);
  EXPECT_EQ(currentStartState->location(0)->index, 0);
  EXPECT_EQ(currentStartState->variableValues()[0], 0);
}

} // namespace
