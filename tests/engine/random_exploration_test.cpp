// Generated small networks (fixed seeds) explored under every search order,
// store, reduction mode and extrapolation; the discrete states (locations
// and integer values) that reach the query are compared with a reference.
//
// Closed networks (non-strict single-clock constraints, upper-bound
// invariants): a location set is reachable in dense time exactly when it is
// reachable with time advancing in steps of 1, so an explicit search over
// integer clock values, each capped one above the largest constant, is the
// reference, and the clocks may grow without bound.
//
// Networks with strict and difference constraints: every location bounds
// every clock by an invariant, so the exploration without any extrapolation
// ends and is exact; it is the reference for the others.
//
// Every exact store must reach exactly the reference's states, also over a
// reused exploration; the convex hull may reach more, the bit-state list
// fewer.
#include "exploration_harness.h"

#include "storage/bit_state.h"
#include "storage/sweep_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {
namespace {

// -- Generated networks -------------------------------------------------------

enum AtomKind { kAtLeast, kAtMost, kAbove, kBelow, kDiffAtMost, kDiffBelow };

struct Atom {
  int clock;
  int other; // second clock of a difference
  AtomKind kind;
  int c;
};

enum Sync { kNoSync, kSendA, kReceiveA, kSendB, kReceiveB };

struct GenEdge {
  int source, target;
  std::vector<Atom> guard;
  int valueGuard = -1; // v == valueGuard
  Sync sync = kNoSync;
  std::vector<std::pair<int, int>> resets; // clock = value
  int assign = -1;                         // v = assign
  bool increment = false;                  // v = v + 1 (outside the range of v: no successor)
};

struct GenProcess {
  int locations = 0;
  std::vector<std::vector<std::pair<int, int>>> invariant; // (clock, bound): clock <= bound
  std::vector<char> committed, urgent;
  std::vector<GenEdge> edges;
};

struct GenModel {
  int clocks = 0;
  bool differences = false;
  bool strict = false;
  int progress = 0;    // 1 + which measure, 0 none
  bool urgent = false; // channel a is urgent (its edges test no clock)
  std::vector<GenProcess> processes;
  int maxConstant = 1;
  std::string text;
};

std::string clockName(int k) { return "x" + std::to_string(k); }

std::string atomText(const Atom &a) {
  const char *ops[] = {" >= ", " <= ", " > ", " < ", " <= ", " < "};
  std::string left = clockName(a.clock);
  if (a.kind == kDiffAtMost || a.kind == kDiffBelow)
    left += " - " + clockName(a.other);
  return left + ops[a.kind] + std::to_string(a.c);
}

/// `bounded`: strict and difference constraints, and every location bounds
/// every clock; otherwise a closed network whose clocks may grow for ever.
GenModel generate(uint32_t seed, bool bounded) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  GenModel m;
  m.clocks = 1 + pick(3);
  m.progress = pick(2) == 0 ? 1 + pick(3) : 0;
  m.urgent = pick(3) == 0;
  const int processCount = 1 + pick(3);
  for (int p = 0; p < processCount; ++p) {
    GenProcess proc;
    proc.locations = 2 + pick(3);
    for (int l = 0; l < proc.locations; ++l) {
      std::vector<std::pair<int, int>> inv;
      for (int k = 0; k < m.clocks; ++k)
        if (bounded || (k == 0 && pick(3) == 0))
          inv.push_back({k, bounded ? 3 + pick(3) : 2 + pick(3)});
      proc.invariant.push_back(inv);
      const int flag = l == 0 ? 9 : pick(9);
      proc.committed.push_back(flag == 0);
      proc.urgent.push_back(flag == 1);
    }
    const int edgeCount = proc.locations + pick(4);
    for (int e = 0; e < edgeCount; ++e) {
      GenEdge edge;
      // The first edges chain the locations so that most of them matter.
      edge.source = e < proc.locations - 1 ? e : pick(proc.locations);
      edge.target = e < proc.locations - 1 ? e + 1 : pick(proc.locations);
      const int atoms = std::max(0, pick(6) - 3);
      for (int a = 0; a < atoms; ++a) {
        Atom atom{pick(m.clocks), 0, kAtLeast, pick(4)};
        const int kind = pick(bounded ? 8 : 2);
        atom.kind = static_cast<AtomKind>(kind < 6 ? kind : kind - 6);
        if ((atom.kind == kDiffAtMost || atom.kind == kDiffBelow) && m.clocks > 1) {
          atom.other = (atom.clock + 1 + pick(m.clocks - 1)) % m.clocks;
          atom.c = pick(5) - 2;
          m.differences = true;
        } else if (atom.kind == kDiffAtMost || atom.kind == kDiffBelow) {
          atom.kind = kAtMost;
        }
        if (atom.kind == kAbove && atom.c == 0)
          atom.c = 1;
        m.strict |= atom.kind == kAbove || atom.kind == kBelow || atom.kind == kDiffBelow;
        edge.guard.push_back(atom);
      }
      const bool chain = e < proc.locations - 1;
      if (pick(chain ? 10 : 4) == 0)
        edge.valueGuard = pick(3);
      const int sync = processCount > 1 ? pick(chain ? 12 : 7) : 0;
      edge.sync = sync < 5 ? static_cast<Sync>(sync) : kNoSync;
      // A broadcast receiver tests no clock.
      if (edge.sync == kReceiveB || (m.urgent && (edge.sync == kSendA || edge.sync == kReceiveA)))
        edge.guard.clear();
      // Values above 0 only without difference constraints, where the
      // extrapolations stay exact with them.
      for (int k = 0; k < m.clocks; ++k)
        if (pick(bounded ? 2 : 3) == 0)
          edge.resets.push_back({k, !bounded && pick(4) == 0 ? 1 + pick(2) : 0});
      if (pick(3) == 0)
        edge.assign = pick(3);
      else if (pick(5) == 0)
        edge.increment = true;
      proc.edges.push_back(edge);
    }
    m.processes.push_back(proc);
  }
  for (const GenProcess &proc : m.processes) {
    for (const auto &inv : proc.invariant)
      for (const auto &bound : inv)
        m.maxConstant = std::max(m.maxConstant, bound.second);
    for (const GenEdge &edge : proc.edges)
      for (const Atom &a : edge.guard)
        m.maxConstant = std::max(m.maxConstant, std::abs(a.c));
  }

