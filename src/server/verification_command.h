#ifndef ZARVIK_SERVER_VERIFICATION_COMMAND_H
#define ZARVIK_SERVER_VERIFICATION_COMMAND_H

// The verification command: one query decided against the current model,
// answered with the verdict and its diagnostic trace.

#include <cstdint>
#include <iosfwd>

#include "base/handle.h"
#include "checker/job.h"
#include "checker/property_builder.h"
#include "engine/trace.h"
#include "frontend/expression.h"
#include "model/system.h"
#include "model/tctl_expression.h"

/// The server's job: one compiled query, and what the model checker hands
/// back (status and traces). Reference counted.
class Job : public checker::AbstractJob {
public:
  /// Takes a reference to `system` and copies the record's position, index,
  /// type, expression and (a reference to) its property. No traces, status
  /// none.
  Job(base::Handle<model::System> system, const checker::PropertyRecord &record);

  void setTraces(base::Handle<engine::Trace> trace, base::Handle<engine::Trace> loop) override;
  void setStatus(checker::JobStatus value) override { status = value; }
  checker::PropertyType getType() override { return type; }
  ZOLT::expression_t getExpression() override { return expression; }
  base::Handle<model::TCTLExpression> getProperty() override { return property; }
  pipeline::StatisticsCollector *getStatistics() override { return nullptr; }
  void progress() override {}
  /// Fills `state` with the compiled system's initial state: every check
  /// starts there, whatever start state the client set.
  void loadInitialState(model::GlobalState *state) override;
  /// Throws ProtocolError with the message: the check cannot be made, and
  /// the client is told why.
  void error(const char *message) override;

  checker::JobStatus getStatus() const { return status; }
  /// The trace to the state found, and the trace after it; null when the
  /// check gave none.
  base::Handle<engine::Trace> getTrace() const { return trace; }
  base::Handle<engine::Trace> getLoopTrace() const { return loopTrace; }
  int32_t getPosition() const { return position; }
  int32_t getIndex() const { return index; }

private:
  base::Handle<model::System> system;
  int32_t position;
  int32_t index;
  checker::PropertyType type;
  ZOLT::expression_t expression;
  base::Handle<model::TCTLExpression> property;
  base::Handle<engine::Trace> trace;
  base::Handle<engine::Trace> loopTrace;
  checker::JobStatus status = checker::kNone;
};

/// Writes the trace text of a job that holds a trace: the line with the
/// whole trace's length and the loop's length, the first state, each step
/// (number of edges, edge lines, ".", the state after it) and ".". The
/// states come from replaying the trace from `start` with the current model
/// checker, ending in a state that shows the verdict (the property for
/// "E<>" and "E[]", its negation for "A[]" and "A<>", any for leads-to).
/// When the trace cannot be taken from `start` (a start state the client
/// set, or one whose zone is empty), it is replayed from the initial state
/// instead, where the check began. All states in the minimal form.
/// Throws Bug "Internal error" when neither replay ends in a state.
/// Expects: a current model checker; the job holds a trace.
void writeTrace(std::ostream &out, Job &job, const model::GlobalState &start);

/// "modelCheck": reads one query as a text block, decides it and answers
/// "ok", the verdict line ("T" satisfied, "F" not satisfied, "M" maybe),
/// then the trace text, or the line "-1 0 " when there is no trace. The
/// answer is written only once it is complete.
/// Throws (nothing written then): ProtocolError "No system received" (the
/// query's block is read and dropped), "Protocol violation when receiving
/// property" (the block is cut off by end of input or holds a NUL byte),
/// "Empty query" (the text holds no property, only blanks or comments),
/// "Can only handle one property at a time" (it holds more) and the job's
/// errors; InputError with the query text's first diagnostic; Bug
/// "Internal error" for a check that ended without a verdict; and whatever
/// the model checker throws.
void handleModelCheck(std::istream &in, std::ostream &out);

#endif
