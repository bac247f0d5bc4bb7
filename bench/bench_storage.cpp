// Memory and speed of the state stores.
//
// Memory counters ("B/state") count what the stores hold: key records, bucket
// arrays, the words cut from a set's allocator (vectors and encoded zones)
// and interned nodes; untouched pool memory is virtual and not counted.
//
// States are synthetic but shaped like an exploration's: 10 processes of 4
// locations, 3 small integer variables, one meta variable, and zones reached
// from the zero zone by delays, upper bounds, guards and clock resets with
// constants up to 5, at dimensions 3, 11 and 31.
#include <benchmark/benchmark.h>

#include "dbm/dbm.h"
#include "model/expression.h"
#include "model/global_state.h"
#include "model/process.h"
#include "model/system.h"
#include "model/tables.h"
#include "pipeline/keys.h"
#include "storage/bit_state.h"
#include "storage/convex_hull_state_set.h"
#include "storage/discrete_storage.h"
#include "storage/shared_state_set.h"
#include "storage/simple_passed_waiting_list.h"
#include "storage/storage_state_set.h"
#include "storage/sweep_line.h"
#include "storage/zone_storage.h"

#include "base/hash.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kProcesses = 10;
constexpr int kLocations = 4;
constexpr int kIntegers = 3;

// The global tables and a system of the synthetic shape with `dim` clocks.
struct Model {
  model::SystemHandle system;
  std::vector<std::vector<model::ControlState *>> locations;
  uint32_t dim;

  explicit Model(uint32_t dim) : dim(dim) {
    model::ChannelInfo::clear();
    model::ClockInfo::clear();
    model::integerTable.clear();
    model::metaTable.clear();
    for (uint32_t c = 0; c < dim; ++c)
      model::ClockInfo::add(c == 0 ? "t(0)" : "x" + std::to_string(c));
    for (int i = 0; i < kIntegers; ++i)
      model::integerTable.add("v" + std::to_string(i), 0, 100, 0);
    model::metaTable.add("#m", 0, 1000000, 0);
    system = model::SystemHandle(new model::System(kProcesses * kLocations));
    locations.resize(kProcesses);
    for (int p = 0; p < kProcesses; ++p) {
      system->addProcess(base::Handle<model::Process>(new model::Process(kLocations, "P")));
      for (int l = 0; l < kLocations; ++l)
        locations[p].push_back(system->addLocation(p, l, "L" + std::to_string(l), false, false));
    }
  }
  ~Model() {
    for (model::GlobalState *s : states)
      s->release();
  }

  // A zone from the zero zone by steps as an exploration takes them.
  void reachableZone(std::mt19937 &rng, int32_t *z) const {
    const uint32_t n = dim * dim;
    for (uint32_t k = 0; k < n; ++k)
      z[k] = dbm_LE_ZERO;
    if (dim < 2)
      return;
    std::uniform_int_distribution<uint32_t> clock(1, dim - 1);
    std::uniform_int_distribution<int32_t> constant(1, 5);
    std::vector<int32_t> saved(n);
    for (uint32_t step = 0; step < 2 * dim; ++step) {
      std::copy(z, z + n, saved.begin());
      const uint32_t c = clock(rng);
      bool ok = true;
      switch (rng() % 4) {
      case 0:
        dbm_delay(z, dim);
        break;
      case 1:
        ok = dbm_constrain_one(z, dim, c, 0, dbm_weak(constant(rng)));
        break;
      case 2:
        ok = dbm_constrain_one(z, dim, 0, c, dbm_bound(-constant(rng), int32_t(rng() & 1)));
        break;
      default:
        dbm_assign_clock(z, dim, c, 0);
      }
      if (!ok)
        std::copy(saved.begin(), saved.end(), z);
    }
    dbm_delay(z, dim);
    // An exploration never stores an empty zone: keep the delayed zone when
    // the closing upper bound would empty it.
    std::copy(z, z + n, saved.begin());
    if (!dbm_constrain_one(z, dim, clock(rng), 0, dbm_weak(constant(rng) + 5)))
      std::copy(saved.begin(), saved.end(), z);
  }

