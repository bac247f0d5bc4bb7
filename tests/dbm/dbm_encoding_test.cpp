// Tests of the compact zone encoding: the forms and their selection, sizes,
// the minimal graph, comparisons against decoding, and corrupt blocks.
#include "dbm/dbm_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbm/dbm.h"
#include "dbm/dbm_oracle.h"
#include "dbm_encoding_zones.h"

namespace {

using enc_test::Bound;
using enc_test::decode;
using enc_test::Encoded;
using enc_test::make_zone;
using enc_test::Zone;

constexpr int32_t INF = dbm_INFINITY;

// `le` and `lt` wrap `dbm_weak` and `dbm_strict` to build raw bounds. The threshold cases below
// give le(16382) magnitude 32765 and lt(16383) magnitude 32766, so a weak bound is 2c+1 and a
// strict one is 2c.
int32_t le(int32_t c) { return dbm_weak(c); }
int32_t lt(int32_t c) { return dbm_strict(c); }

// x_c in [lo, hi].
Bound lower(uint32_t c, int32_t lo) { return Bound{0, c, le(-lo)}; }
// Clock 0 is the reference. The lower bound is stored in entry [0][c] as x0 - x_c <= -lo, and the
// upper bound in entry [c][0] as x_c - x0 <= hi.
Bound upper(uint32_t c, int32_t hi) { return Bound{c, 0, le(hi)}; }

// Flag bits that the tests compare against the header word. The low bits of the header hold the
// dimension, so expected headers are written as `dim | flags`.
constexpr uint32_t GRAPH = dbm_ENC_GRAPH, COUPLES = dbm_ENC_COUPLES, INT16 = dbm_ENC_INT16;
// Places a constraint count in the header's count field. The graph forms use it while the count is
// below 1024, as the threshold test shows.
uint32_t count_field(uint32_t n) { return n << dbm_ENC_COUNT_SHIFT; }

// Every check a stored zone must pass against itself.
void expect_round_trip(const Zone &z, uint32_t dim, const Encoded &e) {
  // Every reading function must agree with the zone that was encoded, whatever the form.
  EXPECT_EQ(dbm_encoded_dim(e.get()), dim);
  EXPECT_EQ(dbm_encoded_size(e.get()), e.words());
  EXPECT_EQ(decode(e.get()), z);
  EXPECT_EQ(dbm_encoded_equal(z.data(), dim, e.get()), 1);
  Zone scratch(z.size());
  // With a scratch matrix the relation is exact, so a zone against its own encoding gives
  // DBM_EQUAL.
  EXPECT_EQ(dbm_encoded_relation(z.data(), dim, e.get(), scratch.data()), DBM_EQUAL);
  // Without scratch only inclusion is decided, so even an equal zone reports just DBM_SUBSET, as
  // the random test checks with `included`.
  EXPECT_EQ(dbm_encoded_relation(z.data(), dim, e.get(), nullptr), DBM_SUBSET);
}

// ---------------------------------------------------------------------------
// Forms

struct FormCase {
  // Label passed to SCOPED_TRACE.
  const char *name;
  uint32_t dim;
  // Applied in order to dbm_init with dbm_constrain_one.
  std::vector<Bound> bounds;
  // What the encoder is asked for. The chosen form may differ: dim 2 sets INT16 even when int16 is
  // false, and a graph request can still yield a copy form.
  bool graph, int16;
  uint32_t header; // the whole first word
  uint32_t words;  // header included
};

// Like make_zone, but a bound that would empty the zone fails the test instead of clearing it.
Zone zone_of(const FormCase &c) {
  Zone z(static_cast<size_t>(c.dim) * c.dim);
  dbm_init(z.data(), c.dim);
  for (const Bound &b : c.bounds)
    EXPECT_EQ(dbm_constrain_one(z.data(), c.dim, b.i, b.j, b.raw), 1);
  return z;
}

// x1 in [2, 5]: two constraints once x2 >= 0 is dropped.
const std::vector<Bound> kOneClock = {lower(1, 2), upper(1, 5)};
// x1, x2 in [1, 4] with |x1 - x2| <= 1: six constraints, none redundant.
const std::vector<Bound> kDense = {lower(1, 1), upper(1, 4),        lower(2, 1),
                                   upper(2, 4), Bound{1, 2, le(1)}, Bound{2, 1, le(1)}};

// Worked sizes for dim 3 with kDense. The copy form stores the 6 off-diagonal entries, 1+6 = 7
// words, or 1+3 with two 16-bit values per word, so the graph is never smaller there. kOneClock's
// graph form 4 takes a header, 2 values and one bit-matrix word, 4 in all. At dim 10, forms 6 and
// 7 swap the bit matrix for one word of couples.
const FormCase kForms[] = {
    {"dim 1", 1, {}, true, false, 1, 1},
    {"dim 1 copy", 1, {}, false, true, 1, 1},
    {"dim 2 initial", 2, {}, true, false, 2 | GRAPH | COUPLES, 1},
    {"dim 2 initial, no graph asked", 2, {}, false, true, 2 | GRAPH | COUPLES, 1},
    {"dim 2 16-bit without tryInt16", 2, {upper(1, 5)}, false, false, 2 | INT16, 2},
    {"dim 2 16-bit at 32765", 2, {Bound{1, 0, le(16382)}}, true, false, 2 | INT16, 2},
    {"dim 2 32-bit at 32766", 2, {Bound{1, 0, lt(16383)}}, true, true, 2, 3},
    {"dim 2 32-bit lower bound", 2, {lower(1, 16384)}, true, true, 2, 3},
    {"dim 4 initial", 4, {}, true, true, 4 | GRAPH | COUPLES, 1},
    {"form 0", 3, kDense, false, false, 3, 7},
    {"form 1", 3, kDense, false, true, 3 | INT16, 4},
    {"form 0 chosen over the graph", 3, kDense, true, false, 3, 7},
    {"form 1 chosen over the graph", 3, kDense, true, true, 3 | INT16, 4},
    {"form 4", 3, kOneClock, true, false, 3 | GRAPH | count_field(2), 4},
    {"form 5", 3, kOneClock, true, true, 3 | GRAPH | INT16 | count_field(2), 3},
    {"form 6", 10, kOneClock, true, false, 10 | GRAPH | COUPLES | count_field(2), 4},
    {"form 7", 10, kOneClock, true, true, 10 | GRAPH | COUPLES | INT16 | count_field(2), 3},
};

TEST(DbmEncodingForms, EachFormRoundTripsWithItsSize) {
  for (const FormCase &c : kForms) {
    SCOPED_TRACE(c.name);
    const Zone z = zone_of(c);
    // Offset 3 leaves caller words in front of the header. Header, size and reading must not
    // depend on that offset.
    for (uint32_t offset : {0u, 3u}) {
      Encoded e(z, c.dim, c.graph, c.int16, offset);
      EXPECT_EQ(e.header(), c.header);
      EXPECT_EQ(e.words(), c.words);
      expect_round_trip(z, c.dim, e);
    }
  }
}

TEST(DbmEncodingForms, GraphValuesAndCouplesAreLaidOutInEntryOrder) {
  // dim 16: 4-bit indices, four couples per word.
  const std::vector<Bound> bounds = {lower(1, 2), upper(1, 5), lower(2, 1), upper(2, 5),
                                     upper(3, 7)};
  // The header and words fields are unused here, because only zone_of reads this case.
  FormCase c16{"dim 16", 16, bounds, true, false, 0, 0};
  const Zone z16 = zone_of(c16);
  Encoded e16(z16, 16, true, false);
  // Five constraints: x1 >= 2 and x2 >= 1 as lower bounds, plus three upper bounds. No zero lower
  // bound is stored.
  EXPECT_EQ(e16.header(), 16 | GRAPH | COUPLES | count_field(5));
  EXPECT_EQ(e16.words(), 1u + 5 + 2);
  // Entries [0][1], [0][2], [1][0], [2][0], [3][0] in this order.
  const uint32_t values16[] = {uint32_t(le(-2)), uint32_t(le(-1)), uint32_t(le(5)), uint32_t(le(5)),
                               uint32_t(le(7))};
  // Values follow row-major entry order, one 32-bit word each at indices 1..5.
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(e16.get()[1 + k], values16[k]) << k;
  // Each couple is a byte with the row in the low nibble and the column in the high nibble, first
  // couple in the lowest byte. For example, 0x10 is [0][1] and 0x01 is [1][0].
  EXPECT_EQ(e16.get()[6], 0x10u | 0x20u << 8 | 0x01u << 16 | 0x02u << 24);
  // The fifth couple, [3][0], starts a second word, giving 5 + 2 couple words.
  EXPECT_EQ(e16.get()[7], 0x03u);
  expect_round_trip(z16, 16, e16);

  // dim 17: 8-bit indices, two couples per word; the same zone needs one more word.
  FormCase c17{"dim 17", 17, bounds, true, false, 0, 0};
  const Zone z17 = zone_of(c17);
  Encoded e17(z17, 17, true, false);
  // Width field 1 selects 8-bit indices. Five couples at two per word need 3 words.
  EXPECT_EQ(e17.header(), 17 | GRAPH | COUPLES | 1u << dbm_ENC_WIDTH_SHIFT | count_field(5));
  EXPECT_EQ(e17.words(), 1u + 5 + 3);
  // Within each 16-bit couple, the row is in the low byte and the column in the high byte.
  EXPECT_EQ(e17.get()[6], 0x0100u | 0x0200u << 16);
  EXPECT_EQ(e17.get()[7], 0x0001u | 0x0002u << 16);
  EXPECT_EQ(e17.get()[8], 0x0003u);
  expect_round_trip(z17, 17, e17);

  // 16-bit values: two per word, the first in the low half, an odd count
  // padded with a zero half.
  Encoded h16(z16, 16, true, true);
  EXPECT_EQ(h16.header(), 16 | GRAPH | COUPLES | INT16 | count_field(5));
  // Five 16-bit values fill 3 words.
  EXPECT_EQ(h16.words(), 1u + 3 + 2);
  EXPECT_EQ(h16.get()[1], (uint32_t(le(-2)) & 0xffff) | uint32_t(le(-1)) << 16);
  // The odd fifth value sits alone in the low half with a zero high half. le(7) is positive, so
  // the word equals it.
  EXPECT_EQ(h16.get()[3], uint32_t(le(7)));
  expect_round_trip(z16, 16, h16);
}

// dim 257 no longer fits 8-bit indices, so width 2 gives one couple per word. Three values and
// three couple words make 1+3+3 words.
TEST(DbmEncodingForms, WideZonesUseSixteenBitCouples) {
  const uint32_t dim = 257;
  Zone z = make_zone(dim, {lower(1, 2), upper(1, 5), upper(256, 9)});
  ASSERT_FALSE(z.empty());
  Encoded e(z, dim, true, false);
  EXPECT_EQ(e.header(), dim | GRAPH | COUPLES | 2u << dbm_ENC_WIDTH_SHIFT | count_field(3));
  EXPECT_EQ(e.words(), 1u + 3 + 3);
  // In the 16-bit couple, the row (256) is in the low half and the column (0) is zero in the high
  // half.
  EXPECT_EQ(e.get()[6], 256u); // [256][0]: row 256, column 0
  expect_round_trip(z, dim, e);
}

// ---------------------------------------------------------------------------
// Thresholds

TEST(DbmEncodingThresholds, SixteenBitValuesWhileTheBoundsFit) {
  // Per the comments, a nonnegative raw value has magnitude raw and a negative one has -raw-1.
  // Sixteen-bit values are used while every magnitude is at most 32765, so raw -32766 still fits
  // but -32767 does not.
  struct Case {
    Bound bound;
    bool int16;
  } cases[] = {
      {Bound{1, 0, le(16382)}, true},   // magnitude 32765
      {Bound{1, 0, lt(16383)}, false},  // 32766
      {Bound{0, 1, le(-16383)}, true},  // raw -32765: magnitude 32764
      {Bound{0, 1, lt(-16383)}, true},  // raw -32766: magnitude 32765
      {Bound{0, 1, le(-16384)}, false}, // raw -32767: magnitude 32766
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bound.raw);
    const Zone z = make_zone(3, {c.bound});
    ASSERT_FALSE(z.empty());
    // The copy and graph forms must make the same 16-bit choice for the same zone.
    for (bool graph : {false, true}) {
      Encoded e(z, 3, graph, true);
      EXPECT_EQ((e.header() & INT16) != 0, c.int16) << graph;
      expect_round_trip(z, 3, e);
    }
    // Unlike dim 2, dim 3 sets INT16 only when asked.
    Encoded plain(z, 3, false, false);
    EXPECT_EQ(plain.header() & INT16, 0u); // not asked for
  }
}

