/*
 * Implements the trace kinds: NullTrace answers the empty edge array, MTSTrace reads its deque at
 * its position, and ConcatTrace reads its first part and then its second, keeping `part` on one
 * that still has a step. concatTraces returns one part itself when the other has no step and wraps
 * only when both have steps.
 */
#include "engine/trace.h"

#include <cassert>

namespace engine {

model::ConstEdgeArray NullTrace::current() const { return model::emptyEdgeArray(); }

model::ConstEdgeArray MTSTrace::current() const {
  assert(position < steps.size());
  return steps[position];
}

ConcatTrace::ConcatTrace(Trace *first, Trace *second) : first(first), second(second) {
  assert(first && second);
  rewind();
}

void ConcatTrace::rewind() {
  first->rewind();
  second->rewind();
  part = first;
  settle();
}

void ConcatTrace::next() {
  if (!part)
    return;
  part->next();
  settle();
}

void ConcatTrace::settle() {
  if (part == first && first->atEnd())
    part = second;
  // Tested after the first check, so two empty parts reach the end in a single call.
  if (part == second && second->atEnd())
    part = nullptr;
}

model::ConstEdgeArray ConcatTrace::current() const {
  assert(part);
  return part->current();
}

base::Handle<Trace> concatTraces(Trace *first, Trace *second) {
  assert(first && second);
  if (first->length() == 0)
    return base::Handle<Trace>(second);
  if (second->length() == 0)
    return base::Handle<Trace>(first);
  return base::Handle<Trace>(new ConcatTrace(first, second));
}

} // namespace engine
