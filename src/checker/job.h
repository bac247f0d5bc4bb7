// The job interface through which the model checker talks to whoever asked
// for a check: it reads the query and the start state from the job and hands
// back the verdict and the diagnostic traces.
//
// A check moves the job's status from none to running when it starts and to
// satisfied, not satisfied or maybe when it ends. A check stopped by
// `AbstractJob::error` or by an exception leaves it at running.
#ifndef ZARVIK_CHECKER_JOB_H
#define ZARVIK_CHECKER_JOB_H

#include "base/handle.h"
#include "base/object.h"
#include "engine/trace.h"
#include "frontend/expression.h"
#include "model/global_state.h"
#include "model/tctl_expression.h"
#include "pipeline/statistics.h"

#include <cstdint>

namespace checker {

/// The quantifier of a query. Plain enumeration: a code outside the table is
/// representable, and the driver answers it with Bug.
enum PropertyType : int32_t {
  kAlways = 0,     ///< "A[] p"
  kReachable = 1,  ///< "E<> p"
  kPersistent = 2, ///< "E[] p"
  kInevitable = 3, ///< "A<> p"
  kLeadsTo = 4,    ///< "p --> q"
};

/// Where a job stands.
enum JobStatus : int32_t {
  kNone = 0,
  kRunning = 1,
  kSatisfied = 2,
  kNotSatisfied = 3,
  kMaybe = 4,
};

/// What the driver needs of a job. Reference counted; no data of its own.
class AbstractJob : public base::Object {
public:
  /// Receives the trace to the state found and the trace after it (the loop
  /// of a cycle; empty otherwise). Both are not null.
  virtual void setTraces(base::Handle<engine::Trace> trace,
                         base::Handle<engine::Trace> loopTrace) = 0;
  /// Running at the start of a check, the verdict at its end.
  virtual void setStatus(JobStatus status) = 0;
  /// The quantifier.
  virtual PropertyType getType() = 0;
  /// The whole quantified query as the front end built it: its first
  /// sub-expression is the operand (both operands for leads-to).
  virtual ZOLT::expression_t getExpression() = 0;
  /// The operand compiled by the property builder with the checker's
  /// compiler (leads-to: an OrExpr of premise and conclusion); the check
  /// decides this property and compiles nothing itself. Not null.
  virtual base::Handle<model::TCTLExpression> getProperty() = 0;
  /// A collector that the exploration registers its counters with, or null.
  virtual pipeline::StatisticsCollector *getStatistics() = 0;
  /// Called once per transition the exploration computes, when the options
  /// ask for progress reports.
  virtual void progress() = 0;
  /// Fills `state`, a fresh block of the compiled system, with the state the
  /// check starts from.
  virtual void loadInitialState(model::GlobalState *state) = 0;
  /// Reports a check that cannot be made. It may throw (the server's job
  /// does); when it returns, the check ends with the status left at running.
  virtual void error(const char *message) = 0;
};

} // namespace checker

#endif
