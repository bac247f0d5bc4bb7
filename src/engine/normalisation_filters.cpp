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

int32_t clockDimension() { return std::max<int32_t>(1, model::ClockInfo::size()); }

/// Keeps SYSTEM and EXPRESSION_INFO; true when the key was one of them.
bool keepConfiguration(const char *key, void *value, base::Handle<model::System> &system,
                       NormalisationInfo &info, bool &hasInfo) {
  if (key == pipeline::keys::SYSTEM) {
    system = static_cast<model::System *>(value);
    return true;
  }
  if (key == pipeline::keys::EXPRESSION_INFO) {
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
  return zone.at(i, j) <= bound || zone.at(j, i) > 1 - bound;
}

// -- NormalisationFilter ------------------------------------------------------

void NormalisationFilter::setProperty(const char *key, void *value) {
  keepConfiguration(key, value, system, info, hasInfo);
  collection.setProperty(key, value);
}

void NormalisationFilter::activate() {
  assert(system && hasInfo && output);
  if (head) {
    collection.activate();
    return;
  }
  NormalisationInfo bounds = info;
  system->accept(bounds);

  BasicNormFilter *basic = new BasicNormFilter(bounds);
  collection.add(basic);
  basic->connect(output);
  StateFilter *next = basic;
  for (const DifferenceConstraint &d : bounds.differences) {
    SplitFilter *split = new SplitFilter(d.i, d.j, d.bound);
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

// -- SplitFilter --------------------------------------------------------------

bool SplitFilter::put(model::GlobalState *state) {
  model::region &zone = *state->zone;
  if (!zoneMeets(zone, constraint.i, constraint.j, constraint.bound) ||
      !zoneMeets(zone, complement.i, complement.j, complement.bound))
    return output->put(state);
  model::OwnedState first(state);
  model::OwnedState second(state->clone());
  dbm_constrain_one(zone.bounds(), zone.getDim(), constraint.i, constraint.j, constraint.bound);
  const bool r1 = output->put(first.take());
  model::region &otherZone = *second.state->zone;
  dbm_constrain_one(otherZone.bounds(), otherZone.getDim(), complement.i, complement.j,
                    complement.bound);
  const bool r2 = output->put(second.take());
  return r2 || r1;
}

// -- BasicNormFilter ----------------------------------------------------------

BasicNormFilter::BasicNormFilter(const NormalisationInfo &bounds) : info(bounds) {
  maxBounds.assign(static_cast<size_t>(clockDimension()), kUnsetBound);
  size_t n = std::min(maxBounds.size(), info.maxLower.size());
  for (size_t k = 0; k < n; ++k)
    maxBounds[k] = info.maxBound(k);
  remembered.reserve(info.differences.size());
}

bool BasicNormFilter::put(model::GlobalState *state) {
  model::region &zone = *state->zone;
  uint32_t dim = zone.getDim();
  remembered.clear();
  for (const DifferenceConstraint &d : info.differences) {
    if (zoneMeets(zone, d.i, d.j, d.bound))
      remembered.push_back(d);
    else
      remembered.push_back({d.j, d.i, 1 - d.bound});
  }
  assert(maxBounds.size() >= dim);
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
  assert(dimension <= kMaxClocks);
  const size_t dim = static_cast<size_t>(dimension);
  auto raiseBy = [dim](std::vector<int32_t> &v, const NormalisationInfo &r) {
    size_t n = std::min(dim, r.maxLower.size());
    for (size_t k = 0; k < n; ++k)
      raiseTo(v[k], r.maxBound(k));
  };
  const auto &processes = system->getProcesses();
  localMax.assign(processes.size(), {});
  for (size_t p = 0; p < processes.size(); ++p) {
    const model::Process &process = *processes[p];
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
  int32_t max[kMaxClocks];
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
  int32_t n = std::min(clocks, r.dimension());
  for (int32_t c = 1; c < n; ++c) {
    int32_t l = r.maxLower[static_cast<size_t>(c)];
    int32_t u = r.maxUpper[static_cast<size_t>(c)];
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
  assert(dimension <= kMaxClocks);
  processCount = system->processCount();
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
          if (e.clock >= dimension || edge->resetClocks.count(e.clock))
            continue;
          changed |= merge(s, e.clock, e.lower, e.upper);
        }
      }
    }
  }
}

bool LULocalNormalisationFilter::put(model::GlobalState *state) {
  int32_t lower[kMaxClocks];
  int32_t upper[kMaxClocks];
  lower[0] = upper[0] = 0;
  for (int32_t k = 1; k < dimension; ++k)
    lower[k] = upper[k] = kUnsetBound;
  model::ControlState *const *locations = state->locations();
  for (int32_t p = 0; p < state->processCount; ++p) {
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

pipeline::Connectable *newNormalisationFilter() { return new NormalisationFilter(); }
pipeline::Connectable *newLocalNormalisationFilter() { return new LocalNormalisationFilter(); }
pipeline::Connectable *newLULocalNormalisationFilter() { return new LULocalNormalisationFilter(); }

} // namespace engine
