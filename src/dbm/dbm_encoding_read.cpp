// Reading encoded zones: decoding, and equality, relation and convex union
// against an unencoded DBM, on the block itself wherever the form allows.
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "dbm/dbm_encoding_format.h"

namespace dbm_enc {

void fatal_corrupt(const char *what) {
  std::fprintf(stderr,
               "\033[1;31mZARVIK 3.6 Alpha 2 fatal error: invalid encoded DBM %s\033[0;0m\n", what);
  std::exit(2);
}

} // namespace dbm_enc

namespace {

using dbm_enc::Graph;

const char *const TO_READ = "to read";
const char *const TO_COMPARE = "to compare with";
const char *const TO_RELATE = "to compute relation with";

using dbm_detail::test_bit;

// The header 1: the zone of dim 1, whose one entry is (<=, 0).
inline bool is_dim1_zone(const int32_t *dbm, uint32_t dim) {
  return dim == 1 && dbm[0] == dbm_LE_ZERO;
}

// Calls f(entry, stored value) for the off-diagonal entries of a copy form in
// row order, until f returns false. Returns false when f stopped. With a
// mutable dbm, f may take the entry by reference and write it.
template <typename Int, typename F>
bool for_each_copied(Int *dbm, uint32_t dim, const uint32_t *encoded, F f) {
  const bool int16 = dbm_enc::is_int16(encoded[0]);
  const uint32_t *values = encoded + 1;
  size_t k = 0;
  for (uint32_t i = 0; i < dim; ++i) {
    Int *row = dbm + static_cast<size_t>(i) * dim;
    for (uint32_t j = 0; j < dim; ++j) {
      if (i == j)
        continue;
      if (!f(row[j], dbm_enc::copy_value(values, int16, k++)))
        return false;
    }
  }
  return true;
}

int copy_equal(const int32_t *dbm, uint32_t dim, const uint32_t *encoded) {
  return for_each_copied(dbm, dim, encoded, [](int32_t a, int32_t b) { return a == b; });
}

// The full relation code over the stored entries, as dbm_relation gives it.
int copy_relation(const int32_t *dbm, uint32_t dim, const uint32_t *encoded) {
  bool dbm_tighter = false, stored_tighter = false;
  for_each_copied(dbm, dim, encoded, [&](int32_t a, int32_t b) {
    if (a < b)
      dbm_tighter = true;
    if (b < a)
      stored_tighter = true;
    return !(dbm_tighter && stored_tighter);
  });
  if (dbm_tighter && stored_tighter)
    return DBM_DIFFERENT;
  if (dbm_tighter)
    return DBM_SUBSET;
  if (stored_tighter)
    return DBM_SUPERSET;
  return DBM_EQUAL;
}

// Equality with a graph form, given the minimal graph of the DBM.
int graph_equal(const int32_t *dbm, uint32_t dim, uint32_t *bits, uint32_t *count,
                const uint32_t *encoded) {
  dbm_graph_drop_zero_lower_bounds(dbm, dim, bits, count);
  const Graph g = dbm_enc::graph_of(encoded);
  if (*count != g.count)
    return 0;
  if (!g.couples &&
      std::memcmp(g.layout, bits, dbm_graph_matrix_words(dim) * sizeof(uint32_t)) != 0) {
    return 0;
  }
  // With equal counts, every stored couple set in the DBM's graph makes the
  // two graphs the same.
  return dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t j, int32_t v) {
    const size_t k = static_cast<size_t>(i) * dim + j;
    return (!g.couples || test_bit(bits, k)) && dbm[k] == v;
  });
}

// Header checks shared by the comparisons: sets *answer and returns true when
// the header alone decides.
bool decided_by_header(const int32_t *dbm, uint32_t dim, const uint32_t *encoded, int equal_answer,
                       int *answer, const char *what) {
  const uint32_t header = encoded[0];
  if (header == 1) {
    *answer = is_dim1_zone(dbm, dim) ? equal_answer : 0;
    return true;
  }
  if ((header & dbm_ENC_DIM_MASK) != dim) {
    *answer = 0;
    return true;
  }
  if (dbm_enc::is_corrupt(header))
    dbm_enc::fatal_corrupt(what);
  return false;
}

int relation(const int32_t *dbm, uint32_t dim, const uint32_t *encoded, int32_t *scratch,
             bool check_equal) {
  int answer;
  if (decided_by_header(dbm, dim, encoded, scratch ? DBM_EQUAL : DBM_SUBSET, &answer, TO_RELATE)) {
    return answer;
  }
  if (!dbm_enc::is_graph(encoded[0])) {
    if (scratch)
      return copy_relation(dbm, dim, encoded);
    return for_each_copied(dbm, dim, encoded, [](int32_t a, int32_t b) { return a <= b; })
               ? DBM_SUBSET
               : DBM_DIFFERENT;
  }

  // The DBM lies in the encoded zone exactly when it satisfies every stored
  // constraint (the dropped x_i >= 0 hold in every zone). Being strictly
  // tighter on one of them rules out equality and a superset.
  const Graph g = dbm_enc::graph_of(encoded);
  answer = DBM_SUBSET;
  bool tighter = false;
  dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t j, int32_t v) {
    const int32_t entry = dbm[static_cast<size_t>(i) * dim + j];
    if (v < entry) {
      answer = DBM_DIFFERENT;
      return false;
    }
    if (entry < v)
      tighter = true;
    return true;
  });
  if (!scratch || tighter)
    return answer;
  if (answer == DBM_SUBSET && !check_equal)
    return answer;
  dbm_decode(scratch, encoded);
  return dbm_relation(dbm, scratch, dim);
}

} // namespace

