// Verdicts of every query kind on generated timed automata against an
// explicit search over clock regions written here.
//
// Regions (integer parts up to the largest constant, and the order of the
// fractional parts) are a time-abstract bisimulation of the dense semantics,
// so the region graph decides exactly which locations and valuations are
// reachable, which are deadlocked, and which maximal paths exist: an "E[]"
// witness is a path inside the property that closes a cycle with at least
// one edge (zeno or not), ends where no edge can ever be taken and waiting
// never leaves the property, or lets time pass for ever. The generated
// models have strict and non-strict constraints, up to three clocks,
// committed and urgent locations, two binary channels (one urgent), a
// broadcast channel and a bounded integer.

#include "driver_fixture.h"
#include "random_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace checker {
namespace drivertest {
namespace {

constexpr int kMaxConstant = 3;
constexpr int kBeyond = kMaxConstant + 1; // integer part of a clock above every constant
// Every feature: strict constraints, committed and urgent locations, channels.
const GenFeatures kFeatures{kMaxConstant, true, true, true, false};
// Besides: locations that an update, or every edge, cannot enter.
const GenFeatures kClockFreeInvariants{kMaxConstant, true, true, true, true};

/// A region state: locations, v, and per clock its integer part (kBeyond
/// above every constant) and the rank of its fractional part (0: integer;
/// 1..k: the k distinct positive fractions in increasing order). Clocks
/// beyond every constant carry rank 0: their fraction compares with nothing.
struct RegionState {
  int loc[kMaxGenProcesses] = {0, 0};
  int v = 0;
  int ip[kMaxGenClocks] = {0, 0, 0};
  int rank[kMaxGenClocks] = {0, 0, 0};

  uint32_t key() const {
    uint32_t k = 0;
    for (int l : loc)
      k = k * 4 + uint32_t(l);
    k = k * 4 + uint32_t(v);
    for (int c = 0; c < kMaxGenClocks; ++c)
      k = (k * 8 + uint32_t(ip[c])) * 4 + uint32_t(rank[c]);
    return k;
  }
};

class RegionGraph {
public:
  explicit RegionGraph(const GenModel &m) : m(m) {
    RegionState initial;
    if (!invariantsHold(initial))
      return;
    add(initial);
    for (size_t i = 0; i < states.size(); ++i) {
      const RegionState s = states[i];
      std::vector<Step> out;
      if (canDelay(s)) {
        const RegionState t = timeSuccessor(s);
        if (t.key() != s.key() && invariantsHold(t))
          out.push_back({add(t), false});
      }
      forEdges(s, [&](const RegionState &t) { out.push_back({add(t), true}); });
      steps.push_back(out);
    }
  }

  struct Step {
    size_t to;
    bool discrete;
  };

  /// No process at a committed or urgent location, and no synchronisation
  /// on the urgent channel whose guards hold (target invariants and the
  /// committed rule aside).
  bool canDelay(const RegionState &s) const {
    const size_t n = m.processes.size();
    for (size_t p = 0; p < n; ++p) {
      const GenLocation &l = m.processes[p].locations[size_t(s.loc[p])];
      if (l.committed || l.urgent)
        return false;
    }
    for (size_t p = 0; p < n; ++p)
      for (const GenEdge &e : m.processes[p].edges) {
        if (e.channel != 1 || e.sync <= 0 || e.source != s.loc[p] || !guardHolds(e, s))
          continue;
        for (size_t q = 0; q < n; ++q)
          for (const GenEdge &r : m.processes[q].edges)
            if (q != p && r.channel == 1 && r.sync < 0 && r.source == s.loc[q] && guardHolds(r, s))
              return false;
      }
    return true;
  }

  static bool holds(const RegionState &s, const ClockAtom &a) {
    const int ip = s.ip[a.clock];
    const bool fraction = s.rank[a.clock] > 0;
    if (ip == kBeyond)
      return a.op == Op::kGe || a.op == Op::kGt;
    switch (a.op) {
    case Op::kLe:
      return ip < a.c || (ip == a.c && !fraction);
    case Op::kLt:
      return ip < a.c;
    case Op::kGe:
      return ip >= a.c;
    case Op::kGt:
      return ip > a.c || (ip == a.c && fraction);
    }
    return false;
  }

