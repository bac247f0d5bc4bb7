/*
 * Implements the urgent-channel bit tests for a location's outgoing edges, and the location
 * record's construction, invariant setter and visitor hook.
 */
#include "model/control_state.h"

#include "model/edge.h"
#include "model/tctl_expression.h"

#include <utility>

namespace model {

bool UrgentChannels::any() const {
  // Any nonzero word in either vector is enough; empty vectors, as before sizing, give false.
  for (uint32_t word : receive)
    if (word)
      return true;
  for (uint32_t word : send)
    if (word)
      return true;
  return false;
}

// Word k of one side's receive bits is matched with word k of the other's send bits, and the
// reverse; receive[0] = 0b100 and other.send[0] = 0b110 share bit 2, channel 3, so the answer is
// true.
bool UrgentChannels::complements(const UrgentChannels &other) const {
  assert(receive.size() == other.send.size() && send.size() == other.receive.size());
  for (size_t k = 0; k < receive.size(); ++k)
    if ((receive[k] & other.send[k]) || (send[k] & other.receive[k]))
      return true;
  return false;
}

ControlState::ControlState(int32_t id, int32_t processNumber, int32_t index, std::string_view name,
                           bool committed, bool urgent)
    : processNumber(processNumber), id(id), index(index), committed(committed), urgent(urgent),
      name(name) {}

ControlState::ControlState(const ControlState &other) = default;
ControlState::ControlState(ControlState &&other) noexcept = default;
ControlState::~ControlState() = default;

void ControlState::setInvariant(TCTLExpression *expression, std::string text) {
  invariant = expression;
  invariantText = std::move(text);
}

void ControlState::accept(ModelVisitor &visitor) { visitor.visitLocation(*this); }

} // namespace model
