/*
 * Implements the extrapolation stages that widen a state's zone before it is stored. On its first
 * activation the compound stage builds a chain that runs active-clock reduction, then a split
 * (only when difference constraints exist), then basic extrapolation, then output; each state is
 * then handed to the chain's head. The local and LU stages build their tables in `activate`
 * instead. They gather the property's, invariants' and guards' constants per location and
 * propagate them backwards over edges that do not reset the clock, until nothing changes. `put`
 * then takes the maximum over the state's current locations and extrapolates the zone with it.
 */
#include "engine/normalisation_filters.h"

#include "dbm/dbm.h"
#include "model/control_state.h"
#include "model/edge.h"
#include "model/process.h"
#include "model/tables.h"
#include "pipeline/keys.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {

// At least 1, so every array keeps the reference clock's slot even when the model has no clocks.
int32_t clockDimension() { return std::max<int32_t>(1, model::ClockInfo::size()); }

/// Keeps SYSTEM and EXPRESSION_INFO; true when the key was one of them.
bool keepConfiguration(const char *key, void *value, base::Handle<model::System> &system,
                       NormalisationInfo &info, bool &hasInfo) {
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
    return true;
  }
  if (key == pipeline::keys::EXPRESSION_INFO) {
    // The record is copied, so the caller's object need not outlive the stage.
    info = *static_cast<const NormalisationInfo *>(value);
    hasInfo = true;
    return true;
  }
  return false;
}

void raiseTo(int32_t &v, int32_t c) {
  if (c > v)
    v = c;
}

} // namespace

bool zoneMeets(const model::region &zone, uint32_t i, uint32_t j, int32_t bound) {
  // 1 - b is the raw bound of the complement on x[j] - x[i]: for x[i] - x[j] <= 3 (raw 7) it is
  // -6, that is x[j] - x[i] < -3. The zone meets the constraint unless its own bound on x[j] -
  // x[i] is at least that tight.
  return zone.at(i, j) <= bound || zone.at(j, i) > 1 - bound;
}

// -- NormalisationFilter ------------------------------------------------------

void NormalisationFilter::setProperty(const char *key, void *value) {
  keepConfiguration(key, value, system, info, hasInfo);
  // Kept keys are forwarded as well; `activate` passes SYSTEM and EXPRESSION_INFO itself to the
  // reduction stage it builds.
  collection.setProperty(key, value);
}

void NormalisationFilter::activate() {
  assert(system && hasInfo && output);
  // `head` marks a chain that is already built, so a second activation does not add a second chain
  // to the collection.
  if (head) {
    collection.activate();
    return;
  }
  NormalisationInfo bounds = info;
  // Only this copy is widened by the system's invariants and guards, and it feeds the basic and
  // split stages; the reduction stage gets the unwidened `info`.
  system->accept(bounds);

  BasicNormFilter *basic = new BasicNormFilter(bounds);
  collection.add(basic);
  // The chain is built back to front, each stage connected to the one after it, so `head` ends up
  // as the reduction stage.
  basic->connect(output);
  StateFilter *next = basic;
  if (!bounds.differences.empty()) {
    SplitFilter *split = new SplitFilter(bounds.differences);
    collection.add(split);
    split->connect(next);
    next = split;
  }
  ActiveClockReductionFilter *active = new ActiveClockReductionFilter();
  collection.add(active);
  active->setProperty(pipeline::keys::SYSTEM, system.get());
  active->setProperty(pipeline::keys::EXPRESSION_INFO, &info);
  active->connect(next);
  head = active;
  collection.activate();
}

bool NormalisationFilter::put(model::GlobalState *state) {
  assert(head);
  return head->put(state);
}

// -- Difference families --------------------------------------------------

std::vector<DifferenceFamily> groupDifferences(const std::set<DifferenceConstraint> &constraints) {
  std::vector<DifferenceFamily> families;
  for (const DifferenceConstraint &d : constraints) {
    // A new family starts whenever the pair differs from the last one's. Constraints of one clock
    // pair must therefore be adjacent in the set's order to form a single family.
    if (families.empty() || families.back().i != d.i || families.back().j != d.j)
      families.push_back({d.i, d.j, {}});
    families.back().bounds.push_back(d.bound); // the set orders them
  }
  return families;
}