  std::ostringstream out;
  out << "clock";
  for (int k = 0; k < m.clocks; ++k)
    out << (k ? ", " : " ") << clockName(k);
  out << ";\nint[0,2] v;\n"
      << (m.urgent ? "urgent chan a;\n" : "chan a;\n") << "broadcast chan b;\n";
  for (size_t p = 0; p < m.processes.size(); ++p) {
    const GenProcess &proc = m.processes[p];
    out << "process P" << p << "() {\n  state ";
    for (int l = 0; l < proc.locations; ++l) {
      out << (l ? ", " : "") << "L" << l;
      const auto &inv = proc.invariant[static_cast<size_t>(l)];
      for (size_t i = 0; i < inv.size(); ++i)
        out << (i ? " && " : " { ") << clockName(inv[i].first) << " <= " << inv[i].second;
      if (!inv.empty())
        out << " }";
    }
    out << ";\n";
    for (int l = 0; l < proc.locations; ++l) {
      if (proc.committed[static_cast<size_t>(l)])
        out << "  commit L" << l << ";\n";
      if (proc.urgent[static_cast<size_t>(l)])
        out << "  urgent L" << l << ";\n";
    }
    out << "  init L0;\n  trans ";
    for (size_t e = 0; e < proc.edges.size(); ++e) {
      const GenEdge &edge = proc.edges[e];
      out << (e ? ",\n    " : "") << "L" << edge.source << " -> L" << edge.target << " { ";
      std::vector<std::string> guard;
      for (const Atom &a : edge.guard)
        guard.push_back(atomText(a));
      if (edge.valueGuard >= 0)
        guard.push_back("v == " + std::to_string(edge.valueGuard));
      for (size_t g = 0; g < guard.size(); ++g)
        out << (g ? " && " : "guard ") << guard[g];
      if (!guard.empty())
        out << "; ";
      const char *syncs[] = {"", "a!", "a?", "b!", "b?"};
      if (edge.sync != kNoSync)
        out << "sync " << syncs[edge.sync] << "; ";
      std::vector<std::string> assign;
      for (const auto &reset : edge.resets)
        assign.push_back(clockName(reset.first) + " = " + std::to_string(reset.second));
      if (edge.assign >= 0)
        assign.push_back("v = " + std::to_string(edge.assign));
      if (edge.increment)
        assign.push_back("v = v + 1");
      for (size_t i = 0; i < assign.size(); ++i)
        out << (i ? ", " : "assign ") << assign[i];
      if (!assign.empty())
        out << "; ";
      out << "}";
    }
    out << ";\n}\n";
  }
  out << "system";
  for (size_t p = 0; p < m.processes.size(); ++p)
    out << (p ? ", P" : " P") << p;
  out << ";\n";
  // Measures that fall, and guarded ones whose states may join the first
  // layer (all measures unset).
  const char *measures[] = {"v;", "v > 0 : v;", "v < 2 : 2 - v; v == 1 : 1;"};
  if (m.progress)
    out << "progress { " << measures[m.progress - 1] << " }\n";
  m.text = out.str();
  return m;
}