// Clocks 1..31 in [10, 20] within 1 of each other (992 constraints, none
// redundant) and `extra` further clocks each with an upper bound only.
Zone many_constraints(uint32_t extra, uint32_t *dim) {
  // Worked count: 31 clocks give 31*30 = 930 differences plus 31 lower and 31 upper bounds, 992 in
  // all. Each extra clock adds only its upper bound, since its x >= 0 is dropped.
  const uint32_t box = 31;
  *dim = 1 + box + extra;
  Zone z(static_cast<size_t>(*dim) * *dim);
  dbm_init(z.data(), *dim);
  for (uint32_t i = 1; i <= box; ++i) {
    dbm_constrain_one(z.data(), *dim, 0, i, le(-10));
    dbm_constrain_one(z.data(), *dim, i, 0, le(20));
    for (uint32_t j = 1; j <= box; ++j) {
      if (i != j)
        dbm_constrain_one(z.data(), *dim, i, j, le(1));
    }
  }
  for (uint32_t e = box + 1; e < *dim; ++e)
    dbm_constrain_one(z.data(), *dim, e, 0, le(100));
  return z;
}

// extra 31 and 32 give 1023 and 1024 constraints, the two sides of the count-field limit.
TEST(DbmEncodingThresholds, CountsFrom1024TakeASecondHeaderWord) {
  for (uint32_t extra : {31u, 32u}) {
    uint32_t dim;
    const Zone z = many_constraints(extra, &dim);
    const uint32_t n = 992 + extra;
    std::vector<uint32_t> bits(dbm_graph_matrix_words(dim));
    uint32_t count = dbm_analyze_minimal_graph(z.data(), dim, bits.data());
    // Removes the x >= 0 entries, as the encoder omits them, so count matches what the header
    // stores.
    dbm_graph_drop_zero_lower_bounds(z.data(), dim, bits.data(), &count);
    ASSERT_EQ(count, n);

    Encoded e(z, dim, true, false);
    // Form 4 has no COUPLES flag, so the bit matrix of dbm_graph_matrix_words follows the
    // one-word-per-value values.
    EXPECT_EQ(e.form(), 4u);
    if (n < 1024) {
      EXPECT_EQ(e.header(), dim | GRAPH | count_field(n));
      EXPECT_EQ(e.words(), 1 + n + dbm_graph_matrix_words(dim));
    } else {
      // From 1024 on, the count moves to word 1 and everything after it shifts by one word.
      EXPECT_EQ(e.header(), dim | GRAPH | dbm_ENC_LONG_COUNT);
      EXPECT_EQ(e.get()[1], n);
      EXPECT_EQ(e.words(), 2 + n + dbm_graph_matrix_words(dim));
    }
    expect_round_trip(z, dim, e);
  }
}