namespace {

/// The first bound of the family that a non-empty closed zone meets: the
/// constraint x[i] - x[j] against b leaves a valuation of the zone exactly
/// when b > 1 - zone[j][i] (b > dbm_raw_negate, formed in 64 bits).
std::vector<int32_t>::const_iterator firstMet(const DifferenceFamily &family,
                                              const model::region &zone) {
  // For example, zone[j][i] = -3 (x[i] - x[j] >= 2) gives below = 4. With bounds {3, 5, 7},
  // upper_bound picks 5 (x[i] - x[j] <= 2), the first bound above 4.
  const int64_t below = int64_t(1) - zone.at(family.j, family.i);
  return std::upper_bound(family.bounds.begin(), family.bounds.end(), below,
                          [](int64_t value, int32_t bound) { return value < bound; });
}

/// The first bound whose constraint holds on the whole zone
/// (zone[i][j] <= b): the bounds from firstMet up to it are straddled.
std::vector<int32_t>::const_iterator firstHolding(const DifferenceFamily &family,
                                                  const model::region &zone) {
  // This is the first bound >= zone[i][j]. With zone[i][j] = 7 and bounds {3, 5, 7}, it is 7.
  return std::lower_bound(family.bounds.begin(), family.bounds.end(), zone.at(family.i, family.j));
}

} // namespace

// -- SplitFilter --------------------------------------------------------------

SplitFilter::SplitFilter(const std::set<DifferenceConstraint> &constraints)
    : families(groupDifferences(constraints)) {
  std::reverse(families.begin(), families.end());
}

bool SplitFilter::put(model::GlobalState *state) {
  // Pieces above `base` belong to this call; an exception gives them back.
  const size_t base = pending.size();
  // The guard also runs on a normal return, but by then the loop has emptied the stack down to
  // `base`, so it only acts when something throws.
  struct GiveBack {
    std::vector<Piece> &pending;
    size_t base;
    ~GiveBack() {
      for (size_t k = base; k < pending.size(); ++k)
        pending[k].state->release();
      pending.resize(base);
    }
  } giveBack{pending, base};
  try {
    // Each pair adds at most one piece on top of the one it cuts from.
    pending.reserve(base + families.size() + 1);
  } catch (...) {
    // The state is not on the stack yet, so the guard would not release it; it is released here.
    state->release();
    throw;
  }
  // The whole state goes in uncut, facing the first pair.
  pending.push_back({state, 0, 0});
  bool accepted = false;
  while (pending.size() > base) {
    // `top` stays valid across the push further down only because of the reservation. The depth
    // never exceeds base + families + 1, since each piece above another belongs to a later pair.
    Piece &top = pending.back();
    if (top.family == families.size()) {
      model::GlobalState *done = top.state;
      // The piece is popped before it is handed on, so the guard never releases a state the output
      // has already taken.
      pending.pop_back();
      accepted |= output->put(done);
      continue;
    }
    const DifferenceFamily &family = families[top.family];
    model::region &zone = *top.state->zone;
    // The straddled bounds, of a zone not cut yet for this pair: interval
    // `cell` lies between the bound before it (excluded) and its own.
    const auto first = firstMet(family, zone);
    // `max` keeps `last` from falling before `first`, so the straddled range is never negative.
    const auto last = std::max(first, firstHolding(family, zone));
    const auto cell = first + static_cast<std::ptrdiff_t>(top.cell);
    // Take x[i] - x[j] in [1,3] (zone[i][j] = 7, zone[j][i] = -1) and bounds {3, 5, 7}. Here
    // `first` is 3 and `last` is 7. Cell 0 cuts off [1,1] and cell 1 cuts off (1,2]. Then the top
    // itself keeps (2,3] under the complement 1 - 5 = -4.
    if (cell == last) {
      // The last interval, above every straddled bound, is what is left of
      // the piece itself.
      if (last != first)
        dbm_constrain_one(zone.bounds(), zone.getDim(), family.j, family.i, 1 - *(last - 1));
      top.family += 1;
      top.cell = 0;
      continue;
    }
    // Pieces are clones of the top, which is not yet cut. The top is narrowed only once, to the
    // last interval.
    model::GlobalState *piece = top.state->clone();
    try {
      model::region &cut = *piece->zone;
      if (cell != first)
        dbm_constrain_one(cut.bounds(), cut.getDim(), family.j, family.i, 1 - *(cell - 1));
      dbm_constrain_one(cut.bounds(), cut.getDim(), family.i, family.j, *cell);
    } catch (...) {
      // The clone is not on the stack yet, so the guard would miss it; a failed cut releases it
      // here.
      piece->release();
      throw;
    }
    // `cell` advances before the push, so the top resumes at its next interval once the piece and
    // everything cut from it have left.
    top.cell += 1;
    pending.push_back({piece, top.family + 1, 0}); // the room was reserved
  }
  return accepted;
}

// -- BasicNormFilter ----------------------------------------------------------

BasicNormFilter::BasicNormFilter(const NormalisationInfo &info)
    : families(groupDifferences(info.differences)) {
  // Clocks beyond the record keep kUnsetBound, and record entries beyond the dimension are
  // ignored.
  maxBounds.assign(static_cast<size_t>(clockDimension()), kUnsetBound);
  size_t n = std::min(maxBounds.size(), info.maxLower.size());
  for (size_t k = 0; k < n; ++k)
    maxBounds[k] = info.maxBound(k);
  // At most two sides are kept per pair, so `put` never grows this vector.
  remembered.reserve(2 * families.size());
}