// -- Integer-time reference ---------------------------------------------------

/// Locations, then v, then the clock values.
using Point = std::vector<int>;

class IntegerExplorer {
public:
  explicit IntegerExplorer(const GenModel &m)
      : m(m), n(static_cast<int>(m.processes.size())), cap(m.maxConstant + 1) {}

  /// The discrete texts of every reachable point, as discreteText writes them.
  std::set<std::string> reach() {
    Point start(static_cast<size_t>(n + 1 + m.clocks), 0);
    std::set<Point> seen;
    std::deque<Point> waiting;
    std::set<std::string> texts;
    if (!invariantsHold(start))
      return texts;
    seen.insert(start);
    waiting.push_back(start);
    while (!waiting.empty()) {
      Point s = waiting.front();
      waiting.pop_front();
      texts.insert(text(s));
      std::vector<Point> next;
      successors(s, next);
      for (Point &t : next)
        if (invariantsHold(t) && seen.insert(t).second)
          waiting.push_back(t);
    }
    return texts;
  }

private:
  int &clock(Point &s, int k) const { return s[static_cast<size_t>(n + 1 + k)]; }
  int clock(const Point &s, int k) const { return s[static_cast<size_t>(n + 1 + k)]; }
  int value(const Point &s) const { return s[static_cast<size_t>(n)]; }
  int location(const Point &s, int p) const { return s[static_cast<size_t>(p)]; }
  const GenProcess &process(int p) const { return m.processes[static_cast<size_t>(p)]; }

  std::string text(const Point &s) const {
    std::string t;
    for (int p = 0; p < n; ++p)
      t += (p ? ",L" : "L") + std::to_string(location(s, p));
    return t + ";" + std::to_string(value(s));
  }

  bool committed(const Point &s, int p) const {
    return process(p).committed[static_cast<size_t>(location(s, p))] != 0;
  }

  bool invariantsHold(const Point &s) const {
    for (int p = 0; p < n; ++p)
      for (const auto &bound : process(p).invariant[static_cast<size_t>(location(s, p))])
        if (clock(s, bound.first) > bound.second)
          return false;
    return true;
  }

  bool guardHolds(const GenEdge &e, const Point &s) const {
    for (const Atom &a : e.guard) {
      const int x = clock(s, a.clock);
      const int d = x - clock(s, a.other);
      const bool holds[] = {x >= a.c, x <= a.c, x > a.c, x < a.c, d <= a.c, d < a.c};
      if (!holds[a.kind])
        return false;
    }
    return e.valueGuard < 0 || value(s) == e.valueGuard;
  }

  /// False when the update leaves the range of v.
  bool apply(const GenEdge &e, int p, Point &s) const {
    s[static_cast<size_t>(p)] = e.target;
    for (const auto &reset : e.resets)
      clock(s, reset.first) = std::min(reset.second, cap);
    if (e.assign >= 0)
      s[static_cast<size_t>(n)] = e.assign;
    if (e.increment)
      ++s[static_cast<size_t>(n)];
    return value(s) <= 2;
  }

  /// The enabled edges of process p on `sync`, in the process's order.
  std::vector<const GenEdge *> enabled(const Point &s, int p, Sync sync) const {
    std::vector<const GenEdge *> edges;
    for (const GenEdge &e : process(p).edges)
      if (e.source == location(s, p) && e.sync == sync && guardHolds(e, s))
        edges.push_back(&e);
    return edges;
  }

