// Compact encoding of closed zones.
//
// The state stores keep millions of closed DBMs. This module writes one into a
// block of 32-bit words in the smallest of three forms:
//   - a copy of every bound but the diagonal;
//   - the minimal constraint graph, with the kept entries marked in a bit
//     matrix;
//   - the minimal constraint graph, with the kept entries listed as packed
//     (row, column) couples.
// Each form holds its values as 32-bit or 16-bit integers. The module reads a
// block back, and compares a DBM with a block (equality, inclusion, convex
// union) without decoding wherever the form allows.
//
// Block layout: the caller reserves `offset` words at the front of every
// block (hash links, counters...). The encoded zone, starting with its header
// word, follows them. Every reading function takes `encoded`, a pointer to
// that header word.
//
// Header word:
//   bits  0-15  dim, reference clock included
//   bit  16     values are 16-bit (else 32-bit)
//   bit  17     with bit 18: kept entries listed as couples (else bit matrix)
//   bit  18     minimal graph (else a copy of all bounds)
//   bits 19-20  width code of one couple index: 0 = 4 bits, 1 = 8, 2 = 16
//   bit  21     the constraint count is in the next word (count >= 1024)
//   bits 22-31  the constraint count, when below 1024
// The header 1 alone is the zone of dimension 1; dim | 0x60000 (a graph of
// no constraint) is the zone of dbm_init.
//
// Nothing here throws but the allocation callback (the default one throws
// std::bad_alloc when memory runs out). A block whose header has bit 17 without bit 18 is
// corrupt: every function that reads the zone out of such a block writes a
// fatal line to standard error and ends the process with exit status 2.
#ifndef ZARVIK_DBM_DBM_ENCODING_H
#define ZARVIK_DBM_DBM_ENCODING_H

#include <cstddef>
#include <cstdint>

#include "base/data_allocator.h"

// Block allocation callbacks, as in a base::AllocatorRecord:
// allocate(words, context) returns a block of `words` 32-bit words;
// release(block, words, context) gives one back.
using dbm_allocate_fn = decltype(base::AllocatorRecord::allocateBlock);
using dbm_free_fn = decltype(base::AllocatorRecord::freeBlock);

// Header fields (see above).
enum : uint32_t {
  dbm_ENC_DIM_MASK = 0xffffu,
  dbm_ENC_INT16 = 1u << 16,
  dbm_ENC_COUPLES = 1u << 17,
  dbm_ENC_GRAPH = 1u << 18,
  dbm_ENC_WIDTH_SHIFT = 19,
  dbm_ENC_WIDTH_MASK = 3u << 19,
  dbm_ENC_LONG_COUNT = 1u << 21,
  dbm_ENC_COUNT_SHIFT = 22,
  dbm_ENC_MAX_SHORT_COUNT = 1023,
  // A graph of no constraint (the zone of dbm_init), without its dim.
  dbm_ENC_INIT_GRAPH = dbm_ENC_GRAPH | dbm_ENC_COUPLES
};
// Infinity in a 16-bit copy.
constexpr int32_t dbm_ENC_INT16_INFINITY = 32766;

// Words of a bit matrix over dim * dim entries: ceil(dim * dim / 32).
inline size_t dbm_graph_matrix_words(uint32_t dim) {
  return (static_cast<size_t>(dim) * dim + 31) >> 5;
}

// ---------------------------------------------------------------------------
// Minimal graph

// Fills `bits` (dbm_graph_matrix_words(dim) words) with the minimal constraint
// graph of the closed, non-empty DBM: bit i * dim + j is set when entry [i][j]
// is kept. Returns the number of set bits. dim < 2 gives 0 (and clears the one
// word when dim is 1); dim 2 keeps [0][1] and, when finite, [1][0].
uint32_t dbm_analyze_minimal_graph(const int32_t *dbm, uint32_t dim, uint32_t *bits);

// Clears the bit of every lower bound x_i >= 0 (entry [0][i] equal to
// (<=, 0), i >= 1) in `bits` and lowers `*count` by the number of bits that
// were set. dbm_init supplies these bounds when a graph is decoded.
void dbm_graph_drop_zero_lower_bounds(const int32_t *dbm, uint32_t dim, uint32_t *bits,
                                      uint32_t *count);

// Writes the first n set bits of the bit matrix as couples row | (col << 16),
// one per word, into `couples` (n words). Returns the number written, which is
// less than n when the matrix has fewer set bits.
uint32_t dbm_bits_to_couples(const uint32_t *bits, uint32_t dim, uint32_t n, uint32_t *couples);