bool BasicNormFilter::put(model::GlobalState *state) {
  model::region &zone = *state->zone;
  uint32_t dim = zone.getDim();
  // The last state's sides would otherwise be re-imposed on this one.
  remembered.clear();
  for (const DifferenceFamily &family : families) {
    // The zone meets the bounds from `met` on and none before: the first
    // bound met, and the complement of the last one missed, imply the sides
    // of all the others.
    const auto met = firstMet(family, zone);
    if (met != family.bounds.end())
      remembered.push_back({family.i, family.j, *met});
    if (met != family.bounds.begin())
      remembered.push_back({family.j, family.i, 1 - *(met - 1)});
  }
  assert(maxBounds.size() >= dim);
  // Extrapolation may widen the zone across a difference constraint. Re-imposing the remembered
  // sides afterwards returns it to the side it lay on.
  dbm_extrapolate_max_per_entry(zone.bounds(), dim, maxBounds.data());
  for (const DifferenceConstraint &d : remembered)
    dbm_constrain_one(zone.bounds(), dim, d.i, d.j, d.bound);
  return output->put(state);
}

// -- LocalNormalisationFilter -------------------------------------------------

void LocalNormalisationFilter::setProperty(const char *key, void *value) {
  keepConfiguration(key, value, system, info, hasInfo);
}

void LocalNormalisationFilter::activate() {
  assert(system && hasInfo && output);
  dimension = clockDimension();
  // `put` uses kClockSlots-entry arrays on the stack, so the dimension must fit in them.
  assert(dimension <= kClockSlots);
  const size_t dim = static_cast<size_t>(dimension);
  auto raiseBy = [dim](std::vector<int32_t> &v, const NormalisationInfo &r) {
    size_t n = std::min(dim, r.maxLower.size());
    for (size_t k = 0; k < n; ++k)
      raiseTo(v[k], r.maxBound(k));
  };
  const auto &processes = system->getProcesses();
  // `assign` discards the old table, so a repeated activation rebuilds it rather than adding to
  // it.
  localMax.assign(processes.size(), {});
  for (size_t p = 0; p < processes.size(); ++p) {
    const model::Process &process = *processes[p];
    // Rows are indexed by `location->index` within the process, so each index must be below
    // locations.size().
    localMax[p].assign(process.locations.size(), std::vector<int32_t>(dim, kUnsetBound));
    for (model::ControlState *location : process.locations) {
      std::vector<int32_t> &v = localMax[p][static_cast<size_t>(location->index)];
      raiseBy(v, info);
      NormalisationInfo own;
      location->accept(own);
      raiseBy(v, own);
      for (const base::Handle<model::Edge> &edge :
           process.outgoing[static_cast<size_t>(location->index)]) {
        NormalisationInfo guard;
        edge->accept(guard);
        raiseBy(v, guard);
      }
    }
    // Each location takes a clock's constant from the edge's target when the edge does not reset
    // that clock. If A goes to B without resetting x, B's 10 raises A's 3 to 10. Values only rise,
    // so the loop ends when a full pass changes nothing.
    bool changed = true;
    while (changed) {
      changed = false;
      for (const base::Handle<model::Edge> &edge : process.getEdges()) {
        std::vector<int32_t> &s = localMax[p][static_cast<size_t>(edge->source->index)];
        const std::vector<int32_t> &t = localMax[p][static_cast<size_t>(edge->target->index)];
        for (size_t c = 0; c < dim; ++c) {
          if (t[c] > s[c] && !edge->resetClocks.count(static_cast<int>(c))) {
            s[c] = t[c];
            changed = true;
          }
        }
      }
    }
  }
}

bool LocalNormalisationFilter::put(model::GlobalState *state) {
  int32_t max[kClockSlots];
  // The reference clock is fixed at 0. The other clocks start unset and are raised by each
  // process's current location.
  max[0] = 0;
  for (int32_t k = 1; k < dimension; ++k)
    max[k] = kUnsetBound;
  model::ControlState *const *locations = state->locations();
  for (int32_t p = 0; p < state->processCount; ++p) {
    const int32_t *v =
        localMax[static_cast<size_t>(p)][static_cast<size_t>(locations[p]->index)].data();
    for (int32_t k = 1; k < dimension; ++k)
      raiseTo(max[k], v[k]);
  }
  model::region &zone = *state->zone;
  assert(static_cast<int32_t>(zone.getDim()) == dimension);
  dbm_extrapolate_max(zone.bounds(), zone.getDim(), max);
  return output->put(state);
}

// -- LULocalNormalisationFilter -----------------------------------------------