  void successors(const Point &s, std::vector<Point> &next) const {
    bool anyCommitted = false, anyUrgent = false;
    for (int p = 0; p < n; ++p) {
      anyCommitted |= committed(s, p);
      anyUrgent |= process(p).urgent[static_cast<size_t>(location(s, p))] != 0;
    }
    // An enabled synchronisation on the urgent channel forbids waiting.
    for (int p = 0; p < n && m.urgent && !anyUrgent; ++p)
      for (int q = 0; q < n && !anyUrgent; ++q)
        anyUrgent = p != q && !enabled(s, p, kSendA).empty() && !enabled(s, q, kReceiveA).empty();
    if (!anyCommitted && !anyUrgent) {
      Point t = s;
      for (int k = 0; k < m.clocks; ++k)
        clock(t, k) = std::min(clock(t, k) + 1, cap);
      next.push_back(t);
    }
    for (int p = 0; p < n; ++p) {
      if (anyCommitted && !committed(s, p))
        continue;
      for (const GenEdge *e : enabled(s, p, kNoSync)) {
        Point t = s;
        if (apply(*e, p, t))
          next.push_back(t);
      }
    }
    for (int p = 0; p < n; ++p) {
      for (const GenEdge *send : enabled(s, p, kSendA))
        for (int q = 0; q < n; ++q) {
          if (q == p || (anyCommitted && !committed(s, p) && !committed(s, q)))
            continue;
          for (const GenEdge *receive : enabled(s, q, kReceiveA)) {
            Point t = s;
            if (apply(*send, p, t) && apply(*receive, q, t))
              next.push_back(t);
          }
        }
      for (const GenEdge *send : enabled(s, p, kSendB)) {
        std::vector<std::vector<const GenEdge *>> receivers;
        std::vector<int> who;
        bool involved = committed(s, p);
        for (int q = 0; q < n; ++q) {
          if (q == p)
            continue;
          std::vector<const GenEdge *> r = enabled(s, q, kReceiveB);
          if (r.empty())
            continue;
          involved |= committed(s, q);
          receivers.push_back(r);
          who.push_back(q);
        }
        if (anyCommitted && !involved)
          continue;
        std::vector<size_t> choice(receivers.size(), 0);
        for (;;) {
          Point t = s;
          bool ok = apply(*send, p, t);
          for (size_t i = 0; ok && i < receivers.size(); ++i)
            ok = apply(*receivers[i][choice[i]], who[i], t);
          if (ok)
            next.push_back(t);
          size_t i = 0;
          while (i < choice.size() && ++choice[i] == receivers[i].size())
            choice[i++] = 0;
          if (i == choice.size())
            break;
        }
      }
    }
  }

  const GenModel &m;
  int n;
  int cap;
};

// -- Compiled network and the explorations -------------------------------------

/// A network in the text format.
struct Compiled : CompiledModel {
  explicit Compiled(const std::string &text) : CompiledModel(kModelText, text) {}
};

model::System *currentSystem = nullptr;
int currentOrder = 0;

storage::PassedWaitingList *makeBitState() {
  storage::PassedWaitingList *list = storage::newBitStateHashingPassedWaitingList(currentOrder);
  int32_t bits = 1 << 20;
  list->setProperty(pipeline::keys::PASSEDSIZE, &bits);
  return list;
}

storage::PassedWaitingList *makeSweepLine() {
  return storage::makeSweepLinePassedWaitingList(currentOrder, 0,
                                                 currentSystem->getProgressMeasures());
}

/// A run that never ends shows as this many reports, not as a hang.
constexpr size_t kReportLimit = 200000;

const char *const kNoExtrapolation = "no-extrapolation";

/// A cost that differs between zones of one discrete part, so that stored
/// states are displaced or kept beside each other by their costs: the upper
/// bound of the first clock, 21 without one.
int32_t zoneCost(const model::GlobalState *state) {
  const model::region &zone = *state->zone;
  if (zone.getDim() < 2)
    return 0;
  const int32_t raw = zone.at(1, 0);
  return raw >= 40 ? 21 : raw / 2;
}

/// Sets the cost function for one scope.
struct CostScope {
  CostScope() { model::GlobalState::setCostFunction(&zoneCost); }
  ~CostScope() { model::GlobalState::setCostFunction(nullptr); }
};

std::set<std::string> explore(model::System *system, ExplorationOptions options,
                              bool reuse = false) {
  currentSystem = system;
  currentOrder = options.order == 0 ? 0 : 1;
  srand48(11);
  Exploration run(system, options);
  run.run(always(), kReportLimit);
  EXPECT_LT(run.sink.texts.size(), kReportLimit) << "the exploration does not end";
  if (reuse) {
    run.reuse(always(), kReportLimit);
    EXPECT_LT(run.sink.texts.size(), kReportLimit) << "the reuse does not end";
  }
  // Every reported state's trace leads from the start to its locations.
  for (size_t k = 0; options.trace && k < run.sink.texts.size(); ++k) {
    const std::string &text = run.sink.texts[k];
    EXPECT_EQ(run.replayLocations(k), text.substr(0, text.find(';')))
        << "trace of report " << k << (reuse ? " after reuse" : "");
  }
  return run.reportedSet();
}

std::string describe(const ExplorationOptions &o, const char *list) {
  std::ostringstream out;
  out << list << " order " << o.order << " " << o.extrapolation << " reduction " << o.reduction
      << (o.compact ? " compact" : " copies") << (o.trace ? " trace" : "");
  return out.str();
}

