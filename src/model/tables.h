// The process-wide tables that name and number the parts of the compiled
// system: clocks, integer variables, meta variables and channels.
//
// A clock's index is its row and column in every zone; a variable's index is
// its position in the integer or meta-variable vector of every state; a
// channel's id is the magnitude of an edge's signed synchronisation value.
// The compiler fills the tables, the loaded system and the `System` add a few
// hidden entries (names beginning with "#") afterwards, and everything else
// reads them by index. They belong to the one active loaded system: when it
// is deactivated they are emptied, and every index handed out before is
// meaningless afterwards.
//
// Records are held by value and never move until their table is cleared, so
// a reference to a record (or to its name) stays valid until then.
//
// Single-threaded. The tables exist from static initialisation to process
// exit; nothing may use them during static initialisation of another file.
#ifndef ZARVIK_MODEL_TABLES_H
#define ZARVIK_MODEL_TABLES_H

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

/// One clock. Position 0 is the reference clock "t(0)".
struct ClockEntry {
  int32_t index; ///< equal to the record's position
  std::string name;
};

/// One integer (or boolean) variable, or one meta variable.
struct VariableEntry {
  int32_t min;     ///< inclusive lower bound of every assignment
  int32_t max;     ///< inclusive upper bound of every assignment
  int32_t initial; ///< value in the initial state
  int32_t index;   ///< equal to the record's position
  std::string name;
};

/// One channel.
struct ChannelEntry {
  int32_t id; ///< position + 1: 0 stands for "no synchronisation"
  uint8_t urgent;
  uint8_t broadcast;
  std::string name;
  int32_t priority;
};

/// The process-wide clock table, with the index of the hidden clock beside it.
class ClockInfo {
public:
  /// Appends {index = size(), name} and returns that index. Does not look
  /// for an existing clock of the same name.
  static int32_t add(std::string_view name);
  /// Empties the table and forgets the hidden clock (index -1 again).
  static void clear();

  static int32_t size() { return static_cast<int32_t>(table.size()); }
  /// Expects 0 <= index < size().
  static const ClockEntry &entry(int32_t index) {
    assert(index >= 0 && index < size());
    return table[static_cast<size_t>(index)];
  }
  static const std::vector<ClockEntry> &entries() { return table; }

  /// Index of the hidden clock "#tau" that measures the elapsed time of a
  /// fastest trace, or -1 when the loaded system has none. The loaded system
  /// sets it when it adds the clock; `clear` resets it to -1.
  static int32_t hiddenClock() { return hidden; }
  /// Expects -1 <= index < size().
  static void setHiddenClock(int32_t index) {
    assert(index >= -1 && index < size());
    hidden = index;
  }

private:
  static std::vector<ClockEntry> table;
  static int32_t hidden;
};

/// A table of variables: the process-wide `integerTable` and `metaTable` are
/// the two instances. A name stands at most once in each table (it may stand
/// once in both).
///
/// A name index is kept beside the records, so adding n variables costs n
/// hash look-ups rather than n² name comparisons (one array declaration may
/// add a record per cell).
class VariableInfo {
public:
  VariableInfo() = default;
  VariableInfo(const VariableInfo &) = delete;
  VariableInfo &operator=(const VariableInfo &) = delete;

  /// Appends {min, max, initial, index = size(), name} and returns the index.
  /// Throws RuntimeError "Duplicate variables added to VariableInfo." when the
  /// name is already in this table; the table is then unchanged.
  int32_t add(std::string_view name, int32_t min, int32_t max, int32_t initial);
  /// Position of the record whose name equals `name` exactly, or -1.
  int32_t find(std::string_view name) const;
  /// Empties this table.
  void clear();
  /// Writes every record's `initial` into element index + 1 of the counted
  /// vector {count, value 0, value 1, ...}; element 0 (the count) is not
  /// touched. Expects vector[0] >= size().
  void setInitialValues(int32_t *vector) const;

  int32_t size() const { return static_cast<int32_t>(table.size()); }
  /// Expects 0 <= index < size().
  const VariableEntry &entry(int32_t index) const {
    assert(index >= 0 && index < size());
    return table[static_cast<size_t>(index)];
  }
  const std::vector<VariableEntry> &entries() const { return table; }

private:
  std::vector<VariableEntry> table;
  std::unordered_map<std::string, int32_t> byName;
};

/// Integer and boolean variables, array cells included.
extern VariableInfo integerTable;
/// Meta variables: carried by every state, never making two states different.
extern VariableInfo metaTable;

/// The process-wide channel table and the count of its urgent channels.
class ChannelInfo {
public:
  /// Appends {id = size() + 1, urgent, broadcast, name, priority}, counts it
  /// in `urgentChannelCount` when urgent, and returns the id. Does not look
  /// for an existing channel of the same name.
  static int32_t add(bool urgent, bool broadcast, std::string_view name, int32_t priority);
  /// Empties the table and sets `urgentChannelCount` to 0.
  static void clear();

  static int32_t size() { return static_cast<int32_t>(table.size()); }
  /// The channel with id `id`. Expects 1 <= id <= size().
  static const ChannelEntry &byId(int32_t id) {
    assert(id >= 1 && id <= size());
    return table[static_cast<size_t>(id - 1)];
  }
  static const std::vector<ChannelEntry> &entries() { return table; }
  /// Number of channels added as urgent since the last clear.
  static int32_t urgentChannelCount() { return urgentCount; }

private:
  static std::vector<ChannelEntry> table;
  static int32_t urgentCount;
};

} // namespace model

#endif
