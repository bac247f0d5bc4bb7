// Internal: reading and writing the parts of an encoded zone (header fields,
// 16-bit halves, stored graph constraints) and stack scratch storage. Shared
// by the encoding's source files only.
#ifndef ZARVIK_DBM_DBM_ENCODING_FORMAT_H
#define ZARVIK_DBM_DBM_ENCODING_FORMAT_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "dbm/dbm_internal.h"

namespace dbm_enc {

// Scratch of n elements: on the stack up to N elements (every zone the
// run-time model can build), on the heap beyond, so that a large dim read from
// a header cannot overflow the stack.
template <typename T, size_t N> class Scratch {
public:
  explicit Scratch(size_t n) : data_(n <= N ? local_ : grow(n)) {}
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T *data() { return data_; }
  const T *data() const { return data_; }

private:
  T *grow(size_t n) {
    heap_.resize(n);
    return heap_.data();
  }
  T local_[N];
  std::vector<T> heap_;
  T *data_;
};

// Bit matrix of a zone of dim <= 256, or a clock vector of dim <= 65536.
using BitScratch = Scratch<uint32_t, 2048>;

inline uint32_t form_of(uint32_t header) { return (header >> 16) & 7u; }
inline bool is_graph(uint32_t header) { return (header & dbm_ENC_GRAPH) != 0; }
inline bool is_int16(uint32_t header) { return (header & dbm_ENC_INT16) != 0; }
inline bool is_couples(uint32_t header) { return (header & dbm_ENC_COUPLES) != 0; }
// Forms 2 and 3: couples without a graph, which no encoder writes.
inline bool is_corrupt(uint32_t header) {
  return (header & (dbm_ENC_GRAPH | dbm_ENC_COUPLES)) == dbm_ENC_COUPLES;
}
inline uint32_t header_words(uint32_t header) { return (header & dbm_ENC_LONG_COUNT) ? 2 : 1; }
inline uint32_t graph_count(const uint32_t *encoded) {
  return (encoded[0] & dbm_ENC_LONG_COUNT) ? encoded[1] : encoded[0] >> dbm_ENC_COUNT_SHIFT;
}
// Width code of a couple index for a zone of dim clocks: 4 bits below 17,
// 8 bits below 257, 16 bits beyond.
inline uint32_t width_code(uint32_t dim) { return dim < 17 ? 0 : dim < 257 ? 1 : 2; }
inline uint32_t width_bits(uint32_t code) { return 4u << code; }

// Sign-extended 16-bit half number k of a run of words (the first half of a
// word is its low half).
inline int32_t half_at(const uint32_t *words, size_t k) {
  uint32_t h = (words[k >> 1] >> ((k & 1) * 16)) & 0xffffu;
  return static_cast<int32_t>(h ^ 0x8000u) - 0x8000;
}
// A bound of a 16-bit copy: 32766 stands for infinity.
inline int32_t copy16_at(const uint32_t *words, size_t k) {
  int32_t v = half_at(words, k);
  return v == dbm_ENC_INT16_INFINITY ? dbm_INFINITY : v;
}
// Value number k of a copy form whose values start at `values`.
inline int32_t copy_value(const uint32_t *values, bool int16, size_t k) {
  return int16 ? copy16_at(values, k) : static_cast<int32_t>(values[k]);
}

// Ends the process: writes the fatal line for a corrupt block, naming what
// the reader was doing ("to read", "to compare with", "to compute relation
// with"), and exits with status 2.
[[noreturn]] void fatal_corrupt(const char *what);

// The constraints stored in a graph form.
struct Graph {
  uint32_t dim;
  uint32_t count;
  bool int16;
  bool couples;
  uint32_t width;         // bits of one couple index
  const uint32_t *values; // count values, 32- or 16-bit
  const uint32_t *layout; // bit matrix or couples
};

inline Graph graph_of(const uint32_t *encoded) {
  uint32_t header = encoded[0];
  assert(is_graph(header));
  Graph g;
  g.dim = header & dbm_ENC_DIM_MASK;
  g.count = graph_count(encoded);
  g.int16 = is_int16(header);
  g.couples = is_couples(header);
  g.width = width_bits((header & dbm_ENC_WIDTH_MASK) >> dbm_ENC_WIDTH_SHIFT);
  g.values = encoded + header_words(header);
  g.layout = g.values + (g.int16 ? (static_cast<size_t>(g.count) + 1) >> 1 : g.count);
  return g;
}

inline int32_t graph_value(const Graph &g, size_t k) {
  return g.int16 ? half_at(g.values, k) : static_cast<int32_t>(g.values[k]);
}

// Calls f(i, j, value) for the stored constraints in increasing i * dim + j
// until f returns false. Returns false when f stopped the walk.
template <typename F> bool for_each_constraint(const Graph &g, F f) {
  if (g.couples) {
    const uint32_t per_word = 32 / (2 * g.width);
    const uint32_t mask = (1u << g.width) - 1;
    for (uint32_t c = 0; c < g.count; ++c) {
      uint32_t shift = (c % per_word) * 2 * g.width;
      uint32_t word = g.layout[c / per_word] >> shift;
      if (!f(word & mask, (word >> g.width) & mask, graph_value(g, c)))
        return false;
    }
    return true;
  }
  uint32_t c = 0;
  const size_t words = dbm_graph_matrix_words(g.dim);
  for (size_t w = 0; w < words && c < g.count; ++w) {
    for (uint32_t x = g.layout[w]; x != 0; x &= x - 1) {
      size_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(x));
      uint32_t i = static_cast<uint32_t>(k / g.dim), j = static_cast<uint32_t>(k % g.dim);
      if (!f(i, j, graph_value(g, c++)))
        return false;
    }
  }
  return true;
}

} // namespace dbm_enc

#endif // ZARVIK_DBM_DBM_ENCODING_FORMAT_H