// ---------------------------------------------------------------------------
// Minimal graph

// The zone that the kept constraints alone define, starting from no
// constraint at all (not even x >= 0).
Zone rebuild(const std::vector<uint32_t> &bits, const Zone &z, uint32_t dim, size_t skip) {
  // Starts from no bound at all, not dbm_init. A dropped x >= 0 is therefore not put back, and the
  // graph must restore it.
  Zone r(z.size(), INF);
  for (uint32_t i = 0; i < dim; ++i)
    r[i * dim + i] = dbm_LE_ZERO;
  for (size_t k = 0; k < z.size(); ++k) {
    // Bit k stands for entry k = i*dim+j, 32 per word, low bit first. `skip` leaves out one kept
    // entry, and SIZE_MAX leaves out none.
    if (k != skip && (bits[k / 32] >> (k % 32) & 1))
      r[k] = z[k];
  }
  // The kept constraints come from a non-empty zone, so closing them must succeed.
  EXPECT_EQ(dbm_close(r.data(), dim), 1);
  return r;
}

TEST(DbmMinimalGraph, SmallDimensions) {
  // Starts all ones so the test sees that the analysis overwrites the whole word.
  uint32_t bits = 0xffffffff;
  Zone one = make_zone(1, {});
  EXPECT_EQ(dbm_analyze_minimal_graph(one.data(), 1, &bits), 0u);
  EXPECT_EQ(bits, 0u);
  Zone init2 = make_zone(2, {});
  EXPECT_EQ(dbm_analyze_minimal_graph(init2.data(), 2, &bits), 1u);
  // For dim 2 initial, only [0][1], that is x1 >= 0, is kept.
  EXPECT_EQ(bits, 1u << 1);
  Zone bounded2 = make_zone(2, {upper(1, 3)});
  EXPECT_EQ(dbm_analyze_minimal_graph(bounded2.data(), 2, &bits), 2u);
  // The upper bound adds entry [1][0], bit 2.
  EXPECT_EQ(bits, (1u << 1) | (1u << 2));
}