  model::GlobalState *randomState(std::mt19937 &rng) {
    model::GlobalState *s = system->allocateState();
    states.push_back(s);
    for (int p = 0; p < kProcesses; ++p)
      s->setLocation(p, locations[p][rng() % kLocations]);
    for (int i = 0; i < kIntegers; ++i)
      s->getVariables()[i] = int32_t(rng() % 4);
    s->getMetaVariables()[0] = 0;
    s->traceIndex = int32_t(states.size());
    s->storeFlag = 1;
    reachableZone(rng, s->zone->bounds());
    return s;
  }

  std::vector<model::GlobalState *> states;
};

// Set kinds of the memory benchmarks: 0 exact (vectors copied, zones as
// 16-bit copies), 1 compact (compressed vectors, minimal graphs), 2 convex
// hull, 3 the interning set of the bit-state list.
storage::AbstractStateSet *makeSet(int kind, model::System *system) {
  storage::AbstractStateSet *set;
  if (kind == 2)
    set = new storage::ConvexHullStateSet();
  else if (kind == 3)
    set = new storage::SharedStateSet();
  else
    set = new storage::StorageStateSet();
  set->setProperty(pipeline::keys::SYSTEM, system);
  bool compact = kind == 1;
  set->setProperty(pipeline::keys::REDUCE, &compact);
  set->activate();
  return set;
}

void BM_SetBytesPerState(benchmark::State &state) {
  const int kind = int(state.range(0));
  Model m(uint32_t(state.range(1)));
  std::mt19937 rng(42);
  const int n = 20000;
  std::vector<model::GlobalState *> states;
  for (int i = 0; i < n; ++i)
    states.push_back(m.randomState(rng));
  size_t stored = 0, bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<storage::AbstractStateSet> set(makeSet(kind, m.system.get()));
    const void *key;
    for (model::GlobalState *s : states)
      set->insert(s, storage::Lock::kNo, &key, storage::Touch::kNo);
    stored = size_t(set->size());
    bytes = set->getMemoryBytes();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["states"] = double(stored);
  state.counters["B/state"] = double(bytes) / double(stored);
}
BENCHMARK(BM_SetBytesPerState)
    ->ArgNames({"kind", "dim"})
    ->ArgsProduct({{0, 1, 2, 3}, {3, 11, 31}})
    ->Unit(benchmark::kMillisecond);