namespace {

/// Merges (c, l, u) into `entries`; true when they changed.
bool merge(std::vector<LUEntry> &entries, int32_t clock, int32_t lower, int32_t upper) {
  // Each clock has at most one entry, found by a linear search. An entry that already dominates
  // both constants reports no change, which is what lets propagation stop.
  for (LUEntry &e : entries) {
    if (e.clock != clock)
      continue;
    if (e.lower >= lower && e.upper >= upper)
      return false;
    e.lower = std::max(e.lower, lower);
    e.upper = std::max(e.upper, upper);
    return true;
  }
  entries.push_back({clock, lower, upper});
  return true;
}

void addRecord(std::vector<LUEntry> &entries, const NormalisationInfo &r, int32_t clocks) {
  // The reference clock's constants are always 0, so this never adds; kept
  // so that a record with a positive constant there would be honoured.
  if (r.maxLower[0] > 0 || r.maxUpper[0] > 0)
    merge(entries, 0, r.maxLower[0], r.maxUpper[0]);
  // `n` respects both the record's length and the clock count.
  int32_t n = std::min(clocks, r.dimension());
  for (int32_t c = 1; c < n; ++c) {
    int32_t l = r.maxLower[static_cast<size_t>(c)];
    int32_t u = r.maxUpper[static_cast<size_t>(c)];
    // Clocks with neither constant get no entry, so a location lists only the clocks it compares.
    if (l == kUnsetBound && u == kUnsetBound)
      continue;
    merge(entries, c, l, u);
  }
}

} // namespace

void LULocalNormalisationFilter::setProperty(const char *key, void *value) {
  keepConfiguration(key, value, system, info, hasInfo);
}

void LULocalNormalisationFilter::activate() {
  assert(system && hasInfo && output);
  dimension = clockDimension();
  assert(dimension <= kClockSlots);
  processCount = system->processCount();
  // The table is indexed by the global `location->id`, unlike the local filter's per-process
  // index.
  luTable.assign(static_cast<size_t>(system->locationCount()), {});
  const int32_t clocks = model::ClockInfo::size();
  for (const base::Handle<model::Process> &process : system->getProcesses()) {
    for (model::ControlState *location : process->locations) {
      std::vector<LUEntry> &entries = luTable[static_cast<size_t>(location->id)];
      addRecord(entries, info, clocks);
      NormalisationInfo own;
      location->accept(own);
      addRecord(entries, own, clocks);
      for (const base::Handle<model::Edge> &edge :
           process->outgoing[static_cast<size_t>(location->index)]) {
        NormalisationInfo guard;
        edge->accept(guard);
        addRecord(entries, guard, clocks);
      }
    }
  }
  for (const base::Handle<model::Process> &process : system->getProcesses()) {
    bool changed = true;
    while (changed) {
      changed = false;
      for (const base::Handle<model::Edge> &edge : process->getEdges()) {
        std::vector<LUEntry> &s = luTable[static_cast<size_t>(edge->source->id)];
        const std::vector<LUEntry> &t = luTable[static_cast<size_t>(edge->target->id)];
        // By index and by value: s and t are the same vector on a self-loop.
        for (size_t k = 0; k < t.size(); ++k) {
          LUEntry e = t[k];
          // A clock reset on the edge does not carry its target's constants back to the source.
          if (e.clock >= dimension || edge->resetClocks.count(e.clock))
            continue;
          changed |= merge(s, e.clock, e.lower, e.upper);
        }
      }
    }
  }
}

bool LULocalNormalisationFilter::put(model::GlobalState *state) {
  int32_t lower[kClockSlots];
  int32_t upper[kClockSlots];
  lower[0] = upper[0] = 0;
  for (int32_t k = 1; k < dimension; ++k)
    lower[k] = upper[k] = kUnsetBound;
  model::ControlState *const *locations = state->locations();
  for (int32_t p = 0; p < state->processCount; ++p) {
    // Each process adds the entries of its current location; clocks that no location lists keep
    // kUnsetBound.
    for (const LUEntry &e : luTable[static_cast<size_t>(locations[p]->id)]) {
      raiseTo(lower[e.clock], e.lower);
      raiseTo(upper[e.clock], e.upper);
    }
  }
  model::region &zone = *state->zone;
  assert(static_cast<int32_t>(zone.getDim()) == dimension);
  dbm_extrapolate_lower_upper(zone.bounds(), zone.getDim(), lower, upper);
  return output->put(state);
}

// Each call returns a new, unconfigured stage that the caller owns.
pipeline::Connectable *newNormalisationFilter() { return new NormalisationFilter(); }
pipeline::Connectable *newLocalNormalisationFilter() { return new LocalNormalisationFilter(); }
pipeline::Connectable *newLULocalNormalisationFilter() { return new LULocalNormalisationFilter(); }

} // namespace engine