TEST(DbmMinimalGraph, ZeroCycleClassesKeepOneCycle) {
  // x1 = x2 = x3 + 1, x1 <= 5: one class {1, 2, 3} with the cycle 1->2->3->1,
  // and the class bound on its representative.
  const uint32_t dim = 4;
  Zone z = make_zone(dim, {Bound{1, 2, le(0)}, Bound{2, 1, le(0)}, Bound{2, 3, le(1)},
                           Bound{3, 2, le(-1)}, upper(1, 5)});
  std::vector<uint32_t> bits(1);
  const uint32_t n = dbm_analyze_minimal_graph(z.data(), dim, bits.data());
  // [0][1] (x1 >= 1, implied through nothing else), [1][0], [1][2], [2][3], [3][1].
  const uint32_t expected = 1u << 1 | 1u << 4 | 1u << 6 | 1u << 11 | 1u << 13;
  EXPECT_EQ(bits[0], expected);
  EXPECT_EQ(n, 5u);
}

TEST(DbmMinimalGraph, RandomZonesAreDefinedByAMinimalGraph) {
  std::mt19937 rng(12);
  for (uint32_t dim = 2; dim <= 6; ++dim) {
    for (int round = 0; round < 60; ++round) {
      const Zone z = enc_test::random_zone(rng, dim, 6);
      std::vector<uint32_t> bits(dbm_graph_matrix_words(dim));
      const uint32_t n = dbm_analyze_minimal_graph(z.data(), dim, bits.data());
      // The kept entries alone must rebuild the zone exactly.
      ASSERT_EQ(rebuild(bits, z, dim, SIZE_MAX), z);
      uint32_t seen = 0;
      for (size_t k = 0; k < z.size(); ++k) {
        if (!(bits[k / 32] >> (k % 32) & 1))
          continue;
        ++seen;
        // Minimality: removing any single kept entry must change the rebuilt zone.
        EXPECT_NE(rebuild(bits, z, dim, k), z) << "redundant entry " << k << " dim " << dim;
      }
      EXPECT_EQ(seen, n);
    }
  }
}

