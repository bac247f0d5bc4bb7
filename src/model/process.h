// Processes of the compiled network and their locations.
//
// A `ControlState` is one location, held by value in its system's location
// table and never moved, so pointers to it stay valid while the system
// lives; a state holds one such pointer per process. A `Process` is one
// automaton instance.
#ifndef ZARVIK_MODEL_PROCESS_H
#define ZARVIK_MODEL_PROCESS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace model {

/// One location.
class ControlState {
public:
  ControlState(int32_t id, int32_t processNumber, int32_t index, std::string_view name,
               bool committed, bool urgent)
      : processNumber(processNumber), id(id), index(index), committed(committed), urgent(urgent),
        name(name) {}

  /// Number of the process declaration the location was compiled for.
  int32_t processNumber;
  /// Global id: the record's position in the system's location table. Every
  /// hash, order or encoding of a state's discrete part uses it.
  int32_t id;
  /// Number of the location within its template.
  int32_t index;
  uint8_t committed;
  uint8_t urgent;
  uint8_t loopEntry = 0;
  std::string name;
};

/// One automaton instance.
class Process : public base::Object {
public:
  /// `locationCount` null location slots.
  Process(int32_t locationCount, std::string_view name)
      : locations(static_cast<size_t>(locationCount), nullptr), name(name) {}

  /// The initial location; null until the compiler sets it.
  ControlState *initial = nullptr;
  /// Locations by `index`.
  std::vector<ControlState *> locations;
  /// Position in the system's process list; -1 until added.
  int32_t number = -1;
  std::string name;
};

} // namespace model

#endif