  bool invariantsHold(const RegionState &s) const {
    for (size_t p = 0; p < m.processes.size(); ++p) {
      const GenLocation &l = m.processes[p].locations[size_t(s.loc[p])];
      if (l.hasInvariant && !holds(s, l.invariant))
        return false;
      if (l.varInvariant == kFalseInvariant || (l.varInvariant >= 0 && s.v != l.varInvariant))
        return false;
    }
    return true;
  }

  /// The region that letting a little time pass leads to; `s` itself when
  /// every clock is beyond every constant.
  RegionState timeSuccessor(const RegionState &s) const {
    RegionState t = s;
    bool anyBelow = false;
    bool anyInteger = false;
    int top = 0;
    for (int c = 0; c < m.clocks; ++c) {
      if (s.ip[c] == kBeyond)
        continue;
      anyBelow = true;
      anyInteger |= s.rank[c] == 0;
      top = std::max(top, s.rank[c]);
    }
    if (!anyBelow)
      return t;
    for (int c = 0; c < m.clocks; ++c) {
      if (s.ip[c] == kBeyond)
        continue;
      if (anyInteger) {
        // Integers get the smallest positive fraction; one at the largest
        // constant passes beyond it.
        if (s.rank[c] == 0 && s.ip[c] == kMaxConstant) {
          t.ip[c] = kBeyond;
          t.rank[c] = 0;
        } else {
          t.rank[c] = s.rank[c] + 1;
        }
      } else if (s.rank[c] == top) {
        // The largest fractions reach the next integer.
        t.ip[c] = s.ip[c] + 1;
        t.rank[c] = 0;
      }
    }
    normalise(t);
    return t;
  }

  /// Renumbers the positive fraction ranks 1..k, keeping their order.
  void normalise(RegionState &s) const {
    std::vector<int> used;
    for (int c = 0; c < m.clocks; ++c)
      if (s.rank[c] > 0)
        used.push_back(s.rank[c]);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (int c = 0; c < m.clocks; ++c)
      if (s.rank[c] > 0)
        s.rank[c] = int(std::lower_bound(used.begin(), used.end(), s.rank[c]) - used.begin()) + 1;
  }

  bool guardHolds(const GenEdge &e, const RegionState &s) const {
    for (const ClockAtom &a : e.guard)
      if (!holds(s, a))
        return false;
    return e.varGuard < 0 || s.v == e.varGuard;
  }

  void apply(const GenEdge &e, size_t p, RegionState &t) const {
    t.loc[p] = e.target;
    for (int k : e.resets) {
      t.ip[k] = 0;
      t.rank[k] = 0;
    }
    if (e.varAssign >= 0)
      t.v = e.varAssign;
  }

