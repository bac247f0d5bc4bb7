// Encoding of closed zones: choice of the smallest form and the writers of
// each form; the size and form code of an encoded zone.
#include <cassert>
#include <cstring>

#include "dbm/dbm.h"
#include "dbm/dbm_encoding.h"
#include "dbm/dbm_encoding_format.h"

namespace {

// Largest magnitude (OR-ed, as dbm_max_abs_bound gives it) that a 16-bit
// value can hold next to the infinity code 32766.
constexpr uint32_t MAX_INT16_MAGNITUDE = 32765;

uint32_t *allocate_block(size_t words, uint32_t offset, void *context, dbm_allocate_fn allocate) {
  assert(allocate);
  size_t total = offset + words;
  assert(total <= 0xffffffffu);
  uint32_t *block = allocate(static_cast<uint32_t>(total), context);
  assert(block);
  return block;
}

// Packs 16-bit values two to a word, the first in the low half.
class HalfWriter {
public:
  explicit HalfWriter(uint32_t *out) : out_(out) {}
  void put(int32_t v) {
    uint32_t h = static_cast<uint32_t>(v) & 0xffffu;
    if (low_) {
      *out_ = h;
    } else {
      *out_++ |= h << 16;
    }
    low_ = !low_;
  }
  // Pads an odd count with a zero half; returns the next free word.
  uint32_t *end() { return low_ ? out_ : out_ + 1; }

private:
  uint32_t *out_;
  bool low_ = true;
};

size_t copy_size(uint32_t dim, uint32_t s) {
  return 1 + ((static_cast<size_t>(dim) * (dim - 1) + s) >> s);
}

void write_copy(const int32_t *dbm, uint32_t dim, bool int16, uint32_t *out) {
  out[0] = dim | (int16 ? dbm_ENC_INT16 : 0u);
  if (int16) {
    HalfWriter halves(out + 1);
    for (uint32_t i = 0; i < dim; ++i) {
      for (uint32_t j = 0; j < dim; ++j) {
        if (i == j)
          continue;
        int32_t v = dbm[static_cast<size_t>(i) * dim + j];
        halves.put(v == dbm_INFINITY ? dbm_ENC_INT16_INFINITY : v);
      }
    }
    return;
  }
  uint32_t *p = out + 1;
  for (uint32_t i = 0; i < dim; ++i) {
    for (uint32_t j = 0; j < dim; ++j) {
      if (i != j)
        *p++ = static_cast<uint32_t>(dbm[static_cast<size_t>(i) * dim + j]);
    }
  }
}

// Zones of dim < 3: the dim alone, the initial zone of dim 2, or a copy that
// is 16-bit whenever both bounds fit.
uint32_t *encode_small(const int32_t *dbm, uint32_t dim, void *context, dbm_allocate_fn allocate,
                       uint32_t offset) {
  if (dim < 2) {
    uint32_t *block = allocate_block(1, offset, context, allocate);
    block[offset] = dim;
    return block;
  }
  if (dbm[1] == dbm_LE_ZERO && dbm[2] == dbm_INFINITY) {
    uint32_t *block = allocate_block(1, offset, context, allocate);
    block[offset] = 2 | dbm_ENC_INIT_GRAPH;
    return block;
  }
  // The diagonal's magnitude 1 cannot carry an odd bound past 32765.
  bool int16 = dbm_max_abs_bound(dbm, 2) <= MAX_INT16_MAGNITUDE;
  uint32_t *block = allocate_block(copy_size(2, int16), offset, context, allocate);
  write_copy(dbm, 2, int16, block + offset);
  return block;
}

void write_graph(const int32_t *dbm, uint32_t dim, const uint32_t *bits, uint32_t count, bool int16,
                 bool couples, uint32_t code, uint32_t *out) {
  uint32_t header = dim | dbm_ENC_GRAPH | (int16 ? dbm_ENC_INT16 : 0u);
  if (couples)
    header |= dbm_ENC_COUPLES | code << dbm_ENC_WIDTH_SHIFT;
  uint32_t *values;
  if (count > dbm_ENC_MAX_SHORT_COUNT) {
    out[0] = header | dbm_ENC_LONG_COUNT;
    out[1] = count;
    values = out + 2;
  } else {
    out[0] = header | count << dbm_ENC_COUNT_SHIFT;
    values = out + 1;
  }

  // Values in increasing entry order, 32 or 16 bits.
  using dbm_detail::for_each_set_bit;
  const size_t words = dbm_graph_matrix_words(dim);
  uint32_t *tail;
  if (int16) {
    HalfWriter halves(values);
    for_each_set_bit(bits, words, [&](size_t k) {
      halves.put(dbm[k]);
      return true;
    });
    tail = halves.end();
  } else {
    tail = values;
    for_each_set_bit(bits, words, [&](size_t k) {
      *tail++ = static_cast<uint32_t>(dbm[k]);
      return true;
    });
  }
  assert(static_cast<size_t>(tail - values) == (int16 ? (count + 1) >> 1 : count));

  if (!couples) {
    std::memcpy(tail, bits, words * sizeof(uint32_t));
    return;
  }
  // Couples row | (col << w), packed from the low bits, never straddling
  // words; the unused high bits of the last word stay 0.
  const uint32_t w = dbm_enc::width_bits(code);
  const uint32_t per_word = 32 / (2 * w);
  uint32_t c = 0;
  for_each_set_bit(bits, words, [&](size_t k) {
    uint32_t couple = static_cast<uint32_t>(k / dim) | static_cast<uint32_t>(k % dim) << w;
    uint32_t slot = c % per_word;
    if (slot == 0)
      tail[c / per_word] = 0;
    tail[c / per_word] |= couple << (slot * 2 * w);
    ++c;
    return true;
  });
  assert(c == count);
}

} // namespace

