#ifndef ZARVIK_TESTS_DBM_DBM_ENCODING_ZONES_H
#define ZARVIK_TESTS_DBM_DBM_ENCODING_ZONES_H

// Zones for the tests of the encoding and the zone lists, built with the DBM
// core (dbm_init, dbm_constrain_one), and a word allocator that records what
// the encoder asked for.

#include <cstdint>
#include <random>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"

namespace enc_test {

using Zone = std::vector<int32_t>;

struct Bound {
  uint32_t i, j;
  int32_t raw;
};

// dbm_init constrained by the bounds (each must keep the zone non-empty).
inline Zone make_zone(uint32_t dim, const std::vector<Bound> &bounds) {
  Zone z(static_cast<size_t>(dim) * dim);
  dbm_init(z.data(), dim);
  for (const Bound &b : bounds) {
    if (!dbm_constrain_one(z.data(), dim, b.i, b.j, b.raw))
      z.clear();
  }
  return z;
}

// A random closed non-empty zone: random bounds with constants up to
// maxConst, applied one by one with dbm_constrain_one (a bound that would
// empty the zone is skipped), and now and then an equality x_i - x_j = c
// (clock 0 included), which makes zero cycles.
inline Zone random_zone(std::mt19937 &rng, uint32_t dim, int32_t maxConst) {
  Zone z(static_cast<size_t>(dim) * dim);
  dbm_init(z.data(), dim);
  if (dim < 2)
    return z;
  std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
  std::uniform_int_distribution<int32_t> constant(-maxConst, maxConst);
  std::uniform_int_distribution<int> coin(0, 9);
  const int n = std::uniform_int_distribution<int>(0, static_cast<int>(2 * dim))(rng);
  Zone saved;
  for (int c = 0; c < n; ++c) {
    const uint32_t i = clock(rng), j = clock(rng);
    if (i == j)
      continue;
    int32_t k = constant(rng);
    if (j == 0 && k < 0)
      k = -k;
    if (i == 0 && k > 0)
      k = -k;
    saved = z;
    bool ok;
    if (coin(rng) == 0) { // x_i - x_j = k
      ok = dbm_constrain_one(z.data(), dim, i, j, dbm_weak(k)) &&
           dbm_constrain_one(z.data(), dim, j, i, dbm_weak(-k));
    } else {
      ok = dbm_constrain_one(z.data(), dim, i, j, dbm_bound(k, coin(rng) < 6));
    }
    if (!ok)
      z = saved;
  }
  return z;
}

// A random zone inside z: z with a few more random bounds (or z itself).
inline Zone random_subzone(std::mt19937 &rng, const Zone &z, uint32_t dim, int32_t maxConst) {
  Zone s = z;
  if (dim < 2)
    return s;
  std::uniform_int_distribution<uint32_t> clock(0, dim - 1);
  std::uniform_int_distribution<int32_t> constant(-maxConst, maxConst);
  const int n = std::uniform_int_distribution<int>(0, 2)(rng);
  for (int c = 0; c < n; ++c) {
    const uint32_t i = clock(rng), j = clock(rng);
    if (i == j)
      continue;
    Zone saved = s;
    if (!dbm_constrain_one(s.data(), dim, i, j, dbm_weak(constant(rng))))
      s = saved;
  }
  return s;
}

// Records the requests made through the allocation callbacks.
struct AllocLog {
  uint32_t lastWords = 0;
  int calls = 0;
};

inline uint32_t *logged_allocate(uint32_t words, void *context) {
  AllocLog *log = static_cast<AllocLog *>(context);
  log->lastWords = words;
  ++log->calls;
  return new uint32_t[words];
}

inline void logged_free(uint32_t *block, uint32_t, void *) { delete[] block; }

// One encoded zone in its own block, `offset` caller words in front.
class Encoded {
public:
  Encoded(const Zone &z, uint32_t dim, bool graph, bool int16, uint32_t offset = 0)
      : offset_(offset) {
    block_ = dbm_encode(z.data(), dim, graph, int16, &log_, logged_allocate, logged_free, offset);
  }
  // A block written by hand (for corrupt headers).
  explicit Encoded(std::vector<uint32_t> words) : offset_(0) {
    block_ = new uint32_t[words.size()];
    for (size_t k = 0; k < words.size(); ++k)
      block_[k] = words[k];
    log_.lastWords = static_cast<uint32_t>(words.size());
  }
  ~Encoded() { delete[] block_; }
  Encoded(const Encoded &) = delete;
  Encoded &operator=(const Encoded &) = delete;

  const uint32_t *get() const { return block_ + offset_; }
  uint32_t header() const { return get()[0]; }
  uint32_t form() const { return (header() >> 16) & 7; }
  // Words the encoder asked for, beyond the caller's.
  uint32_t words() const { return log_.lastWords - offset_; }
  const uint32_t *block() const { return block_; }

private:
  AllocLog log_;
  uint32_t *block_;
  uint32_t offset_;
};

inline Zone decode(const uint32_t *encoded) {
  // Exactly sized: the sanitizer catches a decoder that writes past dim^2.
  const uint32_t dim = dbm_encoded_dim(encoded);
  Zone z(static_cast<size_t>(dim) * dim, 0x5a5a5a5a);
  dbm_decode(z.data(), encoded);
  return z;
}

} // namespace enc_test

#endif // ZARVIK_TESTS_DBM_DBM_ENCODING_ZONES_H
