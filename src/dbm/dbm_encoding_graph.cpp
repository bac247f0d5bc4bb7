// Minimal constraint graphs of closed zones: the analysis, the dropping of
// the lower bounds that decoding restores, and the graph of an encoded zone.
#include <cassert>
#include <cstring>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "dbm/dbm_encoding_format.h"

namespace {

using dbm_enc::Scratch;

constexpr uint32_t END = 0xffffffffu;

using dbm_detail::set_bit;
using dbm_detail::test_bit;

inline bool finite(int32_t raw) { return raw != dbm_INFINITY; }
inline int32_t constant(int32_t raw) { return raw >> 1; }

// Partition of the clocks into zero-cycle classes: clocks whose difference is
// fixed (c([i][j]) + c([j][i]) = 0). reps lists the representatives (the
// smallest member of each class) in increasing order; next chains the members
// of a class in increasing order and ends with END.
struct Classes {
  explicit Classes(uint32_t dim) : store(3 * static_cast<size_t>(dim)), dim(dim) {}
  uint32_t *reps() { return store.data(); }
  uint32_t *next() { return store.data() + dim; }
  const uint32_t *reps() const { return store.data(); }
  uint32_t *assigned() { return store.data() + 2 * static_cast<size_t>(dim); }
  Scratch<uint32_t, 3 * 256> store;
  uint32_t dim;
  uint32_t nreps = 0;
};

void find_classes(const int32_t *dbm, uint32_t dim, Classes &classes) {
  uint32_t *reps = classes.reps();
  uint32_t *next = classes.next();
  uint32_t *assigned = classes.assigned();
  std::memset(assigned, 0, dim * sizeof(uint32_t));
  classes.nreps = 0;
  for (uint32_t i = 0; i < dim; ++i) {
    if (assigned[i])
      continue;
    assigned[i] = 1;
    reps[classes.nreps++] = i;
    uint32_t last = i;
    const int32_t *row = dbm + static_cast<size_t>(i) * dim;
    for (uint32_t j = i + 1; j < dim; ++j) {
      int32_t ij = row[j], ji = dbm[static_cast<size_t>(j) * dim + i];
      if (!assigned[j] && finite(ij) && finite(ji) && constant(ij) + constant(ji) == 0) {
        assigned[j] = 1;
        next[last] = j;
        last = j;
      }
    }
    next[last] = END;
  }
}

// True when [i][j] follows from [i][k] + [k][j] for some representative k
// other than i and j.
bool implied_by_third(const int32_t *dbm, uint32_t dim, const Classes &classes, uint32_t i,
                      uint32_t j) {
  const int32_t bound = dbm[static_cast<size_t>(i) * dim + j];
  const uint32_t *reps = classes.reps();
  for (uint32_t r = 0; r < classes.nreps; ++r) {
    uint32_t k = reps[r];
    if (k == i || k == j)
      continue;
    int32_t ik = dbm[static_cast<size_t>(i) * dim + k];
    int32_t kj = dbm[static_cast<size_t>(k) * dim + j];
    if (finite(ik) && finite(kj) && dbm_add_finite(ik, kj) <= bound)
      return true;
  }
  return false;
}

} // namespace

