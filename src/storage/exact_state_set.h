// What the two exact state sets share: the discrete part of the state being
// inserted or queried, worked out once per insertion, and how the relation of
// its zone to a key's, with the costs, decides the insertion.
#ifndef ZARVIK_STORAGE_EXACT_STATE_SET_H
#define ZARVIK_STORAGE_EXACT_STATE_SET_H

#include "base/hash.h"
#include "dbm/dbm.h"
#include "model/system.h"
#include "storage/state_set.h"

#include <cstdint>
#include <vector>

namespace storage {

/// A state covers another with the same locations and integer variables when
/// its zone holds the other's and its cost is not higher. The hash is that of
/// the location ids and the integer variables, so that only keys with the
/// same discrete part share a chain.
///
/// The process count comes from keys::SYSTEM (`takeSystem`), the counts of
/// variables and clocks from the states (whose blocks the global tables laid
/// out).
class ExactStateSet : public AbstractStateSet {
protected:
  /// Keys of `keyBytes` bytes, header included; the counts start from the
  /// global tables.
  explicit ExactStateSet(size_t keyBytes);

  /// Keeps a counted reference to the system (null allowed) and takes its
  /// process count.
  void takeSystem(model::System *s);
  /// Reads the counts, location ids and cost of the state; returns its hash.
  /// Expects: the state belongs to the system taken.
  uint32_t prepare(model::GlobalState *state) override;

  /// What `compare` answers for a key with the prepared state's discrete part,
  /// of cost `keyCost`, whose zone the state's zone has the DBM relation
  /// `relation` to (DBM_DIFFERENT, DBM_SUPERSET, DBM_SUBSET, DBM_EQUAL). A key
  /// that the state supersedes is displaced.
  KeyMatch decide(StateKey *key, int relation, int32_t keyCost) {
    switch (relation) {
    case DBM_SUBSET:
      return cost >= keyCost ? KeyMatch::kCovers : KeyMatch::kGoOn;
    case DBM_EQUAL:
      if (cost >= keyCost)
        return KeyMatch::kCovers;
      displace(key);
      return KeyMatch::kGoOn;
    case DBM_SUPERSET:
      if (keyCost >= cost)
        displace(key);
      return KeyMatch::kGoOn;
    default:
      return KeyMatch::kGoOn;
    }
  }
  /// base::hashWords over int32 values.
  static uint32_t hashInts(const int32_t *values, size_t n, uint32_t seed) {
    return base::hashWords(reinterpret_cast<const uint32_t *>(values), n, seed);
  }
  /// Whether a zone with the DBM relation `relation` to a key's lies inside it.
  static bool inside(int relation) { return relation == DBM_SUBSET || relation == DBM_EQUAL; }

  model::SystemHandle system;
  int32_t processCount = 0;
  int32_t integerCount;
  int32_t metaCount;
  uint32_t dim;

  // The state being inserted or queried.
  std::vector<int32_t> locationIds;
  uint32_t locationHash = 0;
  int32_t cost = 0;
  bool looked = false; // the kind has looked its discrete part up
};

} // namespace storage

#endif
