/*
 * Builds random timed-automaton models from a seed and prints them as model text. generate draws
 * clock count, processes, locations and edges from a seeded mt19937, so equal seeds and features
 * give equal models, then stores the text from modelText. modelText writes the declarations, each
 * process through writeProcess and writeEdge, and the system line. atomText and atomHoldsAt give a
 * clock atom's text and its truth at an integer value.
 */
#include "random_model.h"

#include <cassert>
#include <ostream>
#include <random>
#include <sstream>

namespace checker {
namespace drivertest {

// The operator strings follow the Op order used in atomHoldsAt; for example clock 1, kGe, 3 gives
// "x1 >= 3".
std::string atomText(const ClockAtom &a) {
  static const char *const kOps[] = {" <= ", " < ", " >= ", " > "};
  return "x" + std::to_string(a.clock) + kOps[int(a.op)] + std::to_string(a.c);
}

bool atomHoldsAt(const ClockAtom &a, int value) {
  switch (a.op) {
  case Op::kLe:
    return value <= a.c;
  case Op::kLt:
    return value < a.c;
  case Op::kGe:
    return value >= a.c;
  case Op::kGt:
    return value > a.c;
  }
  // Reached only for an op outside the four enumerators.
  return false;
}

namespace {

/// Writes one edge label, "keyword a<separator>b; ", or nothing when there
/// are no items.
void writeLabel(std::ostream &out, const char *keyword, const std::vector<std::string> &items,
                const char *separator) {
  // With no items nothing is written, so an edge without guard or updates prints as "{ }".
  if (items.empty())
    return;
  out << keyword << " ";
  for (size_t i = 0; i < items.size(); ++i)
    out << (i ? separator : "") << items[i];
  out << "; ";
}

void writeEdge(std::ostream &out, const GenEdge &edge) {
  out << "L" << edge.source << " -> L" << edge.target << " { ";
  std::vector<std::string> guard;
  for (const ClockAtom &a : edge.guard)
    guard.push_back(atomText(a));
  if (edge.varGuard >= 0)
    guard.push_back("v == " + std::to_string(edge.varGuard));
  writeLabel(out, "guard", guard, " && ");
  // The channel index picks a character of "aub", matching the declarations in modelText: 0 is a,
  // 1 is the urgent u, 2 is the broadcast b; a positive sync sends, a negative one receives.
  if (edge.sync)
    out << "sync "
        << "aub"[edge.channel] << (edge.sync > 0 ? "!" : "?") << "; ";
  std::vector<std::string> assign;
  for (int k : edge.resets)
    assign.push_back("x" + std::to_string(k) + " = 0");
  if (edge.varAssign >= 0)
    assign.push_back("v = " + std::to_string(edge.varAssign));
  writeLabel(out, "assign", assign, ", ");
  out << "}";
}

void writeProcess(std::ostream &out, size_t p, const GenProcess &proc) {
  out << "process P" << p << "() {\n  state ";
  for (size_t l = 0; l < proc.locations.size(); ++l) {
    out << (l ? ", L" : "L") << l;
    const GenLocation &loc = proc.locations[l];
    std::vector<std::string> invariant;
    if (loc.hasInvariant)
      invariant.push_back(atomText(loc.invariant));
    // A varInvariant equal to kFalseInvariant prints "false"; any other non-negative value prints
    // as a test on v.
    if (loc.varInvariant == kFalseInvariant)
      invariant.push_back("false");
    else if (loc.varInvariant >= 0)
      invariant.push_back("v == " + std::to_string(loc.varInvariant));
    if (!invariant.empty()) {
      out << " { ";
      for (size_t i = 0; i < invariant.size(); ++i)
        out << (i ? " && " : "") << invariant[i];
      out << " }";
    }
  }
  out << ";\n";
  // The first letter tells the two kinds apart; a kind with no locations writes no line.
  for (const char *kind : {"commit", "urgent"}) {
    std::vector<std::string> names;
    for (size_t l = 0; l < proc.locations.size(); ++l)
      if (kind[0] == 'c' ? proc.locations[l].committed : proc.locations[l].urgent)
        names.push_back("L" + std::to_string(l));
    if (names.empty())
      continue;
    out << "  " << kind;
    for (size_t i = 0; i < names.size(); ++i)
      out << (i ? ", " : " ") << names[i];
    out << ";\n";
  }
  // L0 is always the initial location, which is why committed and urgent marks are never put on
  // it.
  out << "  init L0;\n  trans ";
  for (size_t e = 0; e < proc.edges.size(); ++e) {
    out << (e ? ",\n        " : "");
    writeEdge(out, proc.edges[e]);
  }
  out << ";\n}\n";
}

} // namespace

std::string modelText(const GenModel &m) {
  std::ostringstream out;
  out << "clock";
  for (int k = 0; k < m.clocks; ++k)
    out << (k ? ", x" : " x") << k;
  // v is always declared with range 0 to 2, which holds every value the edges test or assign
  // (pick(3)).
  out << ";\nint[0,2] v;\n";
  if (m.features.channels)
    out << "chan a;\nurgent chan u;\nbroadcast chan b;\n";
  for (size_t p = 0; p < m.processes.size(); ++p)
    writeProcess(out, p, m.processes[p]);
  out << "system ";
  for (size_t p = 0; p < m.processes.size(); ++p)
    out << (p ? ", P" : "P") << p;
  out << ";\n";
  return out.str();
}

GenModel generate(uint32_t seed, const GenFeatures &features) {
  assert(features.maxConstant >= 1);
  std::mt19937 rng(seed);
  // Returns a value in [0, n); n must be positive.
  auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
  const int maxConstant = features.maxConstant;
  GenModel m;
  m.features = features;
  // Between 1 and kMaxGenClocks clocks, and between 1 and kMaxGenProcesses processes.
  m.clocks = 1 + pick(kMaxGenClocks);
  const int processCount = 1 + pick(kMaxGenProcesses);
  auto guardAtom = [&] {
    return ClockAtom{pick(m.clocks),
                     features.strict ? Op(pick(4)) : (pick(2) == 0 ? Op::kGe : Op::kLe),
                     pick(maxConstant + 1)};
  };
  for (int p = 0; p < processCount; ++p) {
    GenProcess proc;
    // Each process has 2 to 4 locations and, below, 2 to 5 edges with uniform source and target,
    // so self-loops occur.
    proc.locations.resize(size_t(2 + pick(3)));
    for (size_t l = 0; l < proc.locations.size(); ++l) {
      GenLocation &loc = proc.locations[l];
      loc.hasInvariant = pick(3) == 0;
      // An upper bound the start (every clock 0) meets.
      loc.invariant = {pick(m.clocks), features.strict && pick(3) == 0 ? Op::kLt : Op::kLe,
                       1 + pick(maxConstant)};
      // Committed and urgent exclude each other; each is drawn with chance 1 in 7.
      loc.committed = features.urgency && l > 0 && pick(7) == 0;
      loc.urgent = features.urgency && l > 0 && !loc.committed && pick(7) == 0;
      // Half of them alone: only an invariant without clocks lets an edge
      // without clock guards skip the zone computation.
      if (features.clockFreeInvariants && l > 0 && pick(2) == 0) {
        loc.varInvariant = pick(kFalseInvariant + 1);
        loc.hasInvariant = loc.hasInvariant && pick(2) == 0;
      }
    }
    const int edges = 2 + pick(4);
    for (int e = 0; e < edges; ++e) {
      GenEdge edge;
      edge.source = pick(int(proc.locations.size()));
      edge.target = pick(int(proc.locations.size()));
      for (int n = pick(3); n > 0; --n)
        edge.guard.push_back(guardAtom());
      if (pick(4) == 0)
        edge.varGuard = pick(3);
      // Synchronisation needs a second process to partner with.
      if (features.channels && processCount > 1 && pick(2) == 0) {
        edge.sync = pick(2) ? 1 : -1;
        edge.channel = pick(3);
        // Edges on the urgent channel and receivers on the broadcast channel lose their clock
        // guards; only the guard on v stays.
        if (edge.channel == 1 || (edge.channel == 2 && edge.sync < 0))
          edge.guard.clear();
      }
      for (int k = 0; k < m.clocks; ++k)
        if (pick(3) == 0)
          edge.resets.push_back(k);
      // Only unsynchronised edges write v: the order of the two updates of
      // a synchronisation does not enter the comparisons.
      if (edge.sync == 0 && pick(3) == 0)
        edge.varAssign = pick(3);
      proc.edges.push_back(edge);
    }
    m.processes.push_back(proc);
  }
  // The text is produced last so it reflects the finished structure.
  m.text = modelText(m);
  return m;
}

} // namespace drivertest
} // namespace checker