  /// Calls f for the target of every edge or synchronisation enabled in
  /// `s` whose target meets its invariants. While a process is committed,
  /// only moves with a committed process take part.
  template <class F> void forEdges(const RegionState &s, F f) const {
    const size_t n = m.processes.size();
    bool anyCommitted = false;
    for (size_t p = 0; p < n; ++p)
      anyCommitted |= m.processes[p].locations[size_t(s.loc[p])].committed;
    auto committed = [&](size_t p) { return m.processes[p].locations[size_t(s.loc[p])].committed; };
    for (size_t p = 0; p < n; ++p)
      for (const GenEdge &e : m.processes[p].edges) {
        if (e.source != s.loc[p] || !guardHolds(e, s))
          continue;
        if (e.sync == 0) {
          if (anyCommitted && !committed(p))
            continue;
          RegionState t = s;
          apply(e, p, t);
          normalise(t);
          if (invariantsHold(t))
            f(t);
        } else if (e.sync > 0 && e.channel == 2) {
          // The sender with one enabled receiving edge of every process
          // that has one.
          std::vector<std::vector<const GenEdge *>> choices(n);
          for (size_t q = 0; q < n; ++q)
            if (q != p)
              for (const GenEdge &r : m.processes[q].edges)
                if (r.sync < 0 && r.channel == 2 && r.source == s.loc[q] && guardHolds(r, s))
                  choices[q].push_back(&r);
          std::vector<size_t> pickIndex(n, 0);
          for (;;) {
            bool withCommitted = committed(p);
            RegionState t = s;
            apply(e, p, t);
            for (size_t q = 0; q < n; ++q)
              if (!choices[q].empty()) {
                withCommitted |= committed(q);
                apply(*choices[q][pickIndex[q]], q, t);
              }
            normalise(t);
            if ((!anyCommitted || withCommitted) && invariantsHold(t))
              f(t);
            size_t q = 0;
            for (; q < n; ++q) {
              if (choices[q].empty())
                continue;
              if (++pickIndex[q] < choices[q].size())
                break;
              pickIndex[q] = 0;
            }
            if (q == n)
              break;
          }
        } else if (e.sync > 0) {
          for (size_t q = 0; q < n; ++q) {
            if (q == p)
              continue;
            for (const GenEdge &r : m.processes[q].edges) {
              if (r.sync >= 0 || r.channel != e.channel || r.source != s.loc[q] ||
                  !guardHolds(r, s))
                continue;
              if (anyCommitted && !committed(p) && !committed(q))
                continue;
              RegionState t = s;
              apply(e, p, t);
              apply(r, q, t);
              normalise(t);
              if (invariantsHold(t))
                f(t);
            }
          }
        }
      }
  }

  /// No edge can be taken, now or after any delay the invariants allow.
  bool deadlocked(const RegionState &s) const {
    RegionState cur = s;
    for (;;) {
      bool any = false;
      forEdges(cur, [&](const RegionState &) { any = true; });
      if (any)
        return false;
      if (!canDelay(cur))
        return true;
      const RegionState next = timeSuccessor(cur);
      if (next.key() == cur.key() || !invariantsHold(next))
        return true;
      cur = next;
    }
  }

  size_t add(const RegionState &s) {
    auto found = index.find(s.key());
    if (found != index.end())
      return found->second;
    index.emplace(s.key(), states.size());
    states.push_back(s);
    return states.size() - 1;
  }

