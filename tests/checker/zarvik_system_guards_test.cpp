// Clock guards of a loaded model against the zone operations they stand
// for: every guard form the model language writes (bounds on either side,
// differences, equality, strict and weak, bounds from variables,
// conjunctions and quantifiers) is compiled once through the loaded system and applied
// to random zones. The property form must cut the zone exactly as its atoms
// constrained one by one do, and the plain form must answer, atom by atom,
// whether the zone meets the atom. Location invariants cut zones the same
// way.

#include "checker/zarvik_system.h"
#include "dbm/dbm.h"
#include "frontend/errorhandler.h"
#include "model/edge.h"
#include "model/global_state.h"
#include "model/process.h"
#include "model/program.h"
#include "model/region.h"
#include "model/tables.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace checker {
namespace {

using base::Handle;
using model::GlobalState;

// x_i - x_j < c (strict) or <= c over clock numbers (0 is the reference).
struct Atom {
  // Clock numbers i and j run 0 to 3; strict picks < over <=.
  uint32_t i, j;
  int32_t c;
  bool strict;
};

struct GuardCase {
  std::string text;
  // An empty list means the guard places no clock constraint on the zone.
  std::vector<Atom> atoms; // the guard is their conjunction
};

// Clocks x, y, z are 1, 2, 3; n = 2 and m = 3 are integer variables.
std::vector<GuardCase> guardCases() {
  // Slot 0 is the reference clock, so names[a] is the name of clock a.
  const char *names[] = {"", "x", "y", "z"};
  std::vector<GuardCase> cases;
  auto bound = [](int32_t c) { return std::to_string(c); };
  for (uint32_t a = 1; a <= 3; ++a) {
    const std::string s = names[a];
    for (int32_t c : {0, 1, 3, 6}) {
      const std::string k = bound(c);
      // A bound on one clock is a difference with the reference: "x < 3" is x - 0 < 3, giving {1,
      // 0, 3, true}.
      cases.push_back({s + " < " + k, {{a, 0, c, true}}});
      cases.push_back({s + " <= " + k, {{a, 0, c, false}}});
      // Equality is two weak atoms, an upper bound and a negated lower bound.
      cases.push_back({s + " == " + k, {{a, 0, c, false}, {0, a, -c, false}}});
      // A lower bound becomes 0 - x_a <= -c: "x >= 3" gives {0, 1, -3, false}.
      cases.push_back({s + " >= " + k, {{0, a, -c, false}}});
      cases.push_back({s + " > " + k, {{0, a, -c, true}}});
      cases.push_back({k + " < " + s, {{0, a, -c, true}}});
      cases.push_back({k + " >= " + s, {{a, 0, c, false}}});
    }
  }
  for (uint32_t a = 1; a <= 3; ++a) {
    for (uint32_t b = 1; b <= 3; ++b) {
      if (a == b)
        continue;
      const std::string d = std::string(names[a]) + " - " + names[b];
      for (int32_t c : {-2, 0, 2}) {
        // Negative constants are bracketed, as in "x - y < (-2)".
        const std::string k = c < 0 ? "(" + bound(c) + ")" : bound(c);
        cases.push_back({d + " < " + k, {{a, b, c, true}}});
        cases.push_back({d + " <= " + k, {{a, b, c, false}}});
        // d >= c swaps the clocks and negates c: "x - y >= 2" gives {2, 1, -2, false}.
        cases.push_back({d + " >= " + k, {{b, a, -c, false}}});
        cases.push_back({d + " > " + k, {{b, a, -c, true}}});
        cases.push_back({d + " == " + k, {{a, b, c, false}, {b, a, -c, false}}});
      }
    }
  }
  cases.push_back({"x < y", {{1, 2, 0, true}}});
  cases.push_back({"x >= z", {{3, 1, 0, false}}});
  // Constants move across: x - 2 < 3 is x < 5.
  cases.push_back({"x - 2 < 3", {{1, 0, 5, true}}});
  // x + 1 <= y is x - y <= -1.
  cases.push_back({"x + 1 <= y", {{1, 2, -1, false}}});
  cases.push_back({"x < y + 2", {{1, 2, 2, true}}});
  // x - y + 1 >= 2 is y - x <= -1.
  cases.push_back({"x - y + 1 >= 2", {{2, 1, -1, false}}});
  // 3 + z > y - 1 is y - z < 4.
  cases.push_back({"3 + z > y - 1", {{2, 3, 4, true}}});
  // n + 1 with n = 2 is 3.
  cases.push_back({"x <= n + 1", {{1, 0, 3, false}}});
  cases.push_back({"x - y >= m - 1", {{2, 1, -2, false}}});
  // n * m - 4 is 2 * 3 - 4 = 2, so y > 2 is 0 - y < -2.
  cases.push_back({"y > n * m - 4", {{0, 2, -2, true}}});
  cases.push_back({"x > 1 && y <= 4", {{0, 1, -1, true}, {2, 0, 4, false}}});
  // n == 2 is true and adds no atom.
  cases.push_back({"n == 2 && z >= 2 && x - z < 1", {{0, 3, -2, false}, {1, 3, 1, true}}});
  cases.push_back(
      {"x >= 2 && x <= 2 && y - x > 1", {{0, 1, -2, false}, {1, 0, 2, false}, {1, 2, -1, true}}});
  // Integer conditions choose among clock conditions (n is 2).
  cases.push_back({"n == 2 || x > 3", {}});
  // n == 1 is false, so only x > 3 remains.
  cases.push_back({"n == 1 || x > 3", {{0, 1, -3, true}}});
  cases.push_back({"n != 2 || (x > 3 && y <= 4)", {{0, 1, -3, true}, {2, 0, 4, false}}});
  // The quantifier unfolds into one atom per value of i; all three are listed so the per-atom test
  // checks each of them.
  cases.push_back(
      {"forall (i : int[1,3]) x > i", {{0, 1, -1, true}, {0, 1, -2, true}, {0, 1, -3, true}}});
  return cases;
}

std::string modelText(const std::vector<GuardCase> &cases) {
  // One self-loop per case in order, so edge k carries case k's guard, which the edge-count
  // assertion relies on.
  std::string text = "clock x, y, z;\nint n = 2;\nint[0,5] m = 3;\n"
                     "process P() {\n  state s; init s;\n  trans ";
  for (size_t k = 0; k < cases.size(); ++k)
    text += (k == 0 ? "" : ",\n        ") + std::string("s -> s { guard ") + cases[k].text + "; }";
  return text + ";\n}\nsystem P;\n";
}

// A random zone over `dim` clocks with constants between -7 and 7; never
// empty.
std::vector<int32_t> randomZone(std::mt19937 &random, uint32_t dim) {
  // Clock picks include the reference clock 0; count gives zero to four random constraints.
  std::uniform_int_distribution<int> clock(0, int(dim) - 1), constant(-7, 7), coin(0, 1),
      count(0, 4);
  for (;;) {
    // dbm_init gives the zone with no constraints, which is never empty.
    std::vector<int32_t> zone(size_t(dim) * dim);
    dbm_init(zone.data(), dim);
    const int n = count(random);
    bool empty = false;
    for (int k = 0; k < n && !empty; ++k) {
      const uint32_t i = uint32_t(clock(random)), j = uint32_t(clock(random));
      // Pairs on the diagonal are skipped.
      if (i == j)
        continue;
      // A return of 0 means the constraint emptied the zone; then the whole zone is drawn again,
      // so only non-empty zones leave the loop.
      empty =
          dbm_constrain_one(zone.data(), dim, i, j, dbm_bound(constant(random), coin(random))) == 0;
    }
    if (!empty)
      return zone;
  }
}

/// Whether the zone meets x_i - x_j (< or <=) c; `into` gets the cut zone.
bool cut(std::vector<int32_t> &into, uint32_t dim, const Atom &a) {
  // The flag passed to dbm_bound is 0 for strict and 1 for weak, the same form as dbm_bound(3, 1)
  // for x <= 3.
  return dbm_constrain_one(into.data(), dim, a.i, a.j, dbm_bound(a.c, a.strict ? 0 : 1)) != 0;
}

/// No loaded system active and empty process-wide tables.
void startFromEmptyTables() {
  // Clearing these process-wide tables lets this model's clocks and integers be numbered afresh,
  // so x, y, z are 1, 2, 3 as the atoms assume.
  ZarvikSystem::deactivate(ZarvikSystem::getActive());
  model::ChannelInfo::clear();
  model::ClockInfo::clear();
  model::integerTable.clear();
  model::metaTable.clear();
}

TEST(LoadedGuards, PropertyAndPlainFormsCutZonesAsTheirAtoms) {
  const std::vector<GuardCase> cases = guardCases();
  const std::string text = modelText(cases);
  startFromEmptyTables();
  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
  ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
  for (const ZOLT::diagnostic_t &d : errors.getErrors())
    ADD_FAILURE() << d.message << " at line " << d.position.first_line << "\n" << text;
  ASSERT_FALSE(errors.hasErrors());
  // The optimiser setting is global; it is saved here and restored after both passes.
  const bool optimiser = model::Program::optimiserEnabled();
  for (bool optimise : {true, false}) {
    SCOPED_TRACE(optimise ? "optimiser on" : "optimiser off");
    model::Program::setOptimiserEnabled(optimise);
    // A fresh system per pass compiles the guards under the current optimiser setting.
    Handle<ZarvikSystem> loaded(new ZarvikSystem(&system));
    Handle<model::System> network = loaded->getSystem();
    const model::Process &p = *network->getProcesses()[0];
    ASSERT_EQ(p.edges.size(), cases.size());
    GlobalState *state = loaded->getInitialState();
    const uint32_t dim = state->zone->getDim();
    // Four clocks: the reference plus x, y and z.
    ASSERT_EQ(dim, 4u);
    // A fixed seed makes every round repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
      const std::vector<int32_t> zone = randomZone(random, dim);
      for (size_t k = 0; k < cases.size(); ++k) {
        const GuardCase &g = cases[k];
        std::vector<int32_t> expected = zone;
        bool meets = true, meetsEach = true;
        for (const Atom &a : g.atoms) {
          // meetsEach tries every atom on its own copy of the zone, while expected takes the atoms
          // one after another; "x >= 2 && x <= 2 && y - x > 1" can pass every atom alone yet empty
          // the zone when they are combined.
          std::vector<int32_t> alone = zone;
          meetsEach = meetsEach && cut(alone, dim, a);
          meets = meets && cut(expected, dim, a);
        }
        // applyGuard cuts the state's zone in place, so the random zone is loaded again before
        // each edge.
        std::memcpy(state->zone->bounds(), zone.data(), zone.size() * sizeof(int32_t));
        // The plain form answers atom by atom, so it must match meetsEach, not the conjunction.
        EXPECT_EQ(p.edges[k]->testGuard(*state), meetsEach) << g.text << " round " << round;
        const bool applied = p.edges[k]->applyGuard(*state);
        ASSERT_EQ(applied, meets) << g.text << " round " << round;
        if (!meets)
          continue;
        const std::vector<int32_t> got(state->zone->bounds(), state->zone->bounds() + zone.size());
        // The cut zone must equal the expected one bound for bound, not just as a set of clock
        // values.
        EXPECT_EQ(got, expected) << g.text << " round " << round;
      }
    }
    loaded->releaseState(state);
  }
  model::Program::setOptimiserEnabled(optimiser);
}

