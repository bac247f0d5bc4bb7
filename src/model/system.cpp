/*
 * Builds the compiled system step by step and runs per-process passes over it. The constructor
 * checks the location count and reserves the location table once. After that, `addLocation`
 * appends records until that count is reached. `addProcess` numbers each process and grows the
 * urgent-synchronisation scratch list to match. The before- and after-update expressions are grown
 * into chains by `chain`. `finalise` and `accept` walk the processes in the order they were added.
 */
#include "model/system.h"

#include "base/exceptions.h"
#include "model/expression.h"
#include "model/increment_meta.h"
#include "model/tables.h"

#include <utility>

namespace model {

namespace {

// Checked before anything is built: a count beyond the limit (or negative,
// which is as good as huge once taken unsigned) never reaches `reserve`.
int32_t checkedLocationCount(int32_t maxLocations) {
  if (static_cast<uint32_t>(maxLocations) > System::kMaxLocations)
    throw RuntimeError("Cannot handle systems with more than 65535 locations");
  return maxLocations;
}

// The first expression added is returned as it is; each later one wraps the old chain on the left,
// so adding a, b, c gives CommaExpression(CommaExpression(a, b), c).
base::Handle<Expression> chain(const base::Handle<Expression> &old,
                               base::Handle<Expression> expression) {
  assert(expression);
  if (!old)
    return expression;
  return base::Handle<Expression>(new CommaExpression(old, std::move(expression)));
}

} // namespace

System::System(int32_t maxLocations) : capacity(checkedLocationCount(maxLocations)) {
  // Reserving once means `emplace_back` in `addLocation` never reallocates, because that method
  // stops at `capacity`; the pointers it returns therefore stay valid.
  locationTable.reserve(static_cast<size_t>(capacity));
}

System::~System() { freeStateBlocks(); }

ControlState *System::addLocation(int32_t processNumber, int32_t index, std::string_view name,
                                  bool committed, bool urgent) {
  if (locationCount() >= capacity)
    return nullptr;
  // The id passed is the count before appending, so each record's position equals its id.
  locationTable.emplace_back(locationCount(), processNumber, index, name, committed, urgent);
  return &locationTable.back();
}

void System::addProcess(base::Handle<Process> process) {
  assert(process);
  process->number = processCount();
  processes.push_back(std::move(process));
  // The scratch list keeps one slot per process, so `hasUrgentSync` can fill it without
  // allocating.
  urgentCandidates.resize(processes.size());
}

void System::addBeforeUpdate(base::Handle<Expression> expression) {
  beforeUpdate = chain(beforeUpdate, std::move(expression));
}

void System::addAfterUpdate(base::Handle<Expression> expression) {
  afterUpdate = chain(afterUpdate, std::move(expression));
}

void System::addProgressMeasure(base::Handle<Expression> guard, base::Handle<Expression> measure) {
  assert(measure);
  progressMeasures.push_back({std::move(guard), std::move(measure)});
}

void System::finalise() {
  for (const base::Handle<Process> &process : processes)
    process->finalise();
}

void System::addDepthMeta() {
  // `find` gives -1 when the name is absent; a repeated call adds neither the variable nor a
  // second increment.
  if (metaTable.find("#depth") >= 0)
    return;
  int32_t index = metaTable.add("#depth", 0, INT32_MAX, 0);
  addAfterUpdate(base::Handle<Expression>(new IncrementMeta(index)));
}

void System::accept(ModelVisitor &visitor) {
  for (const base::Handle<Process> &process : processes)
    process->accept(visitor);
  // The processes are visited first, so `visitSystem` runs after every process has been seen.
  visitor.visitSystem(*this);
}

} // namespace model