  /// For a property given on the reachable regions: which of them start an
  /// "E[]" witness, a maximal path along which the property holds.
  std::vector<char> witnesses(const std::vector<char> &phi) const {
    const size_t n = states.size();
    std::vector<char> good(n, 0);
    // Tarjan's components over the edges inside the property.
    std::vector<int> order(n, -1), low(n, 0), component(n, -1);
    std::vector<size_t> stack;
    std::vector<char> onStack(n, 0);
    int counter = 0, components = 0;
    auto inside = [&](size_t from, const Step &st) { return phi[from] && phi[st.to]; };
    for (size_t root = 0; root < n; ++root) {
      if (!phi[root] || order[root] >= 0)
        continue;
      std::vector<std::pair<size_t, size_t>> frames{{root, 0}};
      order[root] = low[root] = counter++;
      stack.push_back(root);
      onStack[root] = 1;
      while (!frames.empty()) {
        const size_t u = frames.back().first;
        size_t &next = frames.back().second;
        if (next < steps[u].size()) {
          const Step st = steps[u][next++];
          if (!inside(u, st))
            continue;
          if (order[st.to] < 0) {
            order[st.to] = low[st.to] = counter++;
            stack.push_back(st.to);
            onStack[st.to] = 1;
            frames.push_back({st.to, 0});
          } else if (onStack[st.to]) {
            low[u] = std::min(low[u], order[st.to]);
          }
          continue;
        }
        frames.pop_back();
        if (!frames.empty())
          low[frames.back().first] = std::min(low[frames.back().first], low[u]);
        if (low[u] == order[u]) {
          size_t w;
          do {
            w = stack.back();
            stack.pop_back();
            onStack[w] = 0;
            component[w] = components;
          } while (w != u);
          ++components;
        }
      }
    }
    for (size_t u = 0; u < n; ++u) {
      if (!phi[u])
        continue;
      const RegionState &s = states[u];
      // A cycle with an edge.
      for (const Step &st : steps[u])
        if (st.discrete && inside(u, st) && component[u] == component[st.to])
          good[u] = 1;
      // Time passes for ever.
      bool allBeyond = true;
      for (int c = 0; c < m.clocks; ++c)
        allBeyond &= s.ip[c] == kBeyond;
      if (allBeyond && canDelay(s))
        good[u] = 1;
      // A deadlocked end whose whole future stays inside the property.
      if (deadlocked(s)) {
        bool stays = true;
        size_t cur = u;
        while (stays) {
          size_t next = n;
          for (const Step &st : steps[cur])
            if (!st.discrete)
              next = st.to;
          if (next == n)
            break;
          stays = phi[next] != 0;
          cur = next;
        }
        if (stays)
          good[u] = 1;
      }
    }
    // Everything that reaches a good region inside the property.
    std::vector<std::vector<size_t>> back(n);
    for (size_t u = 0; u < n; ++u)
      for (const Step &st : steps[u])
        if (inside(u, st))
          back[st.to].push_back(u);
    std::vector<size_t> pending;
    for (size_t u = 0; u < n; ++u)
      if (good[u])
        pending.push_back(u);
    while (!pending.empty()) {
      const size_t u = pending.back();
      pending.pop_back();
      for (size_t w : back[u])
        if (!good[w]) {
          good[w] = 1;
          pending.push_back(w);
        }
    }
    return good;
  }

  const GenModel &m;
  std::vector<RegionState> states;
  std::vector<std::vector<Step>> steps;
  std::unordered_map<uint32_t, size_t> index;
};

/// A state property, written as query text and evaluated on regions.
struct Prop {
  enum Kind { kTrue, kAt, kVar, kClock, kDeadlock, kNot, kAnd, kOr } kind = kTrue;
  int process = 0, location = 0, value = 0;
  ClockAtom atom{0, Op::kLe, 0};
  std::shared_ptr<Prop> left, right;

  std::string text() const {
    switch (kind) {
    case kTrue:
      return "true";
    case kAt:
      return "P" + std::to_string(process) + ".L" + std::to_string(location);
    case kVar:
      return "v == " + std::to_string(value);
    case kClock:
      return atomText(atom);
    case kDeadlock:
      return "deadlock";
    case kNot:
      return "!(" + left->text() + ")";
    case kAnd:
      return "(" + left->text() + " && " + right->text() + ")";
    case kOr:
      return "(" + left->text() + " || " + right->text() + ")";
    }
    return "";
  }

  bool eval(const RegionGraph &g, const RegionState &s) const {
    switch (kind) {
    case kTrue:
      return true;
    case kAt:
      return s.loc[process] == location;
    case kVar:
      return s.v == value;
    case kClock:
      return RegionGraph::holds(s, atom);
    case kDeadlock:
      return g.deadlocked(s);
    case kNot:
      return !left->eval(g, s);
    case kAnd:
      return left->eval(g, s) && right->eval(g, s);
    case kOr:
      return left->eval(g, s) || right->eval(g, s);
    }
    return false;
  }

