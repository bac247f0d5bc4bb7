// Verdicts on generated closed models against an explorer of integer time
// written here.
//
// For closed timed automata (non-strict guards and invariants) a location is
// reachable in dense time exactly when it is reachable with time advancing
// in steps of 1, and a reachable valuation meeting a non-strict single-clock
// constraint has an integer neighbour that is reachable and meets it too. So
// an explicit search over integer valuations, with each clock capped one
// above the largest constant, decides the same "E<>" queries (with such
// constraints) and clock-free "A[]" queries as the zone-based checker.

#include "driver_fixture.h"
#include "random_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

constexpr int kMaxConstant = 4;
constexpr int kCap = kMaxConstant + 1; // "above every constant"

// Closed models: non-strict constraints, no urgency, no channels.
const GenFeatures kFeatures{kMaxConstant, false, false, false, false};

/// A state of the integer-time explorer: locations, v, clocks (capped).
using IntState = std::vector<int>;

class IntegerExplorer {
public:
  explicit IntegerExplorer(const GenModel &m) : m(m) {
    const IntState initial = initialState();
    if (!invariantsHold(initial))
      return;
    std::vector<IntState> pending{initial};
    reached.insert(initial);
    while (!pending.empty()) {
      IntState s = pending.back();
      pending.pop_back();
      forSuccessors(s, [&](const IntState &t, bool) {
        if (reached.insert(t).second)
          pending.push_back(t);
      });
    }
  }

  IntState initialState() const { return IntState(m.processes.size() + 1 + size_t(m.clocks), 0); }

  /// Calls f(successor, isDelay) for the delay by one time unit and every
  /// edge, for each successor whose invariants hold.
  template <class F> void forSuccessors(const IntState &s, F f) const {
    const size_t n = m.processes.size();
    IntState later = s;
    for (int k = 0; k < m.clocks; ++k)
      if (later[clock(k)] < kCap)
        ++later[clock(k)];
    if (invariantsHold(later))
      f(later, true);
    for (size_t p = 0; p < n; ++p)
      for (const GenEdge &e : m.processes[p].edges) {
        if (s[p] != e.source || !guardHolds(e, s))
          continue;
        IntState t = s;
        t[p] = e.target;
        for (int k : e.resets)
          t[clock(k)] = 0;
        if (e.varAssign >= 0)
          t[n] = e.varAssign;
        if (invariantsHold(t))
          f(t, false);
      }
  }

  /// The least cost of reaching location `l` of process `p`, a delay by one
  /// costing `delayCost` and an edge `1 - delayCost` (a 0-1 search); -1 when
  /// unreachable.
  int leastCost(size_t p, int l, int delayCost) const {
    const IntState initial = initialState();
    if (!invariantsHold(initial))
      return -1;
    std::map<IntState, int> best{{initial, 0}};
    std::deque<IntState> queue{initial};
    while (!queue.empty()) {
      IntState s = queue.front();
      queue.pop_front();
      const int d = best[s];
      if (s[p] == l)
        return d;
      forSuccessors(s, [&](const IntState &t, bool isDelay) {
        const int w = isDelay ? delayCost : 1 - delayCost;
        auto found = best.find(t);
        if (found != best.end() && found->second <= d + w)
          return;
        best[t] = d + w;
        if (w == 0)
          queue.push_front(t);
        else
          queue.push_back(t);
      });
    }
    return -1;
  }

  size_t clock(int k) const { return m.processes.size() + 1 + size_t(k); }
  bool invariantsHold(const IntState &s) const {
    for (size_t p = 0; p < m.processes.size(); ++p) {
      const GenLocation &l = m.processes[p].locations[size_t(s[p])];
      if (l.hasInvariant && !atomHoldsAt(l.invariant, s[clock(l.invariant.clock)]))
        return false;
    }
    return true;
  }
  bool guardHolds(const GenEdge &e, const IntState &s) const {
    for (const ClockAtom &a : e.guard)
      if (!atomHoldsAt(a, s[clock(a.clock)]))
        return false;
    return e.varGuard < 0 || s[m.processes.size()] == e.varGuard;
  }

  const GenModel &m;
  std::set<IntState> reached;
};

/// A query and its answer on the integer explorer's states.
struct Query {
  std::string text;
  bool holds;
  bool universal;
};

