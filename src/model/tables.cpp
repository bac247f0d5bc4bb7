/*
 * Defines the storage of the process-wide clock, variable and channel tables and their add, find
 * and clear operations.
 */
#include "model/tables.h"

#include "base/exceptions.h"

namespace model {

std::vector<ClockEntry> ClockInfo::table;
// -1 means no hidden clock until `setHiddenClock` is called.
int32_t ClockInfo::hidden = -1;
std::vector<ChannelEntry> ChannelInfo::table;
int32_t ChannelInfo::urgentCount = 0;
VariableInfo integerTable;
VariableInfo metaTable;

int32_t ClockInfo::add(std::string_view name) {
  int32_t index = size();
  table.push_back(ClockEntry{index, std::string(name)});
  return index;
}

void ClockInfo::clear() {
  table.clear();
  hidden = -1;
}

int32_t VariableInfo::add(std::string_view name, int32_t min, int32_t max, int32_t initial) {
  int32_t index = size();
  // Insert into the index first: a name already there leaves both unchanged.
  auto inserted = byName.emplace(std::string(name), index);
  if (!inserted.second)
    throw RuntimeError("Duplicate variables added to VariableInfo.");
  // If storing the record throws, the name is erased again, so `byName` and `table` stay in step.
  try {
    table.push_back(VariableEntry{min, max, initial, index, std::string(name)});
  } catch (...) {
    byName.erase(inserted.first);
    throw;
  }
  return index;
}

int32_t VariableInfo::find(std::string_view name) const {
  // Names are unique within a table, so the indexed record is the first
  // exact match.
  auto it = byName.find(std::string(name));
  // An absent name gives -1, which `System::addDepthMeta` tests for.
  return it == byName.end() ? -1 : it->second;
}

void VariableInfo::clear() {
  table.clear();
  byName.clear();
}

void VariableInfo::setInitialValues(int32_t *vector) const {
  // Element 0 holds the count, so the record with index 0 is written to vector[1], index 1 to
  // vector[2], and so on.
  assert(vector && vector[0] >= size());
  for (const VariableEntry &e : table)
    vector[e.index + 1] = e.initial;
}

int32_t ChannelInfo::add(bool urgent, bool broadcast, std::string_view name, int32_t priority) {
  // Ids start at 1, so the first channel gets id 1 and 0 stays free for "no synchronisation".
  int32_t id = size() + 1;
  table.push_back(ChannelEntry{id, static_cast<uint8_t>(urgent), static_cast<uint8_t>(broadcast),
                               std::string(name), priority});
  // `hasUrgentSync` returns false at once while this count is zero.
  if (urgent)
    urgentCount++;
  return id;
}

void ChannelInfo::clear() {
  table.clear();
  urgentCount = 0;
}

} // namespace model