  bool hasDeadlock() const {
    return kind == kDeadlock || (left && left->hasDeadlock()) || (right && right->hasDeadlock());
  }
};

using PropPtr = std::shared_ptr<Prop>;

PropPtr makeNot(PropPtr p) {
  auto r = std::make_shared<Prop>();
  r->kind = Prop::kNot;
  r->left = std::move(p);
  return r;
}

PropPtr makeBinary(Prop::Kind kind, PropPtr l, PropPtr r) {
  auto p = std::make_shared<Prop>();
  p->kind = kind;
  p->left = std::move(l);
  p->right = std::move(r);
  return p;
}

/// Whether the negation-normal form of p (negated when `negated`) has a
/// disjunction, a positive deadlock atom, a negated one.
struct Shape {
  bool disjunction = false, positive = false, negative = false;
};

void shapeOf(const Prop &p, bool negated, Shape &s) {
  switch (p.kind) {
  case Prop::kDeadlock:
    (negated ? s.negative : s.positive) = true;
    break;
  case Prop::kNot:
    shapeOf(*p.left, !negated, s);
    break;
  case Prop::kAnd:
  case Prop::kOr:
    s.disjunction |= (p.kind == Prop::kOr) != negated;
    shapeOf(*p.left, negated, s);
    shapeOf(*p.right, negated, s);
    break;
  default:
    break;
  }
}

class PropGenerator {
public:
  PropGenerator(const GenModel &m, uint32_t seed) : m(m), rng(seed) {}

  int pick(int n) { return int(rng() % uint32_t(n)); }

  PropPtr atom() {
    auto p = std::make_shared<Prop>();
    switch (pick(8)) {
    case 0:
    case 1:
    case 2:
      p->kind = Prop::kAt;
      p->process = pick(int(m.processes.size()));
      p->location = pick(int(m.processes[size_t(p->process)].locations.size()));
      break;
    case 3:
      p->kind = Prop::kVar;
      p->value = pick(3);
      break;
    case 4:
    case 5:
      p->kind = Prop::kClock;
      p->atom = {pick(m.clocks), Op(pick(4)), pick(kMaxConstant + 1)};
      break;
    case 6:
      p->kind = Prop::kDeadlock;
      break;
    default:
      p->kind = Prop::kTrue;
      break;
    }
    return p;
  }