std::vector<Query> queriesFor(const GenModel &m, const IntegerExplorer &explorer, uint32_t seed) {
  std::mt19937 rng(seed * 7919u + 1u);
  auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
  const size_t n = m.processes.size();
  std::vector<Query> queries;
  auto exists = [&](auto &&predicate) {
    for (const IntState &s : explorer.reached)
      if (predicate(s))
        return true;
    return false;
  };
  for (size_t p = 0; p < n; ++p)
    for (int l = 0; l < int(m.processes[p].locations.size()); ++l) {
      const std::string at = "P" + std::to_string(p) + ".L" + std::to_string(l);
      queries.push_back({"E<> " + at, exists([&](const IntState &s) { return s[p] == l; }), false});
      const int value = pick(3);
      queries.push_back({"A[] " + at + " imply v != " + std::to_string(value),
                         !exists([&](const IntState &s) { return s[p] == l && s[n] == value; }),
                         true});
      const ClockAtom atom{pick(m.clocks), pick(2) == 0 ? Op::kGe : Op::kLe,
                           pick(kMaxConstant + 1)};
      queries.push_back({"E<> " + at + " && " + atomText(atom), exists([&](const IntState &s) {
                           return s[p] == l && atomHoldsAt(atom, s[explorer.clock(atom.clock)]);
                         }),
                         false});
    }
  if (n == 2) {
    const int a = pick(int(m.processes[0].locations.size()));
    const int b = pick(int(m.processes[1].locations.size()));
    const std::string both = "P0.L" + std::to_string(a) + " && P1.L" + std::to_string(b);
    queries.push_back({"A[] not (" + both + ")",
                       !exists([&](const IntState &s) { return s[0] == a && s[1] == b; }), true});
  }
  return queries;
}

JobStatus graded(const Query &q, int32_t representation, JobStatus got) {
  const bool find = q.universal ? !q.holds : q.holds;
  const JobStatus exact = q.holds ? kSatisfied : kNotSatisfied;
  if (representation == 2)
    return find ? exact : kMaybe;
  if (representation == 3)
    // A hull may reach what exact zones do not: then maybe is right too.
    return find ? kMaybe : (got == kMaybe ? kMaybe : exact);
  return exact;
}

TEST(RandomModels, VerdictsEqualTheIntegerExplorer) {
  int reachable = 0;
  int unreachable = 0;
  for (uint32_t seed = 1; seed <= 14; ++seed) {
    const GenModel m = generate(seed, kFeatures);
    const IntegerExplorer explorer(m);
    const std::vector<Query> queries = queriesFor(m, explorer, seed);
    ParsedModel parsed(m.text);
    for (int32_t representation = 0; representation <= 3; ++representation)
      for (int32_t order = 0; order <= 2; ++order) {
        ServerOptions o = optionsOf(representation, order, 1);
        o.passedListSize = 1 << 18;
        Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
        for (const Query &q : queries) {
          Handle<TestJob> job = checkQuery(*checker, q.text);
          ASSERT_TRUE(job);
          EXPECT_STREQ(statusName(job->status), statusName(graded(q, representation, job->status)))
              << q.text << " representation " << representation << " order " << order << " seed "
              << seed << "\n"
              << m.text;
          if (representation == 0 && order == 0)
            (q.holds != q.universal ? reachable : unreachable)++;
        }
      }
  }
  // The generated queries are not all of one kind.
  EXPECT_GT(reachable, 20);
  EXPECT_GT(unreachable, 20);
}

// With shortest traces the trace has the fewest steps to the goal; with
// fastest traces its replayed end has waited the least time. Both are
// decided by the integer explorer: a dense run and its integer neighbour
// take the same edges, and the least time to a location is an integer.
TEST(RandomModels, ShortestAndFastestTracesAreOptimal) {
  int compared = 0;
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    const GenModel m = generate(seed, kFeatures);
    const IntegerExplorer explorer(m);
    ParsedModel parsed(m.text);
    for (int32_t trace : {2, 3})
      for (int32_t order = 0; order <= 2; ++order) {
        Handle<ModelChecker> checker(
            new ModelChecker(&parsed.system, optionsOf(0, order, 1, trace)));
        for (size_t p = 0; p < m.processes.size(); ++p)
          for (int l = 0; l < int(m.processes[p].locations.size()); ++l) {
            const int least = explorer.leastCost(p, l, trace == 3 ? 1 : 0);
            const std::string query = "E<> P" + std::to_string(p) + ".L" + std::to_string(l);
            Handle<TestJob> job = checkQuery(*checker, query);
            ASSERT_EQ(job->status, least >= 0 ? kSatisfied : kNotSatisfied) << query;
            if (least < 0)
              continue;
            ASSERT_TRUE(job->trace) << query;
            Handle<Path> end = replayJobTrace(*checker, *job);
            ASSERT_TRUE(end) << query;
            if (trace == 2)
              EXPECT_EQ(job->trace->length(), least)
                  << query << " order " << order << " seed " << seed << "\n"
                  << m.text;
            else
              EXPECT_EQ(timeCost(end->getState()), least)
                  << query << " order " << order << " seed " << seed << "\n"
                  << m.text;
            ++compared;
          }
      }
  }
  EXPECT_GT(compared, 100);
}

} // namespace
} // namespace drivertest
} // namespace checker