TEST(DbmMinimalGraph, BitsToCouples) {
  const uint32_t dim = 3;
  // For dim 3, bit i*3+j gives bits 1, 5 and 7.
  uint32_t bits = 1u << 1 | 1u << 5 | 1u << 7; // [0][1], [1][2], [2][1]
  uint32_t couples[3] = {};
  // The limit 2 writes only the first two couples, row in the low half and column in the high
  // half, so couples[2] stays zero.
  EXPECT_EQ(dbm_bits_to_couples(&bits, dim, 2, couples), 2u);
  EXPECT_EQ(couples[0], 0u | 1u << 16);
  EXPECT_EQ(couples[1], 1u | 2u << 16);
  EXPECT_EQ(couples[2], 0u);
  // A limit above the number of set bits still returns only the 3 that exist.
  EXPECT_EQ(dbm_bits_to_couples(&bits, dim, 5, couples), 3u);
  EXPECT_EQ(couples[2], 2u | 1u << 16);
}

TEST(DbmMinimalGraph, EqualWithGraphDropsTheZeroLowerBoundsOfTheCaller) {
  const uint32_t dim = 3;
  const Zone z = make_zone(dim, kOneClock); // keeps [0][1], [1][0] and x2 >= 0
  std::vector<uint32_t> bits(1);
  uint32_t count = dbm_analyze_minimal_graph(z.data(), dim, bits.data());
  // The three are [0][1], [1][0] and x2 >= 0 at [0][2].
  ASSERT_EQ(count, 3u);

  Encoded copy(z, dim, false, false);
  EXPECT_EQ(dbm_encoded_equal_with_graph(z.data(), dim, bits.data(), &count, copy.get()), 1);
  // A copy form leaves both bits and count untouched.
  EXPECT_EQ(count, 3u); // a copy form does not look at the graph

  Encoded graph(z, dim, true, false);
  ASSERT_EQ(graph.form(), 4u);
  EXPECT_EQ(dbm_encoded_equal_with_graph(z.data(), dim, bits.data(), &count, graph.get()), 1);
  // Against a graph form, the caller's zero lower bound [0][2] is cleared, leaving bits 1 and 3
  // and count 2.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(bits[0], 1u << 1 | 1u << 3);
}

