#include "server/verification_command.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "base/exceptions.h"
#include "checker/model_checker.h"
#include "checker/trace_replay.h"
#include "model/region.h"
#include "server/protocol.h"
#include "server/protocol_text.h"
#include "server/state.h"

Job::Job(base::Handle<model::System> system, const checker::PropertyRecord &record)
    : system(std::move(system)), position(record.position), index(record.index), type(record.type),
      expression(record.expression), property(record.property) {}

void Job::setTraces(base::Handle<engine::Trace> first, base::Handle<engine::Trace> loop) {
  trace = std::move(first);
  loopTrace = std::move(loop);
}

void Job::loadInitialState(model::GlobalState *state) {
  model::GlobalState *initial = system->makeInitialState();
  state->copyFrom(*initial);
  initial->release();
  // A reused block keeps the bookkeeping words of its last state; the check
  // starts from a state reached by no step.
  state->traceIndex = -1;
  state->storeFlag = 0;
}

void Job::error(const char *message) { throw ProtocolError("%s", message); }

namespace {

// The replay of `trace` from `start`, ending in a state that meets
// `expression` (any state without one); null when there is none.
base::Handle<checker::Path> replay(const model::GlobalState &start, engine::Trace &trace,
                                   model::TCTLExpression *expression) {
  return currentModelChecker->replayTrace(&start, &trace, expression);
}

} // namespace

void writeTrace(std::ostream &out, Job &job, const model::GlobalState &start) {
  base::Handle<engine::Trace> first = job.getTrace();
  base::Handle<engine::Trace> loop = job.getLoopTrace();
  base::Handle<engine::Trace> whole = loop ? engine::concatTraces(first.get(), loop.get()) : first;

  // The check searched for the negation of a universal property, so the
  // counter-example ends where the negation holds.
  base::Handle<model::TCTLExpression> select;
  switch (job.getType()) {
  case checker::kAlways:
  case checker::kInevitable:
    select = job.getProperty()->negate();
    break;
  case checker::kReachable:
  case checker::kPersistent:
    select = job.getProperty();
    break;
  default:
    break;
  }

  // A start state whose zone is empty (the client's constraints contradict
  // each other) holds no valuation: no step can be taken from it, although
  // the successor stages, which only ever see non-empty zones, would not
  // notice.
  base::Handle<checker::Path> end;
  if (!start.zone->isEmpty())
    end = replay(start, *whole, select.get());
  if (!end) {
    // A start state the client set from which the trace cannot be taken:
    // the trace is shown from where the check found it.
    model::GlobalState *initial = currentModelChecker->getInitialState();
    try {
      end = replay(*initial, *whole, select.get());
    } catch (...) {
      currentModelChecker->releaseState(initial);
      throw;
    }
    currentModelChecker->releaseState(initial);
    if (!end)
      throw Bug("Internal error");
  }

  out << whole->length() << ' ' << (loop ? loop->length() : 0) << '\n';
  const checker::Path *node = checker::Path::linkForward(end.get());
  printForProtocol(out, *node->getState(), kMinimalConstraints);
  for (node = node->getForward(); node != nullptr; node = node->getForward()) {
    const model::ConstEdgeArray edges = node->getEdges();
    out << edges.size() << '\n';
    for (const model::Edge *edge : edges)
      printForProtocol(out, *edge);
    out << ".\n";
    printForProtocol(out, *node->getState(), kMinimalConstraints);
  }
  out << ".\n";
}

void handleModelCheck(std::istream &in, std::ostream &out) {
  try {
    ensureModelChecker();
  } catch (...) {
    // Read and drop the query, so that none of its lines (not even "quit")
    // is taken for a command.
    skipBlock(in);
    throw;
  }
  std::string text;
  // A NUL byte is no query text; the parser would read only what comes
  // before it and check a different query than the one sent.
  if (!readBlock(in, text) || text.find('\0') != std::string::npos)
    throw ProtocolError("Protocol violation when receiving property");

  base::Handle<checker::PropertyBuilder> builder = currentModelChecker->newPropertyBuilder();
  builder->parse(text.c_str());
  if (builder->hasErrors())
    throw InputError(builder->getErrors().getErrors().front().message.c_str());
  // A text of blanks or comments alone holds no property; telling the
  // client it sent more than one would send it looking in the wrong place.
  if (builder->getProperties().empty())
    throw ProtocolError("Empty query");
  if (builder->getProperties().size() != 1)
    throw ProtocolError("Can only handle one property at a time");

  base::Handle<Job> job(
      new Job(currentModelChecker->getSystem(), builder->getProperties().front()));
  currentModelChecker->check(job.get());

  AnswerText answer;
  answer << "ok\n";
  switch (job->getStatus()) {
  case checker::kSatisfied:
    answer << "T\n";
    break;
  case checker::kNotSatisfied:
    answer << "F\n";
    break;
  case checker::kMaybe:
    answer << "M\n";
    break;
  default:
    throw Bug("Internal error");
  }
  if (job->getTrace())
    writeTrace(answer, *job, *currentStartState);
  else
    answer << "-1 0 \n";
  answer.sendTo(out);
}
