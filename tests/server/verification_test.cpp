/*
 * Tests how the server writes a witness trace for a model-check job and what a Job holds before
 * and after a check, using the fixture model M1. WriteTrace serves M1 with traces turned on and
 * builds a Job from one query through the model checker's property builder. It gives the job a
 * hand-built trace that takes M1's only edge a chosen number of times, with a NullTrace as the
 * second trace. writeTrace then renders that trace from a start state into a stream. The tests
 * check the exact text, and that a trace which cannot be followed or which ends in no state
 * meeting the query throws Bug before anything is written.
 */
#include "server/verification_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "engine/trace.h"
#include "model/edge_array.h"
#include "model/process.h"
#include "server/server_fixture.h"
#include "server/simulation_commands.h"
#include "server/state.h"

namespace {

using servertest::kM1;
using servertest::load;

class WriteTrace : public servertest::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The trace option is set before the model is served and before ensureModelChecker makes the
    // checker, so that the check in the last test hands back a trace.
    serverOptions.trace = checker::kSomeTrace;
    serve(load(kM1));
    // A fatal failure here ends SetUp, so gtest runs no test body and ensureModelChecker never
    // sees a null system.
    ASSERT_NE(currentSystem, nullptr);
    ensureModelChecker();
  }

  // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
  // void. Only the first parsed property becomes the job.
  base::Handle<Job> jobFor(const char *query) {
    base::Handle<checker::PropertyBuilder> builder = currentModelChecker->newPropertyBuilder();
    builder->parse(query);
    EXPECT_EQ(builder->getProperties().size(), 1u) << query;
    return base::Handle<Job>(
        new Job(currentModelChecker->getSystem(), builder->getProperties().front()));
  }

  /// A trace that takes M1's only edge `steps` times.
  static base::Handle<engine::Trace> edgeTaken(int steps) {
    model::Edge *edge = currentModelChecker->getSystem()->getProcesses()[0]->edges[0].get();
    // A null-terminated edge list with one entry: a step in which only this edge moves. Interning
    // it lets one array serve as every step.
    model::Edge *const array[] = {edge, nullptr};
    const model::ConstEdgeArray step = model::internEdgeArray(model::ConstEdgeArray(array));
    base::Handle<engine::MTSTrace> trace(new engine::MTSTrace);
    for (int k = 0; k < steps; ++k)
      trace->pushFront(step);
    // All steps are the same, so building the trace with pushFront gives the same order. Rewinding
    // puts the trace at its first step before writeTrace reads it.
    trace->rewind();
    return trace;
  }
};

TEST_F(WriteTrace, TraceFromTheStartState) {
  base::Handle<Job> job = jobFor("E<> P.L1\n");
  job->setTraces(edgeTaken(1), base::Handle<engine::Trace>(new engine::NullTrace));
  std::ostringstream out;
  writeTrace(out, *job, *currentStartState);
  EXPECT_EQ(out.str(),
            "1 0\n0\n.\n0\n1\n0\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n1\n-3\n.\n.\n1\n.\n.\n");
}

TEST_F(WriteTrace, ATraceNoStateCanTakeIsAnInternalErrorBeforeAnyOutput) {
  // The edge leaves L0, so it cannot be taken a second time.
  base::Handle<Job> job = jobFor("E<> P.L1\n");
  job->setTraces(edgeTaken(2), base::Handle<engine::Trace>(new engine::NullTrace));
  std::ostringstream out;
  try {
    // Two steps fail at the second, yet the output stays empty: the whole trace is checked before
    // any text is written.
    writeTrace(out, *job, *currentStartState);
    FAIL() << "no error";
  } catch (const Bug &e) {
    EXPECT_STREQ(e.what(), "Internal error");
  }
  EXPECT_EQ(out.str(), "");
}

TEST_F(WriteTrace, NoEndStateMeetingTheQueryIsAnInternalError) {
  // The one step reaches L1 with v = 1, never v = 2.
  base::Handle<Job> job = jobFor("E<> v == 2\n");
  job->setTraces(edgeTaken(1), base::Handle<engine::Trace>(new engine::NullTrace));
  std::ostringstream out;
  EXPECT_THROW(writeTrace(out, *job, *currentStartState), Bug);
  EXPECT_EQ(out.str(), "");
}

TEST_F(WriteTrace, AStartStateTheTraceCannotLeaveFallsBackToTheInitialState) {
  // In L1 the edge cannot be taken: the trace is shown from the initial
  // state, where the check found it.
  std::istringstream text("1\n.\n.\n1\n.\n");
  std::ostringstream ignored;
  // Makes the start state L1 with v = 1. The answer text goes to a stream that is not checked.
  handleStartState(text, ignored);
  base::Handle<Job> job = jobFor("E<> P.L1\n");
  job->setTraces(edgeTaken(1), base::Handle<engine::Trace>(new engine::NullTrace));
  std::ostringstream out;
  writeTrace(out, *job, *currentStartState);
  EXPECT_EQ(out.str(),
            "1 0\n0\n.\n0\n1\n0\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n1\n-3\n.\n.\n1\n.\n.\n");
}

// One session runs load, startState and modelCheck in turn. The check still answers from the
// initial state.
TEST_F(WriteTrace, EveryCheckStartsFromTheInitialState) {
  // From the start state (L1, v = 1) v == 0 is out of reach; from the
  // initial state it holds at once.
  EXPECT_EQ(
      serve(load(kM1) + "startState\n1\n.\n.\n1\n.\nmodelCheck\nE<> v == 0\n.\n"),
      "ok\n.\n1\nv .\nt(0) x .\nP\nP\n.\n.\nok\n.\nok\nT\n0 0\n0\n.\n0\n1\n0\n.\n.\n0\n.\n.\n");
}

// A 300-character identifier makes the diagnostic longer than 255 characters. Only the first
// query's error is expected at the end of the answer.
TEST_F(WriteTrace, QueryErrorsAnswerTheirFirstDiagnosticCutTo255Characters) {
  const std::string name(300, 'a');
  const std::string answer = serve(load(kM1) + "modelCheck\nE<> " + name + " > 1\nE<> w\n.\n");
  const std::string message = std::string("Unknown identifier: " + name).substr(0, 255);
  // The tail kept is the message plus 9 characters: 6 for "error\n" and 3 for "\n.\n".
  EXPECT_EQ(answer.substr(answer.size() - message.size() - 9), "error\n" + message + "\n.\n");
}

TEST_F(WriteTrace, JobKeepsWhatTheCheckerHandsBack) {
  base::Handle<Job> job = jobFor("A[] P.L0\n");
  EXPECT_EQ(job->getType(), checker::kAlways);
  EXPECT_EQ(job->getStatus(), checker::kNone);
  EXPECT_FALSE(job->getTrace());
  EXPECT_EQ(job->getIndex(), 0);
  // A[] P.L0 fails because the one edge leaves L0. The counterexample is one step long and its
  // loop trace is empty.
  currentModelChecker->check(job.get());
  EXPECT_EQ(job->getStatus(), checker::kNotSatisfied);
  ASSERT_TRUE(job->getTrace());
  EXPECT_EQ(job->getTrace()->length(), 1);
  ASSERT_TRUE(job->getLoopTrace());
  EXPECT_EQ(job->getLoopTrace()->length(), 0);
  try {
    // error throws a ProtocolError carrying the text unchanged.
    job->error("Cannot use under-approximation for this.");
    FAIL() << "no error";
  } catch (const ProtocolError &e) {
    EXPECT_STREQ(e.what(), "Cannot use under-approximation for this.");
  }
}

} // namespace
