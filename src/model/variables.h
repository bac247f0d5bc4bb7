// The cells of a compiled system: every scalar that byte code can name
// (clock, integer, meta variable, constant, channel id, location, function
// parameter or local) is one cell of the system's `VariableTable`, and the
// cell's `Variable` decides what reading and writing it means.
//
// Variables refer to the global tables (model/tables.h) by index: they are
// meaningful only while the tables hold the system they were built for.
// Range tests are inclusive at both ends and use the table bounds at the
// time of the write. Variables do not change once built, except the value of
// a `StaticVariable`.
#ifndef ZARVIK_MODEL_VARIABLES_H
#define ZARVIK_MODEL_VARIABLES_H

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/handle.h"
#include "model/expression.h"

namespace model {

class ControlState;

/// A cell. The base versions of `evaluate` and `setValue` are internal
/// errors (compiled code never reaches them).
class Variable : public Expression {
public:
  /// The cell number in the `VariableTable`; 0 until the table assigns it.
  int32_t index = 0;

  /// Variables are leaves: no visitor operation is called.
  void accept(ExpressionVisitor &) override {}
  /// Throws Bug "Variable::evaluate() should never be called.".
  int32_t evaluate(PublicState &state) override;
  /// Writes the cell; false when the value is outside the cell's range, which
  /// leaves the cell unchanged. The base throws Bug
  /// "Variable::setValue() should never be called.".
  virtual bool setValue(PublicState &state, int32_t value);
  /// setValue(state, evaluate(state) + delta); the sum wraps in 32 bits.
  bool increment(PublicState &state, int32_t delta);
  /// The name used in messages; empty for the base.
  virtual std::string getName() const;
  /// True when `evaluate` does not depend on the state, so a read of the cell
  /// may be replaced by its value.
  virtual bool isConstant() const { return false; }
};

using VariableHandle = base::Handle<Variable>;

/// A compile-time constant; not writable.
class ConstantVariable final : public Variable {
public:
  explicit ConstantVariable(int32_t value) : value(value) {}
  int32_t evaluate(PublicState &) override { return value; }
  bool isConstant() const override { return true; }
  int32_t getValue() const { return value; }

private:
  int32_t value;
};

/// A clock: reading gives its index in ClockInfo (the state is not read);
/// writing resets the clock.
class ClockVariable final : public Variable {
public:
  /// Expects 0 <= clock < ClockInfo::size() while the variable is used.
  explicit ClockVariable(int32_t clock) : clock(clock) {}
  int32_t evaluate(PublicState &) override { return clock; }
  /// v < 0: false, nothing changes. v > dbm_MAX_CONSTANT (the model allows
  /// it, no zone holds it): throws CheckRefused "Clock NAME set to V, beyond
  /// the zone range (at most 1073741822)", nothing changes. Otherwise
  /// resetClock(clock, v), true.
  bool setValue(PublicState &state, int32_t value) override;
  std::string getName() const override;
  bool isConstant() const override { return true; }
  int32_t getClock() const { return clock; }

private:
  int32_t clock;
};

/// An integer variable of the state (index in `integerTable`).
class RegularVariable final : public Variable {
public:
  explicit RegularVariable(int32_t variable) : variable(variable) {}
  int32_t evaluate(PublicState &state) override { return state.getVariables()[variable]; }
  /// Outside [min, max] of the table entry: false; else stores the value.
  bool setValue(PublicState &state, int32_t value) override;
  std::string getName() const override;
  int32_t getVariable() const { return variable; }

private:
  int32_t variable;
};

/// A meta variable of the state (index in `metaTable`).
class MetaVariable final : public Variable {
public:
  explicit MetaVariable(int32_t variable) : variable(variable) {}
  int32_t evaluate(PublicState &state) override { return state.getMetaVariables()[variable]; }
  /// Outside [min, max] of the table entry: false; else stores the value.
  bool setValue(PublicState &state, int32_t value) override;
  std::string getName() const override;
  int32_t getVariable() const { return variable; }

private:
  int32_t variable;
};

/// A location test: 1 when process `process` is at `location`, else 0. Not
/// writable.
class Location final : public Variable {
public:
  /// `location` belongs to the system's location table and outlives the cell.
  Location(int32_t process, ControlState *location) : process(process), location(location) {}
  int32_t evaluate(PublicState &state) override {
    return state.getLocation(process) == location ? 1 : 0;
  }
  std::string getName() const override;
  int32_t getProcess() const { return process; }
  ControlState *getLocation() const { return location; }

private:
  int32_t process;
  ControlState *location;
};

/// A cell outside the state (loop variables, function parameters and
/// locals, call temporaries) with its own bounds and value. The value starts
/// at 0; compiled code assigns it before reading it.
class StaticVariable final : public Variable {
public:
  StaticVariable(std::string_view name, int32_t lower, int32_t upper)
      : name(name), lower(lower), upper(upper) {}
  int32_t evaluate(PublicState &) override { return value; }
  /// Outside [lower, upper]: false; else value = v.
  bool setValue(PublicState &, int32_t v) override;
  std::string getName() const override { return name; }
  int32_t getLower() const { return lower; }
  int32_t getUpper() const { return upper; }
  int32_t getValue() const { return value; }

private:
  std::string name;
  int32_t lower;
  int32_t upper;
  int32_t value = 0;
};

/// The cells of one compiled system, by number. Holds a counted reference to
/// every cell; the compiler makes it and the compiled program keeps it.
class VariableTable : public base::Object {
public:
  /// Sets the variable's `index` to size(), keeps a reference and returns it.
  /// Expects a variable that is in no table yet.
  Variable *add(Variable *variable);

  StaticVariable *addStatic(std::string_view name, int32_t lower, int32_t upper);
  Location *addLocation(int32_t process, ControlState *location);
  MetaVariable *addMeta(int32_t meta);
  RegularVariable *addRegular(int32_t integer);
  ClockVariable *addClock(int32_t clock);
  ConstantVariable *addConstant(int32_t value);

  int32_t size() const { return static_cast<int32_t>(cells.size()); }
  /// Expects 0 <= cell < size().
  Variable *operator[](int32_t cell) const {
    assert(cell >= 0 && cell < size());
    return cells[static_cast<size_t>(cell)].get();
  }

  /// The integerTable index of every cell of the set that is a
  /// RegularVariable; other cells are skipped. Expects valid cell numbers.
  std::set<int32_t> integerIndices(const std::set<int32_t> &cellSet) const;
  /// The clock index of every cell of the set that is a ClockVariable.
  std::set<int32_t> clockIndices(const std::set<int32_t> &cellSet) const;

private:
  std::vector<VariableHandle> cells;
};

using VariableTableHandle = base::Handle<VariableTable>;

} // namespace model

#endif