uint32_t *dbm_encode(const int32_t *dbm, uint32_t dim, bool useMinimalGraph, bool tryInt16,
                     void *context, dbm_allocate_fn allocate, dbm_free_fn freeBlock,
                     uint32_t offset) {
  assert(dbm && dim <= dbm_ENC_DIM_MASK);
  if (dim < 3)
    return encode_small(dbm, dim, context, allocate, offset);
  if (useMinimalGraph) {
    dbm_enc::BitScratch bits(dbm_graph_matrix_words(dim));
    uint32_t count = dbm_analyze_minimal_graph(dbm, dim, bits.data());
    return dbm_encode_analyzed(dbm, dim, bits.data(), count, tryInt16, context, allocate, freeBlock,
                               offset);
  }
  uint32_t s = tryInt16 && dbm_max_abs_bound(dbm, dim) <= MAX_INT16_MAGNITUDE;
  uint32_t *block = allocate_block(copy_size(dim, s), offset, context, allocate);
  write_copy(dbm, dim, s != 0, block + offset);
  return block;
}

uint32_t *dbm_encode_analyzed(const int32_t *dbm, uint32_t dim, uint32_t *bits, uint32_t count,
                              bool tryInt16, void *context, dbm_allocate_fn allocate,
                              dbm_free_fn freeBlock, uint32_t offset) {
  (void)freeBlock; // blocks are freed by their owners
  assert(dbm && bits && dim <= dbm_ENC_DIM_MASK);
  if (dim > 1)
    dbm_graph_drop_zero_lower_bounds(dbm, dim, bits, &count);
  if (count == 0) {
    uint32_t *block = allocate_block(1, offset, context, allocate);
    block[offset] = dim | dbm_ENC_INIT_GRAPH;
    return block;
  }
  if (dim < 3)
    return encode_small(dbm, dim, context, allocate, offset);

  // The sizes of the three forms in words; the smallest wins.
  const uint32_t s = tryInt16 && dbm_max_abs_bound(dbm, dim) <= MAX_INT16_MAGNITUDE;
  const size_t h = count > dbm_ENC_MAX_SHORT_COUNT ? 2 : 1;
  const size_t values = s ? (static_cast<size_t>(count) + 1) >> 1 : count;
  const uint32_t code = dbm_enc::width_code(dim);
  const size_t m = h + values + dbm_graph_matrix_words(dim);
  const size_t o = copy_size(dim, s);
  const size_t t =
      h + values + ((static_cast<size_t>(count) * 2 * dbm_enc::width_bits(code) + 31) >> 5);

  uint32_t *block;
  if (m < o && m <= t) {
    block = allocate_block(m, offset, context, allocate);
    write_graph(dbm, dim, bits, count, s != 0, false, 0, block + offset);
  } else if (o <= m && o <= t) {
    block = allocate_block(o, offset, context, allocate);
    write_copy(dbm, dim, s != 0, block + offset);
  } else {
    block = allocate_block(t, offset, context, allocate);
    write_graph(dbm, dim, bits, count, s != 0, true, code, block + offset);
  }
  return block;
}

size_t dbm_encoded_size(const uint32_t *encoded) {
  assert(encoded);
  const uint32_t header = encoded[0];
  const uint32_t dim = header & dbm_ENC_DIM_MASK;
  const uint32_t s = dbm_enc::is_int16(header) ? 1 : 0;
  if (!dbm_enc::is_graph(header))
    return copy_size(dim, s);
  const size_t n = dbm_enc::graph_count(encoded);
  const size_t data = (n + s) >> s;
  if (dbm_enc::is_couples(header)) {
    const uint32_t code = (header & dbm_ENC_WIDTH_MASK) >> dbm_ENC_WIDTH_SHIFT;
    return dbm_enc::header_words(header) + data + (((n << (code + 3)) + 31) >> 5);
  }
  return dbm_enc::header_words(header) + data + dbm_graph_matrix_words(dim);
}

uint32_t dbm_encoded_form_code(const uint32_t *encoded) {
  static const uint32_t codes[8] = {1, 4, 7, 7, 2, 5, 3, 6};
  return encoded[0] == 1 ? 0 : codes[dbm_enc::form_of(encoded[0])];
}