std::string listing(const std::set<std::string> &texts) {
  std::string s;
  for (const std::string &t : texts)
    s += " " + t;
  return s;
}

/// Every exploration of `m` against `expected`; extrapolations that the
/// model checker would not choose for the network are left out.
void compareAll(const GenModel &m, model::System *system, const std::set<std::string> &expected,
                uint32_t seed) {
  std::vector<const char *> extrapolations = {engine::kDifferenceNormalisationFilter};
  if (!m.differences) {
    extrapolations.push_back(engine::kLocalNormalisationFilter);
    extrapolations.push_back(engine::kLULocalNormalisationFilter);
  }
  const std::string where =
      "seed " + std::to_string(seed) + "\n" + m.text + "\nexpected" + listing(expected) + "\n";
  for (const char *extrapolation : extrapolations)
    for (int order = 0; order < 3; ++order)
      for (int reduction = 0; reduction < 3; ++reduction) {
        ExplorationOptions o;
        o.order = order;
        o.extrapolation = extrapolation;
        o.reduction = reduction;
        o.compact = (order + reduction) % 2 == 0;
        o.trace = reduction > 0 || order == 2;
        std::set<std::string> got = explore(system, o, reduction > 0);
        EXPECT_EQ(got, expected) << describe(o, "exact") << listing(got) << "\n" << where;

        if (reduction == 0) {
          CostScope costs;
          for (bool compact : {true, false}) {
            o.compact = compact;
            EXPECT_EQ(explore(system, o), expected) << describe(o, "exact with costs") << "\n"
                                                    << where;
          }
        }
        // The reduction forgets states in these lists too.
        o.setKind = 1;
        std::set<std::string> hull = explore(system, o, reduction > 0);
        EXPECT_TRUE(std::includes(hull.begin(), hull.end(), expected.begin(), expected.end()))
            << describe(o, "convex hull") << listing(hull) << "\n"
            << where;
        o.setKind = 0;
        o.factory = &makeBitState;
        std::set<std::string> bits = explore(system, o);
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), bits.begin(), bits.end()))
            << describe(o, "bit-state") << listing(bits) << "\n"
            << where;
        if (m.progress) {
          o.factory = &makeSweepLine;
          EXPECT_EQ(explore(system, o), expected) << describe(o, "sweep-line") << "\n" << where;
        }
      }
}

TEST(RandomExploration, ClosedNetworksReachWhatIntegerTimeReaches) {
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    const GenModel m = generate(seed, false);
    Compiled compiled(m.text);
    ASSERT_TRUE(compiled.system) << m.text;
    const std::set<std::string> expected = IntegerExplorer(m).reach();
    compareAll(m, compiled.system.get(), expected, seed);
  }
}

TEST(RandomExploration, BoundedNetworksReachWhatTheUnwidenedExplorationReaches) {
  for (uint32_t seed = 101; seed <= 110; ++seed) {
    const GenModel m = generate(seed, true);
    Compiled compiled(m.text);
    ASSERT_TRUE(compiled.system) << m.text;
    ExplorationOptions exact;
    exact.extrapolation = kNoExtrapolation;
    exact.compact = false;
    const std::set<std::string> expected = explore(compiled.system.get(), exact);
    // Every clock stays below its invariants' bounds, so without strict
    // constraints integer time decides, difference constraints included.
    if (!m.strict) {
      EXPECT_EQ(expected, IntegerExplorer(m).reach()) << m.text;
    }
    compareAll(m, compiled.system.get(), expected, seed);
  }
}

TEST(SweepLineProgress, IncomparableVectorsMetAgainAndAgainEnd) {
  // v = 0 gives (2, unset), v = 1 gives (1, 1), v = 2 the minimal vector:
  // the first two are incomparable, and every state comes back.
  Compiled compiled(R"(int[0,2] v;
process P() {
  state L;
  init L;
  trans L -> L { guard v == 0; assign v = 1; },
    L -> L { guard v == 1; assign v = 0; },
    L -> L { guard v == 1; assign v = 2; },
    L -> L { guard v == 2; assign v = 0; },
    L -> L { guard v == 2; assign v = 1; };
}
system P;
progress { v < 2 : 2 - v; v == 1 : 1; })");
  ASSERT_TRUE(compiled.system);
  ExplorationOptions o;
  o.factory = &makeSweepLine;
  EXPECT_EQ(explore(compiled.system.get(), o), (std::set<std::string>{"L;0", "L;1", "L;2"}));
}

} // namespace
} // namespace enginetest
