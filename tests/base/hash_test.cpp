/*
 * Tests base::hashWords against fixed expected values for the words 1..n under two seeds. It also
 * checks that zero words return the seed and that changing the top bit of any word, or only the
 * length, changes the hash. The byte and half-word variants are checked against their own fixed
 * tables.
 */
#include "base/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Gives the deterministic input 1, 2, ..., n, so every word differs from the others.
std::vector<uint32_t> oneToN(size_t n) {
  std::vector<uint32_t> w(n);
  for (size_t i = 0; i < n; ++i)
    w[i] = static_cast<uint32_t>(i + 1);
  return w;
}

// Expected values worked out from the algorithm by a separate transcription
// (each tail length exercises a different entry into the fall-through: 1 word
// one mix, 8 words three mixes, 9 words one full block, 17 = block + 8).
struct HashCase {
  size_t n;
  uint32_t seed;
  uint32_t expected;
};

TEST(HashWords, KnownValuesForWordsOneToN) {
  const HashCase cases[] = {
      {0, 0, 0x00000000},          {0, 0x12345678, 0x12345678},  {1, 0, 0xaf93dea3},
      {1, 0x12345678, 0x3df645a9}, {3, 0, 0x7c2ba399},           {4, 0, 0x79ae3e94},
      {4, 0x12345678, 0x007d890b}, {8, 0, 0x28f4831a},           {8, 0x12345678, 0x1fbb3adf},
      {9, 0, 0x3994fdf1},          {9, 0x12345678, 0xe2d26671},  {10, 0, 0x2bbf4906},
      {17, 0, 0xbcfa71ea},         {17, 0x12345678, 0x7e88ecd2}, {18, 0, 0x2e5c494b},
  };
  for (const HashCase &c : cases) {
    std::vector<uint32_t> w = oneToN(c.n);
    // The message names n, so a failing case can be told apart in the loop.
    EXPECT_EQ(c.expected, base::hashWords(w.data(), c.n, c.seed)) << "n=" << c.n;
  }
}

TEST(HashWords, ZeroWordsGiveTheSeed) {
  // With a count of zero the pointer may be null, and the seed comes back unchanged.
  EXPECT_EQ(0xdeadbeefu, base::hashWords(nullptr, 0, 0xdeadbeef));
}

TEST(HashWords, EveryWordAndTheLengthMatter) {
  std::vector<uint32_t> w = oneToN(17);
  uint32_t h = base::hashWords(w.data(), 17, 0);
  for (size_t i = 0; i < w.size(); ++i) {
    std::vector<uint32_t> v = w;
    // Changes only bit 31 of word i; every position, tail words included, must affect the result.
    v[i] ^= 0x80000000u;
    EXPECT_NE(h, base::hashWords(v.data(), 17, 0)) << "word " << i;
  }
  std::vector<uint32_t> zeros(4, 0);
  // Both inputs are all zeros, so only the length can tell them apart.
  EXPECT_NE(base::hashWords(zeros.data(), 3, 0), base::hashWords(zeros.data(), 4, 0));
}

TEST(HashSiblings, KnownValues) {
  // Holds the bytes 1..27; each case hashes a prefix of n bytes.
  unsigned char bytes[27];
  for (int i = 0; i < 27; ++i)
    bytes[i] = static_cast<unsigned char>(i + 1);
  // A single byte of value 1 is expected to give the same value as the single word 1 in the words
  // table.
  const HashCase byteCases[] = {{0, 0, 0},           {1, 0, 0xaf93dea3},  {5, 0, 0x66699b38},
                                {12, 0, 0x2f12f2bf}, {13, 0, 0x407838fd}, {27, 0, 0xf19a5786}};
  for (const HashCase &c : byteCases)
    EXPECT_EQ(c.expected, base::hashBytes(bytes, c.n, c.seed)) << "bytes n=" << c.n;

  uint16_t halves[13];
  for (int i = 0; i < 13; ++i)
    halves[i] = static_cast<uint16_t>(0x101 * (i + 1));
  const HashCase halfCases[] = {{0, 0, 0},          {1, 0, 0x3af36935}, {3, 0, 0x1fd83fea},
                                {6, 0, 0x8f852201}, {7, 0, 0xa8530f98}, {13, 0, 0x3c694e33}};
  for (const HashCase &c : halfCases)
    EXPECT_EQ(c.expected, base::hashHalfWords(halves, c.n, c.seed)) << "halves n=" << c.n;
}

} // namespace