  PropPtr formula(int depth) {
    if (depth == 0 || pick(3) == 0)
      return pick(4) == 0 ? makeNot(atom()) : atom();
    switch (pick(5)) {
    case 0:
      return makeNot(formula(depth - 1));
    case 1:
    case 2:
      return makeBinary(Prop::kAnd, formula(depth - 1), formula(depth - 1));
    default:
      return makeBinary(Prop::kOr, formula(depth - 1), formula(depth - 1));
    }
  }

private:
  const GenModel &m;
  std::mt19937 rng;
};

struct Query {
  PropertyType type;
  PropPtr p, q; // q only for leads-to
  std::string text;
  bool holds = false;
};

const char *quantifier(PropertyType t) {
  switch (t) {
  case kAlways:
    return "A[] ";
  case kReachable:
    return "E<> ";
  case kPersistent:
    return "E[] ";
  case kInevitable:
    return "A<> ";
  default:
    return "";
  }
}

/// Decides `q` on the region graph.
void decide(const RegionGraph &g, Query &q) {
  const size_t n = g.states.size();
  std::vector<char> p(n), notP(n);
  for (size_t i = 0; i < n; ++i) {
    p[i] = q.p->eval(g, g.states[i]);
    notP[i] = !p[i];
  }
  const bool any = std::find(p.begin(), p.end(), 1) != p.end();
  switch (q.type) {
  case kReachable:
    q.holds = any;
    break;
  case kAlways:
    q.holds = std::find(notP.begin(), notP.end(), 1) == notP.end();
    break;
  case kPersistent:
    q.holds = n > 0 && g.witnesses(p)[0];
    break;
  case kInevitable:
    q.holds = n == 0 || !g.witnesses(notP)[0];
    break;
  case kLeadsTo: {
    std::vector<char> notQ(n);
    for (size_t i = 0; i < n; ++i)
      notQ[i] = !q.q->eval(g, g.states[i]);
    const std::vector<char> w = g.witnesses(notQ);
    q.holds = true;
    for (size_t i = 0; i < n; ++i)
      if (p[i] && w[i])
        q.holds = false;
    break;
  }
  }
}

/// The statuses a correct checker may answer: the exact one, or maybe where
/// the representation approximates or the search evaluates the deadlock
/// atom on whole states.
bool acceptable(const Query &q, int32_t representation, JobStatus got) {
  const JobStatus exact = q.holds ? kSatisfied : kNotSatisfied;
  if (got == exact)
    return true;
  if (got != kMaybe)
    return false;
  const bool universal = q.type == kAlways || q.type == kInevitable || q.type == kLeadsTo;
  const bool find = universal ? !q.holds : q.holds;
  const bool liveness = q.type == kPersistent || q.type == kInevitable || q.type == kLeadsTo;
  // Bit-state hashing may miss states that collide with others.
  if (representation == 2)
    return true;
  // Convex hulls may reach what exact zones do not.
  if (representation == 3)
    return true;
  if (!liveness)
    return false;
  // The searched property: p of "E[]", not p of "A<>", not q of "-->".
  Shape s;
  if (q.type == kLeadsTo)
    shapeOf(*q.q, true, s);
  else
    shapeOf(*q.p, q.type == kInevitable, s);
  return s.disjunction && (find ? s.positive : s.negative);
}

std::vector<Query> queriesFor(const GenModel &m, uint32_t seed) {
  PropGenerator gen(m, seed * 7919u + 3u);
  std::vector<Query> out;
  for (PropertyType t : {kReachable, kAlways, kPersistent, kInevitable, kLeadsTo})
    for (int i = 0; i < 3; ++i) {
      Query q;
      q.type = t;
      q.p = gen.formula(2);
      if (t == kLeadsTo) {
        q.q = gen.formula(2);
        q.text = q.p->text() + " --> " + q.q->text();
      } else {
        q.text = quantifier(t) + q.p->text();
      }
      out.push_back(q);
    }
  return out;
}

/// "A<> Pp.Ll" for every location but the initial one: the queries that a
/// deadlock on the way to the location decides.
std::vector<Query> inevitableLocationQueries(const GenModel &m) {
  std::vector<Query> out;
  for (size_t p = 0; p < m.processes.size(); ++p)
    for (size_t l = 1; l < m.processes[p].locations.size(); ++l) {
      Query q;
      q.type = kInevitable;
      auto at = std::make_shared<Prop>();
      at->kind = Prop::kAt;
      at->process = int(p);
      at->location = int(l);
      q.p = at;
      q.text = quantifier(q.type) + at->text();
      out.push_back(q);
    }
  return out;
}

struct Tally {
  int compared = 0, holding = 0, maybes = 0, replayed = 0;
};

/// Checks the queries drawn from `seed` on `m` under three option sets
/// against the region graph; over the seeds every representation meets
/// every order, reduction and trace option.
void compareModel(const GenModel &m, uint32_t seed, Tally &tally, bool inevitableLocations) {
  const RegionGraph graph(m);
  std::vector<Query> queries = queriesFor(m, seed);
  if (inevitableLocations)
    for (const Query &q : inevitableLocationQueries(m))
      queries.push_back(q);
  for (Query &q : queries)
    decide(graph, q);
  ParsedModel parsed(m.text);
  for (int variant = 0; variant < 3; ++variant) {
    const uint32_t mix = seed * 3 + uint32_t(variant);
    const int32_t representation = int32_t(variant == 2 ? 2 + seed % 2 : (seed + variant) % 2);
    const int32_t order = int32_t(mix % 3);
    const int32_t reduction = int32_t((mix / 3) % 3);
    const int32_t trace = int32_t((mix / 9) % 3);
    ServerOptions o = optionsOf(representation, order, reduction, trace);
    // Consecutive checks whose bounds agree continue the stored
    // exploration.
    o.reuse = (mix / 27) % 2 == 0;
    Handle<ModelChecker> checker(new ModelChecker(&parsed.system, o));
    for (const Query &q : queries) {
      Handle<TestJob> job = checkQuery(*checker, q.text);
      ASSERT_TRUE(job);
      const std::string where = q.text + " (exact " + (q.holds ? "T" : "F") + ") representation " +
                                std::to_string(representation) + " order " + std::to_string(order) +
                                " reduction " + std::to_string(reduction) + " trace " +
                                std::to_string(trace) + " seed " + std::to_string(seed) + "\n" +
                                m.text;
      EXPECT_TRUE(acceptable(q, representation, job->status))
          << "got " << statusName(job->status) << " for " << where;
      ++tally.compared;
      tally.holding += q.holds;
      tally.maybes += job->status == kMaybe;
      if (job->trace) {
        // A trace replays from the start to a state showing the verdict.
        Handle<Path> end = replayJobTrace(*checker, *job);
        EXPECT_TRUE(end) << "trace does not replay: " << where;
        ++tally.replayed;
      } else {
        const bool universal = q.type == kAlways || q.type == kInevitable || q.type == kLeadsTo;
        const bool find = universal ? !q.holds : q.holds;
        EXPECT_FALSE(trace != 0 && find && representation < 2 && job->status != kMaybe)
            << "no trace: " << where;
      }
    }
  }
}

TEST(RegionExplorer, EveryQueryKindAgreesWithTheRegionGraph) {
  Tally tally;
  for (uint32_t seed = 1; seed <= 32; ++seed)
    compareModel(generate(seed, kFeatures), seed, tally, false);
  // The generated queries are not all of one answer, and the exact
  // representations decide most of them.
  EXPECT_GT(tally.holding, tally.compared / 5);
  EXPECT_LT(tally.holding, tally.compared * 4 / 5);
  EXPECT_LT(tally.maybes, tally.compared / 3);
  EXPECT_GT(tally.replayed, 50);
}

/// One process: L0 must be left by x0 = `bound`, by one edge to L1 with the
/// guard `guard` (none when empty) and the update "v = `assign`" (none when
/// negative); L1 has the invariant `invariant` (none when null) and
/// `varInvariant`.
GenModel oneEdge(int bound, std::vector<ClockAtom> guard, int assign, const ClockAtom *invariant,
                 int varInvariant) {
  GenModel m;
  m.features = kClockFreeInvariants;
  GenProcess p;
  p.locations.resize(2);
  p.locations[0].hasInvariant = true;
  p.locations[0].invariant = {0, Op::kLe, bound};
  p.locations[1].hasInvariant = invariant != nullptr;
  if (invariant)
    p.locations[1].invariant = *invariant;
  p.locations[1].varInvariant = varInvariant;
  GenEdge e;
  e.source = 0;
  e.target = 1;
  e.guard = std::move(guard);
  e.varAssign = assign;
  p.edges.push_back(e);
  m.processes.push_back(p);
  m.text = modelText(m);
  return m;
}

// An edge whose update breaks its target's invariant ("v == k"), or whose
// target's invariant is false, fires from no valuation, whatever its guard:
// its source deadlocks and, with an invariant, locks time.
TEST(RegionExplorer, ClockFreeInvariantsAgreeWithTheRegionGraph) {
  Tally tally;
  const ClockAtom atMostOne{0, Op::kLe, 1};
  const GenModel shapes[] = {
      oneEdge(1, {}, -1, nullptr, kFalseInvariant),
      oneEdge(1, {{0, Op::kGe, 1}}, -1, nullptr, kFalseInvariant),
      oneEdge(1, {}, 1, nullptr, 0),
      oneEdge(1, {}, -1, &atMostOne, kFalseInvariant),
      // The guard admits the edge from x0 = 2 on, the invariant up to 1.
      oneEdge(3, {{0, Op::kGe, 2}}, -1, &atMostOne, -1),
  };
  uint32_t seed = 0;
  for (const GenModel &m : shapes)
    compareModel(m, ++seed, tally, true);
  for (seed = 1; seed <= 12; ++seed)
    compareModel(generate(seed, kClockFreeInvariants), seed, tally, true);
  EXPECT_GT(tally.holding, tally.compared / 5);
  EXPECT_LT(tally.holding, tally.compared * 4 / 5);
}

} // namespace
} // namespace drivertest
} // namespace checker