// Inclusion against a chain of `k` keys of one discrete part, each zone
// x1 - x2 = i (pairwise disjoint). The probe is decided by the oldest key,
// the last of the chain: covered by it, a superset of it, or incomparable
// with all. Insertions that change the set are undone in the same step, so
// "insert" of a superset or an incomparable zone is one insertion plus a
// removal (and the superset also puts the displaced zone back).
void BM_Inclusion(benchmark::State &state) {
  const bool compact = state.range(0) == 4;
  const int k = int(state.range(1));
  const int outcome = int(state.range(2)); // 0 covered, 1 superset, 2 incomparable
  const bool insert = state.range(3) != 0;
  Model m(11);
  std::unique_ptr<storage::AbstractStateSet> set(makeSet(compact ? 1 : 0, m.system.get()));
  std::mt19937 rng(7);
  model::GlobalState *base = m.randomState(rng);
  auto chainState = [&](int32_t lo, int32_t hi) {
    model::GlobalState *s = base->clone();
    m.states.push_back(s);
    int32_t *z = s->zone->bounds();
    dbm_init(z, 11);
    dbm_constrain_one(z, 11, 1, 0, dbm_weak(1000));
    dbm_constrain_one(z, 11, 1, 2, dbm_weak(hi));
    dbm_constrain_one(z, 11, 2, 1, dbm_weak(-lo));
    for (uint32_t c = 3; c < 11; ++c)
      dbm_constrain_one(z, 11, c, 0, dbm_weak(int32_t(c)));
    return s;
  };
  const void *key;
  std::vector<model::GlobalState *> chain;
  for (int i = 0; i < k; ++i) {
    chain.push_back(chainState(2 * i, 2 * i));
    set->insert(chain.back(), storage::Lock::kNo, &key, storage::Touch::kNo);
  }
  model::GlobalState *probe = outcome == 0   ? chainState(0, 0)
                              : outcome == 1 ? chainState(-1, 0)
                                             : chainState(2 * k + 1, 2 * k + 1);
  if (outcome == 0)
    dbm_constrain_one(probe->zone->bounds(), 11, 3, 0, dbm_weak(1));
  for (auto _ : state) {
    if (!insert) {
      benchmark::DoNotOptimize(set->contains(probe));
      continue;
    }
    const int r = set->insert(probe, outcome != 0 ? storage::Lock::kYes : storage::Lock::kNo, &key,
                              storage::Touch::kNo);
    if (r & storage::kHandedOut) {
      set->remove(key);
      set->release(key);
      if (outcome == 1)
        set->insert(chain.front(), storage::Lock::kNo, &key, storage::Touch::kNo);
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["keys"] = set->size();
}
BENCHMARK(BM_Inclusion)
    ->ArgNames({"zone", "chain", "outcome", "insert"})
    ->ArgsProduct({{2, 4}, {1, 10, 100}, {0, 1, 2}, {0, 1}});

void BM_DiscreteStoreHit(benchmark::State &state) {
  base::DataAllocator allocator;
  std::unique_ptr<storage::DiscreteStorage> store(storage::newDiscreteStorage(
      &allocator, storage::TableLoad::kOnePerBucket, int(state.range(0))));
  std::vector<std::vector<int32_t>> vectors;
  std::mt19937 rng(3);
  for (int i = 0; i < 4096; ++i) {
    std::vector<int32_t> v(10);
    for (int32_t &x : v)
      x = int32_t(rng() % 40);
    vectors.push_back(v);
  }
  std::vector<uint32_t> hashes;
  for (auto &v : vectors) {
    hashes.push_back(base::hashWords(reinterpret_cast<const uint32_t *>(v.data()), v.size(), 0));
    store->store(v.data(), 10, hashes.back());
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->store(vectors[i].data(), 10, hashes[i]));
    i = (i + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DiscreteStoreHit)->ArgName("kind")->Arg(0)->Arg(1);

void BM_ZoneStoreHit(benchmark::State &state) {
  const uint32_t dim = 11;
  Model m(dim);
  base::DataAllocator allocator;
  std::unique_ptr<storage::ZoneStorage> store(
      storage::newZoneStorage(&allocator, storage::TableLoad::kOnePerBucket, int(state.range(0))));
  std::mt19937 rng(5);
  std::vector<std::vector<int32_t>> zones(1024, std::vector<int32_t>(dim * dim));
  std::vector<uint32_t> hashes;
  for (auto &z : zones) {
    m.reachableZone(rng, z.data());
    hashes.push_back(base::hashWords(reinterpret_cast<const uint32_t *>(z.data()), z.size(), 0));
    store->store(z.data(), dim, hashes.back());
  }
  size_t i = 0;
  for (auto _ : state) {
    uint32_t h = store->store(zones[i].data(), dim, hashes[i]);
    store->release(h);
    i = (i + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZoneStoreHit)->ArgName("kind")->Arg(2)->Arg(4);

// One put of a new state and one get, load and release per iteration, with
// the waiting list kept at 1000 entries.
void BM_ListCycle(benchmark::State &state) {
  Model m(11);
  std::unique_ptr<storage::SimplePassedWaitingList> list(
      storage::makeSimplePassedWaitingList(int(state.range(0)), 0));
  bool compact = state.range(1) != 0;
  list->setProperty(pipeline::keys::SYSTEM, m.system.get());
  list->setProperty(pipeline::keys::REDUCE, &compact);
  list->activate();
  std::mt19937 rng(11);
  std::vector<model::GlobalState *> states;
  for (int i = 0; i < 50000; ++i)
    states.push_back(m.randomState(rng));
  model::GlobalState *target = m.system->allocateState();
  m.states.push_back(target);
  size_t next = 0;
  for (int i = 0; i < 1000; ++i)
    list->put(states[next++]);
  storage::GlobalStateReference *ref = nullptr;
  for (auto _ : state) {
    if (next == states.size()) {
      state.PauseTiming();
      list->clear();
      next = 0;
      for (int i = 0; i < 1000; ++i)
        list->put(states[next++]);
      state.ResumeTiming();
    }
    list->put(states[next++]);
    if (list->get(ref)) {
      ref->load(target);
      ref->release(storage::Forget::kNo);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListCycle)->ArgNames({"order", "compact"})->ArgsProduct({{0, 1}, {0, 1}});

// Bytes per explored state of the bit-state list with 2^27 bits: the bit
// array and the waiting set (whose interned nodes stay until it goes).
void BM_BitStateBytesPerState(benchmark::State &state) {
  Model m(11);
  std::mt19937 rng(13);
  const int n = int(state.range(0));
  std::vector<model::GlobalState *> states;
  for (int i = 0; i < n; ++i)
    states.push_back(m.randomState(rng));
  model::GlobalState *target = m.system->allocateState();
  m.states.push_back(target);
  double bits = 0, waiting = 0;
  for (auto _ : state) {
    std::unique_ptr<storage::BitStateHashingPassedWaitingList> list(
        storage::newBitStateHashingPassedWaitingList(0));
    int size = 1 << 27;
    list->setProperty(pipeline::keys::SYSTEM, m.system.get());
    list->setProperty(pipeline::keys::PASSEDSIZE, &size);
    list->activate();
    storage::GlobalStateReference *ref = nullptr;
    for (model::GlobalState *s : states) {
      list->put(s);
      if (list->get(ref)) {
        ref->load(target);
        ref->release(storage::Forget::kNo);
      }
    }
    bits = double(list->getBits().getBytes());
    waiting = double(dynamic_cast<storage::AbstractStateSet *>(list->getSet())->getMemoryBytes());
  }
  state.counters["bits B/state"] = bits / n;
  state.counters["waiting B/state"] = waiting / n;
}
BENCHMARK(BM_BitStateBytesPerState)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The value of variable 0.
class FirstVariable : public model::Expression {
public:
  void accept(model::ExpressionVisitor &) override {}
  int32_t evaluate(model::PublicState &s) override { return s.getVariables()[0]; }
};

// Put into the last of `layers` layers (each made by one state) while the
// current layer is the first: the search walks every layer ahead.
void BM_SweepLinePut(benchmark::State &state) {
  Model m(11);
  const int layers = int(state.range(0));
  std::vector<model::ProgressMeasure> measures(1);
  measures[0].measure = model::ExpressionHandle(new FirstVariable());
  std::unique_ptr<storage::SweepLinePassedWaitingList> list(
      storage::makeSweepLinePassedWaitingList(0, 0, measures));
  list->setProperty(pipeline::keys::SYSTEM, m.system.get());
  list->activate();
  list->clear();
  std::mt19937 rng(17);
  model::GlobalState *s = m.randomState(rng);
  for (int a = 0; a < layers; ++a) {
    s->getVariables()[0] = a;
    list->put(s);
  }
  const double perLayer = double(list->getMemoryBytes()) / double(list->getLayerCount());
  s->getVariables()[0] = layers - 1;
  int32_t b = 0;
  for (auto _ : state) {
    s->getVariables()[1] = (++b) & 63; // mostly covered after the first 64
    s->getVariables()[2] = (b >> 6) & 63;
    list->put(s);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["layer B"] = perLayer;
}
BENCHMARK(BM_SweepLinePut)->ArgName("layers")->Arg(1)->Arg(100)->Arg(10000);

} // namespace
