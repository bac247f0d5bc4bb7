#ifndef ZARVIK_CHECKER_ZARVIK_SYSTEM_H
#define ZARVIK_CHECKER_ZARVIK_SYSTEM_H

// The loaded system: one parsed model together with its compiled form.
//
// Compiling fills process-wide state: the clock, integer, meta-variable and
// channel tables (model/tables.h) and the clock-difference-diagram package.
// So exactly one `ZarvikSystem` is active at a time, the one whose
// compilation that state holds. Every operation makes its system the active
// one first, recompiling it when another system was compiled meanwhile;
// activating one deactivates the previous one (its tables are cleared and
// its compiled system must not be used while it is inactive).
//
// Before the compiled network is finished, the hidden entries that the
// trace options need are added; their names begin with "#", so no model can
// declare them and no protocol text carries them:
//   "#tau"        clock, with fastest traces: never reset, it measures the
//                 time since the initial state; its index is the clock
//                 table's hidden-clock index;
//   "#depth"      meta variable, with shortest traces: counts the steps;
//   "#passed mode" meta variable [0, 1], with the passed-mode option.
//
// Limits: a zone holds at most 255 clocks, the reference clock and "#tau"
// included; a model beyond that raises RuntimeError "Cannot handle systems
// with more than 255 clocks". Compile errors (that one, the network's
// location limit, the compiler's own) leave the system inactive, with
// empty tables and no active system, and reach the caller unchanged.
//
// Single-threaded.

#include "base/handle.h"
#include "base/object.h"
#include "compiler/compiler.h"
#include "dbm/dbm.h"
#include "frontend/system.h"
#include "model/global_state.h"
#include "model/system.h"

#include <cstdint>

namespace checker {

class PropertyBuilder;

/// The hidden entries a compilation adds (see above); none by default.
struct HiddenEntries {
  /// The clock "#tau" of fastest traces.
  bool tau = false;
  /// The meta variable "#depth" of shortest traces.
  bool depth = false;
  /// The meta variable "#passed mode".
  bool passedMode = false;
};

class ZarvikSystem : public base::Object {
public:
  /// The most clock-table entries a system may have, the reference clock and
  /// the hidden clock included: they are the zone's dimension, which the
  /// zone operations bound by DBM_MAX_DIM.
  static constexpr int32_t kMaxZoneDimension = static_cast<int32_t>(DBM_MAX_DIM);

  /// Stores the arguments and compiles at once (see `compile`).
  /// `parsedSystem` is borrowed, type-checked and must outlive this object.
  explicit ZarvikSystem(ZOLT::TimedAutomataSystem *parsedSystem,
                        HiddenEntries hidden = HiddenEntries());
  /// Deactivates this system when it is the active one (an inactive one
  /// leaves the active system's tables alone), then drops the compiled
  /// system and the compiler.
  ~ZarvikSystem() override;
  ZarvikSystem(const ZarvikSystem &) = delete;
  ZarvikSystem &operator=(const ZarvikSystem &) = delete;

  /// Makes this the active system. Nothing happens when it already is;
  /// otherwise the active system is deactivated and this one compiled anew
  /// with a new `Compiler`: the hidden entries are added, the non-zero
  /// clock reset answer is taken, the network is finalised and the
  /// clock-difference-diagram package is set up over every clock. When
  /// compiling throws, this system is deactivated before the exception
  /// leaves.
  void compile();

  /// When `system` is the active one: frees the clock-difference-diagram
  /// package, clears the hidden-clock index, the channel, clock, integer
  /// and meta-variable tables and the cost function of state comparison;
  /// afterwards no system is active. Otherwise (null included) nothing.
  static void deactivate(ZarvikSystem *system);
  /// The active system, or null.
  static ZarvikSystem *getActive() { return active; }

  /// The compiled network (after `compile`).
  base::Handle<model::System> getSystem();
  /// The compiler of the active compilation (after `compile`); queries are
  /// compiled with it against the finished layout.
  base::Handle<compiler::Compiler> getCompiler();
  /// A new state holding the initial state: every process at its initial
  /// location, every clock 0, variables at their initial values; not
  /// delayed, invariants not applied. Give it back with `releaseState`.
  model::GlobalState *getInitialState();
  /// A new state block of the compiled system whose contents the caller
  /// fills. Give it back with `releaseState`.
  model::GlobalState *newGlobalState();
  /// Gives back a state handed out by this system. It goes to the free list
  /// of the compiled system it belongs to, so it is never recompiled for.
  void releaseState(model::GlobalState *state);
  /// A new property builder over this system's compiler (defined with the
  /// builder, property_builder.cpp).
  base::Handle<PropertyBuilder> newPropertyBuilder();

  /// Whether some update may assign a clock a value above 0 (set by
  /// `compile`).
  bool hasNonZeroClockReset();
  ZOLT::TimedAutomataSystem *getParsedSystem() const { return parsedSystem; }
  const HiddenEntries &getHiddenEntries() const { return hidden; }

private:
  void compileAnew();

  ZOLT::TimedAutomataSystem *parsedSystem;
  HiddenEntries hidden;
  bool nonZeroClockReset = false;
  base::Handle<compiler::Compiler> compiler;
  base::Handle<model::System> system;

  static ZarvikSystem *active;
};

} // namespace checker

#endif
