#include "model/variables.h"

#include "base/exceptions.h"
#include "dbm/dbm.h"
#include "model/process.h"
#include "model/tables.h"

namespace model {

int32_t Variable::evaluate(PublicState &) {
  throw Bug("Variable::evaluate() should never be called.");
}

bool Variable::setValue(PublicState &, int32_t) {
  throw Bug("Variable::setValue() should never be called.");
}

bool Variable::increment(PublicState &state, int32_t delta) {
  // Unsigned addition wraps instead of overflowing; the range test of
  // setValue then refuses the wrapped value as it would any other.
  const auto sum = static_cast<uint32_t>(evaluate(state)) + static_cast<uint32_t>(delta);
  return setValue(state, static_cast<int32_t>(sum));
}

std::string Variable::getName() const { return std::string(); }

bool ClockVariable::setValue(PublicState &state, int32_t value) {
  if (value < 0)
    return false;
  // The model allows the value; only a zone cannot hold it (doubled, its
  // bound would wrap into a wrong zone). Failing the assignment would drop
  // the edge as if it could not fire, and so change the verdict silently.
  if (value > dbm_MAX_CONSTANT)
    throw CheckRefused("Clock %s set to %d, beyond the zone range (at most %d)", getName().c_str(),
                       value, dbm_MAX_CONSTANT);
  state.resetClock(clock, value);
  return true;
}

std::string ClockVariable::getName() const { return ClockInfo::entry(clock).name; }

namespace {
bool inRange(const VariableEntry &entry, int32_t value) {
  return value >= entry.min && value <= entry.max;
}
} // namespace

bool RegularVariable::setValue(PublicState &state, int32_t value) {
  if (!inRange(integerTable.entry(variable), value))
    return false;
  state.getVariables()[variable] = value;
  return true;
}

std::string RegularVariable::getName() const { return integerTable.entry(variable).name; }

bool MetaVariable::setValue(PublicState &state, int32_t value) {
  if (!inRange(metaTable.entry(variable), value))
    return false;
  state.getMetaVariables()[variable] = value;
  return true;
}

std::string MetaVariable::getName() const { return metaTable.entry(variable).name; }

std::string Location::getName() const { return location ? location->name : std::string(); }

bool StaticVariable::setValue(PublicState &, int32_t v) {
  if (v < lower || v > upper)
    return false;
  value = v;
  return true;
}

namespace {

// The variable after `table.add` numbered it, still with its own type.
template <class V> V *added(VariableTable &table, V *variable) {
  table.add(variable);
  return variable;
}

} // namespace

Variable *VariableTable::add(Variable *variable) {
  assert(variable);
  variable->index = size();
  cells.emplace_back(variable);
  return variable;
}

StaticVariable *VariableTable::addStatic(std::string_view name, int32_t lower, int32_t upper) {
  return added(*this, new StaticVariable(name, lower, upper));
}

Location *VariableTable::addLocation(int32_t process, ControlState *location) {
  return added(*this, new Location(process, location));
}

MetaVariable *VariableTable::addMeta(int32_t meta) { return added(*this, new MetaVariable(meta)); }

RegularVariable *VariableTable::addRegular(int32_t integer) {
  return added(*this, new RegularVariable(integer));
}

ClockVariable *VariableTable::addClock(int32_t clock) {
  return added(*this, new ClockVariable(clock));
}

ConstantVariable *VariableTable::addConstant(int32_t value) {
  return added(*this, new ConstantVariable(value));
}

std::set<int32_t> VariableTable::integerIndices(const std::set<int32_t> &cellSet) const {
  std::set<int32_t> result;
  for (int32_t cell : cellSet)
    if (auto *v = dynamic_cast<const RegularVariable *>((*this)[cell]))
      result.insert(v->getVariable());
  return result;
}

std::set<int32_t> VariableTable::clockIndices(const std::set<int32_t> &cellSet) const {
  std::set<int32_t> result;
  for (int32_t cell : cellSet)
    if (auto *v = dynamic_cast<const ClockVariable *>((*this)[cell]))
      result.insert(v->getClock());
  return result;
}

} // namespace model