// Invariant forms and their atoms (n is 2, m is 3).
std::vector<GuardCase> invariantCases() {
  // With n = 2 and m = 3, "x <= m + n" is x <= 5, the forall gives z <= 4 and z <= 5, and "n == 2
  // || ..." adds no atom.
  return {
      {"x <= 4", {{1, 0, 4, false}}},
      {"x < 4", {{1, 0, 4, true}}},
      {"3 >= y", {{2, 0, 3, false}}},
      {"x - y <= 2", {{1, 2, 2, false}}},
      {"z - x < (-1)", {{3, 1, -1, true}}},
      {"x <= m + n", {{1, 0, 5, false}}},
      {"x <= 3 && y < 4 && z - y <= 1", {{1, 0, 3, false}, {2, 0, 4, true}, {3, 2, 1, false}}},
      {"n == 2 || x <= 3", {}},
      {"n == 1 || x <= 3", {{1, 0, 3, false}}},
      {"forall (i : int[1,2]) z <= i + 3", {{3, 0, 4, false}, {3, 0, 5, false}}},
  };
}

TEST(LoadedGuards, InvariantsCutZonesAsTheirAtoms) {
  const std::vector<GuardCase> cases = invariantCases();
  // One location per case, l0, l1 and so on, with l0 as the initial one.
  std::string text = "clock x, y, z;\nint n = 2;\nint[0,5] m = 3;\nprocess P() {\n  state ";
  for (size_t k = 0; k < cases.size(); ++k)
    text += (k == 0 ? "" : ",\n        ") + std::string("l") + std::to_string(k) + " { " +
            cases[k].text + " }";
  text += ";\n  init l0;\n}\nsystem P;\n";
  startFromEmptyTables();
  ZOLT::TimedAutomataSystem system;
  ZOLT::ErrorHandler errors;
  ZOLT::loadTextModelFromMemory(text.c_str(), &errors, &system, true);
  for (const ZOLT::diagnostic_t &d : errors.getErrors())
    ADD_FAILURE() << d.message << " at line " << d.position.first_line << "\n" << text;
  ASSERT_FALSE(errors.hasErrors());
  Handle<ZarvikSystem> loaded(new ZarvikSystem(&system));
  Handle<model::System> network = loaded->getSystem();
  const model::Process &p = *network->getProcesses()[0];
  GlobalState *state = loaded->getInitialState();
  const uint32_t dim = state->zone->getDim();
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    const std::vector<int32_t> zone = randomZone(random, dim);
    for (size_t k = 0; k < cases.size(); ++k) {
      std::vector<int32_t> expected = zone;
      bool holds = true;
      for (const Atom &a : cases[k].atoms)
        holds = holds && cut(expected, dim, a);
      // Moving the process to location k applies case k's invariant when the invariants are
      // checked.
      state->setLocation(0, p.locations[k]);
      std::memcpy(state->zone->bounds(), zone.data(), zone.size() * sizeof(int32_t));
      // checkInvariants must report whether the invariant's atoms leave the zone non-empty, and
      // when they do it must cut the zone as they did.
      ASSERT_EQ(network->checkInvariants(*state), holds) << cases[k].text << " round " << round;
      if (!holds)
        continue;
      const std::vector<int32_t> got(state->zone->bounds(), state->zone->bounds() + zone.size());
      EXPECT_EQ(got, expected) << cases[k].text << " round " << round;
    }
  }
  loaded->releaseState(state);
}

} // namespace
} // namespace checker