TEST(DbmMinimalGraph, EncodeAnalyzedClearsTheCallersLowerBounds) {
  const uint32_t dim = 10;
  const Zone z = make_zone(dim, kOneClock);
  std::vector<uint32_t> bits(dbm_graph_matrix_words(dim));
  const uint32_t count = dbm_analyze_minimal_graph(z.data(), dim, bits.data());
  ASSERT_EQ(count, 10u); // [0][1], [1][0] and eight x_i >= 0
  enc_test::AllocLog log;
  // Offset 2 asks for two caller words in front. The block comes from logged_allocate, so it is
  // freed with delete[].
  uint32_t *block = dbm_encode_analyzed(z.data(), dim, bits.data(), count, false, &log,
                                        enc_test::logged_allocate, enc_test::logged_free, 2);
  // Of the ten, only [0][1] (bit 1) and [1][0] (bit 10 at dim 10) survive. The eight x_i >= 0 bits
  // are cleared in place.
  EXPECT_EQ(bits[0], 1u << 1 | 1u << 10);
  for (size_t w = 1; w < bits.size(); ++w)
    EXPECT_EQ(bits[w], 0u);
  Encoded same(z, dim, true, false);
  // The allocation covers the two caller words plus exactly the block that dbm_encode would
  // produce.
  EXPECT_EQ(log.lastWords, 2 + same.words());
  EXPECT_EQ(std::memcmp(block + 2, same.get(), same.words() * sizeof(uint32_t)), 0);
  delete[] block;
}

// ---------------------------------------------------------------------------
// Random zones: every reading function against decoding and the core

struct Mode {
  bool graph, int16;
};
// All four combinations of the graph and 16-bit requests.
const Mode kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

// A pool of zones with many equal, included and overlapping pairs.
std::vector<Zone> zone_pool(std::mt19937 &rng, uint32_t dim, int32_t maxConst) {
  // Four random zones, each preceded by a subzone that may equal it, and a copy of the first entry
  // at the end. That makes nine zones with equal pairs stored as distinct objects.
  std::vector<Zone> pool;
  for (int k = 0; k < 4; ++k) {
    Zone z = enc_test::random_zone(rng, dim, maxConst);
    pool.push_back(enc_test::random_subzone(rng, z, dim, maxConst));
    pool.push_back(z);
  }
  pool.push_back(pool.front());
  return pool;
}