// ---------------------------------------------------------------------------
// Encoding. The block has offset + dbm_encoded_size words, allocated through
// allocate(words, context); it belongs to the caller, who frees it with the
// matching free callback and that size. `freeBlock` is accepted for symmetry
// with the allocator record and never called here.

// Encodes the closed, non-empty DBM. With useMinimalGraph the smallest of the
// three forms is taken, otherwise a copy form (16-bit when tryInt16 is set and
// every finite bound fits). Zones of dim < 3 always take a small form
// (header 1; 0x60002 for the initial zone of dim 2; a 16-bit copy whenever the
// two bounds fit, ignoring tryInt16).
uint32_t *dbm_encode(const int32_t *dbm, uint32_t dim, bool useMinimalGraph, bool tryInt16,
                     void *context, dbm_allocate_fn allocate, dbm_free_fn freeBlock,
                     uint32_t offset);

// As dbm_encode with the minimal graph, for a caller that already holds the
// graph (`bits`, `count` from dbm_analyze_minimal_graph). Clears the lower
// bounds x_i >= 0 from the caller's matrix in place (dim > 1).
uint32_t *dbm_encode_analyzed(const int32_t *dbm, uint32_t dim, uint32_t *bits, uint32_t count,
                              bool tryInt16, void *context, dbm_allocate_fn allocate,
                              dbm_free_fn freeBlock, uint32_t offset);

// Words of the encoded zone, header included, the caller's words excluded.
size_t dbm_encoded_size(const uint32_t *encoded);

// dim of the encoded zone: the low 16 bits of the header.
inline uint32_t dbm_encoded_dim(const uint32_t *encoded) { return encoded[0] & dbm_ENC_DIM_MASK; }

// A form number for display: 0 for header 1, otherwise by form 0-7 the numbers
// 1, 4, 7, 7, 2, 5, 3, 6.
uint32_t dbm_encoded_form_code(const uint32_t *encoded);

// ---------------------------------------------------------------------------
// Reading

// Writes the closed DBM of the encoded zone into `dbm`, which must hold
// dbm_encoded_dim(encoded)^2 entries, and returns its dim (the header itself
// for the headers 0 and 1). Fatal on a corrupt block.
uint32_t dbm_decode(int32_t *dbm, const uint32_t *encoded);

// 1 when the closed DBM equals the encoded zone, else 0 (also for a dim that
// differs). Fatal on a corrupt block.
int dbm_encoded_equal(const int32_t *dbm, uint32_t dim, const uint32_t *encoded);

// The same for a caller that holds the minimal graph of the DBM (`bits`,
// `*count` from dbm_analyze_minimal_graph). For graph forms it first drops the
// x_i >= 0 bits from the caller's matrix and lowers *count accordingly.
int dbm_encoded_equal_with_graph(const int32_t *dbm, uint32_t dim, uint32_t *bits, uint32_t *count,
                                 const uint32_t *encoded);

// Equality that decodes graph forms into `scratch` (dim * dim entries) and
// compares all dim * dim words.
int dbm_encoded_equal_decoding(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                               int32_t *scratch);

// Relation code of the closed DBM against the encoded zone: 0 different,
// 1 superset, 2 subset, 3 equal. `scratch` (dim * dim entries) serves for
// decoding when the block alone cannot decide; with a null scratch only
// inclusion is decided: 2 (DBM included) or 0. Fatal on a corrupt block.
int dbm_encoded_relation(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                         int32_t *scratch);

// As dbm_encoded_relation, except that a subset found by the first pass over
// the block is answered at once (2), without testing for equality.
int dbm_encoded_relation_inclusion(const int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                                   int32_t *scratch);

// dbm := the convex union of dbm and the encoded zone, whose dim must be dim
// (not checked). `scratch` (dim * dim entries) is needed for graph forms.
// Does nothing when dim < 2.
void dbm_encoded_convex_union(int32_t *dbm, uint32_t dim, const uint32_t *encoded,
                              int32_t *scratch);

// Fills `bits` with the minimal graph of the encoded zone and returns its
// size. `scratch` (dim * dim entries) receives the decoded zone unless
// alreadyDecoded says it holds it already. For graph forms the stored graph is
// taken, and the lower bounds that encoding dropped are added back.
uint32_t dbm_encoded_minimal_graph(uint32_t *bits, const uint32_t *encoded, bool alreadyDecoded,
                                   int32_t *scratch);

#endif // ZARVIK_DBM_DBM_ENCODING_H