uint32_t dbm_analyze_minimal_graph(const int32_t *dbm, uint32_t dim, uint32_t *bits) {
  assert(dbm && bits);
  if (dim < 2) {
    if (dim == 1)
      bits[0] = 0;
    return 0;
  }
  if (dim == 2) {
    if (dbm[2] == dbm_INFINITY) {
      bits[0] = 1u << 1;
      return 1;
    }
    bits[0] = (1u << 1) | (1u << 2);
    return 2;
  }
  std::memset(bits, 0, dbm_graph_matrix_words(dim) * sizeof(uint32_t));
  Classes classes(dim);
  find_classes(dbm, dim, classes);
  const uint32_t *reps = classes.reps();
  const uint32_t *next = classes.next();
  uint32_t count = 0;

  // Constraints between classes: keep those no third class implies.
  for (uint32_t a = 0; a < classes.nreps; ++a) {
    uint32_t i = reps[a];
    for (uint32_t b = 0; b < classes.nreps; ++b) {
      uint32_t j = reps[b];
      if (i == j || !finite(dbm[static_cast<size_t>(i) * dim + j]))
        continue;
      if (!implied_by_third(dbm, dim, classes, i, j)) {
        set_bit(bits, static_cast<size_t>(i) * dim + j);
        ++count;
      }
    }
  }
  // Inside a class: the cycle of its members in increasing order.
  for (uint32_t a = 0; a < classes.nreps; ++a) {
    uint32_t r = reps[a];
    if (next[r] == END)
      continue;
    uint32_t m = r;
    for (; next[m] != END; m = next[m]) {
      set_bit(bits, static_cast<size_t>(m) * dim + next[m]);
      ++count;
    }
    set_bit(bits, static_cast<size_t>(m) * dim + r);
    ++count;
  }
  return count;
}

void dbm_graph_drop_zero_lower_bounds(const int32_t *dbm, uint32_t dim, uint32_t *bits,
                                      uint32_t *count) {
  assert(dbm && bits && count);
  for (uint32_t i = 1; i < dim; ++i) {
    if (dbm[i] == dbm_LE_ZERO && test_bit(bits, i)) {
      dbm_detail::clear_bit(bits, i);
      assert(*count > 0);
      --*count;
    }
  }
}

uint32_t dbm_bits_to_couples(const uint32_t *bits, uint32_t dim, uint32_t n, uint32_t *couples) {
  assert(dim > 0 || n == 0);
  uint32_t written = 0;
  if (n == 0)
    return 0;
  dbm_detail::for_each_set_bit(bits, dbm_graph_matrix_words(dim), [&](size_t k) {
    couples[written++] = static_cast<uint32_t>(k / dim) | static_cast<uint32_t>(k % dim) << 16;
    return written < n;
  });
  return written;
}

uint32_t dbm_encoded_minimal_graph(uint32_t *bits, const uint32_t *encoded, bool alreadyDecoded,
                                   int32_t *scratch) {
  assert(bits && encoded && scratch);
  const uint32_t header = encoded[0];
  const uint32_t dim = dbm_encoded_dim(encoded);
  if (!alreadyDecoded)
    dbm_decode(scratch, encoded); // fatal on a corrupt block
  if (!dbm_enc::is_graph(header) || dim < 2) {
    return dbm_analyze_minimal_graph(scratch, dim, bits);
  }

  // The stored graph...
  const dbm_enc::Graph g = dbm_enc::graph_of(encoded);
  const size_t words = dbm_graph_matrix_words(dim);
  uint32_t count = g.count;
  if (g.couples) {
    std::memset(bits, 0, words * sizeof(uint32_t));
    dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t j, int32_t) {
      set_bit(bits, static_cast<size_t>(i) * dim + j);
      return true;
    });
  } else {
    std::memcpy(bits, g.layout, words * sizeof(uint32_t));
  }

  // ...plus the lower bounds x_r >= 0 that the encoder dropped: those of the
  // class representatives that no other class implies, and the first edge
  // of the cycle of clock 0's class.
  Classes classes(dim);
  find_classes(scratch, dim, classes);
  const uint32_t *reps = classes.reps();
  const uint32_t *next = classes.next();
  auto add = [&](uint32_t j) {
    if (!test_bit(bits, j)) {
      set_bit(bits, j);
      ++count;
    }
  };
  for (uint32_t a = 1; a < classes.nreps; ++a) {
    uint32_t r = reps[a];
    if (scratch[r] == dbm_LE_ZERO && !implied_by_third(scratch, dim, classes, 0, r))
      add(r);
  }
  if (next[0] != END)
    add(next[0]);
  return count;
}