TEST(DbmEncodedZones, ReadingAgreesWithDecodingOnRandomZones) {
  std::mt19937 rng(2024);
  // Dims 16 and 17 cross the 4-bit/8-bit index boundary.
  for (uint32_t dim : {1u, 2u, 3u, 4u, 5u, 7u, 16u, 17u}) {
    // maxConst 40000 can exceed the 16-bit limit, so 32-bit values also occur under an int16
    // request.
    for (int32_t maxConst : {5, 40000}) {
      for (int round = 0; round < 6; ++round) {
        const std::vector<Zone> pool = zone_pool(rng, dim, maxConst);
        for (const Mode &mode : kModes) {
          for (const Zone &b : pool) {
            Encoded eb(b, dim, mode.graph, mode.int16, 1);
            SCOPED_TRACE(::testing::Message()
                         << "dim " << dim << " header " << std::hex << eb.header());
            expect_round_trip(b, dim, eb);
            Zone scratch(b.size());
            std::vector<uint32_t> bits(dbm_graph_matrix_words(dim)), graph(bits.size());
            const uint32_t n = dbm_analyze_minimal_graph(b.data(), dim, graph.data());
            // The graph is recovered from the block alone and must match the analysis of the zone,
            // including the zero lower bounds that the block omits.
            EXPECT_EQ(dbm_encoded_minimal_graph(bits.data(), eb.get(), false, scratch.data()), n);
            EXPECT_EQ(bits, graph);
            for (const Zone &a : pool) {
              const int rel = dbm_relation(a.data(), b.data(), dim);
              EXPECT_EQ(dbm_encoded_relation(a.data(), dim, eb.get(), scratch.data()), rel);
              const int included = (rel & DBM_SUBSET) ? DBM_SUBSET : DBM_DIFFERENT;
              // Without scratch the answer is only SUBSET or DIFFERENT.
              EXPECT_EQ(dbm_encoded_relation(a.data(), dim, eb.get(), nullptr), included);
              const int inclusion =
                  dbm_encoded_relation_inclusion(a.data(), dim, eb.get(), scratch.data());
              // The inclusion variant may report an equal pair as only SUBSET.
              EXPECT_TRUE(inclusion == rel || (rel == DBM_EQUAL && inclusion == DBM_SUBSET));
              const int equal = a == b;
              EXPECT_EQ(dbm_encoded_equal(a.data(), dim, eb.get()), equal);
              EXPECT_EQ(dbm_encoded_equal_decoding(a.data(), dim, eb.get(), scratch.data()), equal);
              // Recomputed for each a, because dbm_encoded_equal_with_graph may clear bits and
              // lower count.
              uint32_t count = dbm_analyze_minimal_graph(a.data(), dim, bits.data());
              EXPECT_EQ(dbm_encoded_equal_with_graph(a.data(), dim, bits.data(), &count, eb.get()),
                        equal);
              Zone hull = a, expected = a;
              // The hull of a with the encoded b must match dbm_convex_union with the decoded b.
              dbm_encoded_convex_union(hull.data(), dim, eb.get(), scratch.data());
              dbm_convex_union(expected.data(), b.data(), dim);
              EXPECT_EQ(hull, expected);
            }
          }
        }
      }
    }
  }
}

TEST(DbmEncodedZones, RelationAgreesWithTheOracle) {
  // dbm_relation is the reference above; here the verdicts are checked
  // semantically, zero cycles included, on small zones.
  std::mt19937 rng(7);
  for (uint32_t dim : {2u, 3u, 4u}) {
    for (int round = 0; round < 25; ++round) {
      const std::vector<Zone> pool = zone_pool(rng, dim, 4);
      for (const Zone &b : pool) {
        Encoded eb(b, dim, true, true);
        Zone scratch(b.size());
        for (const Zone &a : pool) {
          EXPECT_EQ(dbm_encoded_relation(a.data(), dim, eb.get(), scratch.data()),
                    dbm_oracle::relation(a, b, dim));
        }
      }
    }
  }
}