uint32_t dbm_decode(int32_t *dbm, const uint32_t *encoded) {
  assert(dbm && encoded);
  const uint32_t header = encoded[0];
  if (header <= 1) {
    if (header == 1)
      dbm[0] = dbm_LE_ZERO; // dim 0 has no entry to write
    return header;
  }
  if (dbm_enc::is_corrupt(header))
    dbm_enc::fatal_corrupt(TO_READ);
  const uint32_t dim = header & dbm_ENC_DIM_MASK;

  if (!dbm_enc::is_graph(header)) {
    const bool int16 = dbm_enc::is_int16(header);
    const uint32_t *values = encoded + 1;
    size_t k = 0;
    int32_t *p = dbm;
    for (uint32_t i = 0; i < dim; ++i) {
      for (uint32_t j = 0; j < dim; ++j) {
        *p++ = i == j ? dbm_LE_ZERO : dbm_enc::copy_value(values, int16, k++);
      }
    }
    return dim;
  }

  // A graph: the initial zone supplies x_i >= 0; the stored constraints
  // tighten it, and only the clocks they touch (apart from the lower bounds
  // in row 0, which no path can pass through) can carry a tighter path.
  dbm_init(dbm, dim);
  const Graph g = dbm_enc::graph_of(encoded);
  if (g.count == 0)
    return dim;
  const size_t vector_words = (static_cast<size_t>(dim) + 31) >> 5;
  dbm_enc::BitScratch touched(vector_words);
  uint32_t *marks = touched.data();
  std::memset(marks, 0, vector_words * sizeof(uint32_t));
  dbm_enc::for_each_constraint(g, [&](uint32_t i, uint32_t j, int32_t v) {
    assert(i < dim && j < dim);
    dbm[static_cast<size_t>(i) * dim + j] = v;
    if (i != 0) {
      dbm_detail::set_bit(marks, i);
      dbm_detail::set_bit(marks, j);
    }
    return true;
  });
  int nonEmpty = dbm_close_touched(dbm, dim, marks);
  assert(nonEmpty);
  (void)nonEmpty;
  return dim;
}

int dbm_encoded_equal(const int32_t *dbm, uint32_t dim, const uint32_t *encoded) {
  assert(dbm && encoded);
  int answer;
  if (decided_by_header(dbm, dim, encoded, 1, &answer, TO_COMPARE))
    return answer;
  if (!dbm_enc::is_graph(encoded[0]))
    return copy_equal(dbm, dim, encoded);
  dbm_enc::BitScratch bits(dbm_graph_matrix_words(dim));
  uint32_t count = dbm_analyze_minimal_graph(dbm, dim, bits.data());
  return graph_equal(dbm, dim, bits.data(), &count, encoded);
}

int dbm_encoded_equal_with_graph(const int32_t *dbm, uint32_t dim, uint32_t *bits, uint32_t *count,
                                 const uint32_t *encoded) {
  assert(dbm && bits && count && encoded);
  int answer;
  if (decided_by_header(dbm, dim, encoded, 1, &answer, TO_COMPARE))
    return answer;
  if (!dbm_enc::is_graph(encoded[0]))
    return copy_equal(dbm, dim, encoded);
  return graph_equal(dbm, dim, bits, count, encoded);
}

int dbm_encoded_equal_decoding(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                               int32_t *scratch) {
  assert(dbm && encoded && scratch);
  int answer;
  if (decided_by_header(dbm, dim, encoded, 1, &answer, TO_COMPARE))
    return answer;
  if (!dbm_enc::is_graph(encoded[0]))
    return copy_equal(dbm, dim, encoded);
  dbm_decode(scratch, encoded);
  return std::memcmp(dbm, scratch, static_cast<size_t>(dim) * dim * sizeof(int32_t)) == 0;
}

int dbm_encoded_relation(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                         int32_t *scratch) {
  assert(dbm && encoded);
  return relation(dbm, dim, encoded, scratch, true);
}

int dbm_encoded_relation_inclusion(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                                   int32_t *scratch) {
  assert(dbm && encoded);
  return relation(dbm, dim, encoded, scratch, false);
}

void dbm_encoded_convex_union(int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                              int32_t *scratch) {
  assert(dbm && encoded);
  if (dim < 2)
    return;
  const uint32_t header = encoded[0];
  assert((header & dbm_ENC_DIM_MASK) == dim);
  if (dbm_enc::is_corrupt(header))
    dbm_enc::fatal_corrupt(TO_READ);
  if (!dbm_enc::is_graph(header)) {
    for_each_copied(dbm, dim, encoded, [](int32_t &entry, int32_t v) {
      if (v > entry)
        entry = v;
      return true;
    });
    return;
  }
  if (dbm_enc::graph_count(encoded) == 0) {
    dbm_init(dbm, dim);
    return;
  }
  assert(scratch);
  dbm_decode(scratch, encoded);
  dbm_convex_union(dbm, scratch, dim);
}