// A block of another dimension never compares equal or related, including a dim 1 block.
TEST(DbmEncodedZones, DimensionMismatchIsNeverEqual) {
  const Zone z3 = make_zone(3, kOneClock);
  const Zone z4 = make_zone(4, kOneClock);
  Zone scratch(16);
  for (const Mode &mode : kModes) {
    Encoded e(z3, 3, mode.graph, mode.int16);
    EXPECT_EQ(dbm_encoded_equal(z4.data(), 4, e.get()), 0);
    EXPECT_EQ(dbm_encoded_relation(z4.data(), 4, e.get(), scratch.data()), DBM_DIFFERENT);
    EXPECT_EQ(dbm_encoded_relation(z4.data(), 4, e.get(), nullptr), DBM_DIFFERENT);
  }
  const Zone one = make_zone(1, {});
  Encoded e1(one, 1, true, true);
  EXPECT_EQ(dbm_encoded_equal(z3.data(), 3, e1.get()), 0);
  EXPECT_EQ(dbm_encoded_relation(z3.data(), 3, e1.get(), scratch.data()), DBM_DIFFERENT);
}

TEST(DbmEncodedZones, FormCodes) {
  const Zone z = make_zone(3, kOneClock);
  Encoded one(make_zone(1, {}), 1, true, false);
  // A dim 1 block has code 0, even though its form bits are zero like form 0's.
  EXPECT_EQ(dbm_encoded_form_code(one.get()), 0u);
  const uint32_t codes[8] = {1, 4, 7, 7, 2, 5, 3, 6};
  for (uint32_t form = 0; form < 8; ++form) {
    // Form bits start at bit 16, matching Encoded::form. Forms 2 and 3 both map to code 7.
    const uint32_t header = 3 | form << 16;
    EXPECT_EQ(dbm_encoded_form_code(&header), codes[form]) << form;
  }
}

// ---------------------------------------------------------------------------
// Corrupt blocks (forms 2 and 3) end the process

std::string fatal_line(const char *what) {
  // The exact line expected on stderr, so the text must match character for character. `what`
  // names the operation.
  return std::string("\033[1;31mZARVIK 3.6 Alpha 2 fatal error: invalid encoded DBM ") + what +
         "\033[0;0m\n";
}

TEST(DbmEncodedZonesDeathTest, CorruptBlocksEndTheProcessWithStatusTwo) {
  const Zone z = make_zone(3, kOneClock);
  Zone scratch(9);
  std::vector<uint32_t> bits(1);
  for (uint32_t form : {2u, 3u}) {
    SCOPED_TRACE(form);
    // A header of form 2 or 3 followed by zero words. No valid encoder output has this form.
    Encoded bad(std::vector<uint32_t>{3 | form << 16, 0, 0, 0, 0, 0, 0, 0});
    const uint32_t *e = bad.get();
    EXPECT_EXIT(dbm_decode(scratch.data(), e), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatal_line("to read")));
    EXPECT_EXIT(dbm_encoded_equal(z.data(), 3, e), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatal_line("to compare with")));
    // A graph computed from a valid zone must not get past the corrupt header.
    EXPECT_EXIT(
        {
          uint32_t count = dbm_analyze_minimal_graph(z.data(), 3, bits.data());
          dbm_encoded_equal_with_graph(z.data(), 3, bits.data(), &count, e);
        },
        ::testing::ExitedWithCode(2), ::testing::Eq(fatal_line("to compare with")));
    EXPECT_EXIT(dbm_encoded_relation(z.data(), 3, e, scratch.data()), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatal_line("to compute relation with")));
    EXPECT_EXIT(dbm_encoded_relation(z.data(), 3, e, nullptr), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatal_line("to compute relation with")));
    Zone hull = z;
    // The convex union reads the block, so it reports "to read" rather than a comparison.
    EXPECT_EXIT(dbm_encoded_convex_union(hull.data(), 3, e, scratch.data()),
                ::testing::ExitedWithCode(2), ::testing::Eq(fatal_line("to read")));
  }
}

} // namespace
