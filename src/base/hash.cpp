#include "base/hash.h"

namespace base {

namespace {

constexpr uint32_t GOLDEN_RATIO = 0x9e3779b9;

inline void mix(uint32_t &a, uint32_t &b, uint32_t &c) {
  a -= b;
  a -= c;
  a ^= c >> 13;
  b -= c;
  b -= a;
  b ^= a << 8;
  c -= a;
  c -= b;
  c ^= b >> 13;
  a -= b;
  a -= c;
  a ^= c >> 12;
  b -= c;
  b -= a;
  b ^= a << 16;
  c -= a;
  c -= b;
  c ^= b >> 5;
  a -= b;
  a -= c;
  a ^= c >> 3;
  b -= c;
  b -= a;
  b ^= a << 10;
  c -= a;
  c -= b;
  c ^= b >> 15;
}

// Reads up to three words, each made of `per` units of `bits` bits taken
// from `units(i)` in little-endian order, and hashes them the way the word
// hash treats a group of three: 12 bytes a round, one final mix over what is
// left (none when nothing is left).
template <class Unit>
uint32_t hashUnits(Unit units, size_t n, uint32_t seed, unsigned per, unsigned bits) {
  uint32_t a = GOLDEN_RATIO;
  uint32_t b = GOLDEN_RATIO + static_cast<uint32_t>(n);
  uint32_t c = seed;
  size_t i = 0;
  const size_t round = 3 * per;
  auto word = [&](size_t start, size_t end) {
    uint32_t w = 0;
    for (size_t k = start; k < end; ++k)
      w |= static_cast<uint32_t>(units(k)) << ((k - start) * bits);
    return w;
  };
  for (; n - i >= round; i += round) {
    a += word(i, i + per);
    b += word(i + per, i + 2 * per);
    c += word(i + 2 * per, i + 3 * per);
    mix(a, b, c);
  }
  if (i < n) {
    uint32_t *acc[3] = {&a, &b, &c};
    for (unsigned g = 0; i < n; ++g, i += per) {
      size_t end = i + per < n ? i + per : n;
      *acc[g] += word(i, end);
    }
    mix(a, b, c);
  }
  return c;
}

} // namespace

uint32_t hashWords(const uint32_t *w, size_t n, uint32_t seed) {
  uint32_t a = GOLDEN_RATIO;
  uint32_t b = GOLDEN_RATIO + static_cast<uint32_t>(n);
  uint32_t c = seed;
  while (n >= 9) {
    a += w[0];
    b += w[1];
    c += w[2];
    mix(a, b, c);
    a += w[3];
    b += w[4];
    c += w[5];
    mix(a, b, c);
    a += w[6];
    b += w[7];
    c += w[8];
    mix(a, b, c);
    w += 9;
    n -= 9;
  }
  // The tail falls through from the last group of three to the first, with
  // one mix after each group.
  switch (n) {
  case 8:
    b += w[7];
    [[fallthrough]];
  case 7:
    a += w[6];
    mix(a, b, c);
    [[fallthrough]];
  case 6:
    c += w[5];
    [[fallthrough]];
  case 5:
    b += w[4];
    [[fallthrough]];
  case 4:
    a += w[3];
    mix(a, b, c);
    [[fallthrough]];
  case 3:
    c += w[2];
    [[fallthrough]];
  case 2:
    b += w[1];
    [[fallthrough]];
  case 1:
    a += w[0];
    mix(a, b, c);
    [[fallthrough]];
  case 0:
    break;
  }
  return c;
}

uint32_t hashHalfWords(const uint16_t *units, size_t n, uint32_t seed) {
  return hashUnits([units](size_t k) { return units[k]; }, n, seed, 2, 16);
}

uint32_t hashBytes(const void *bytes, size_t n, uint32_t seed) {
  const unsigned char *p = static_cast<const unsigned char *>(bytes);
  return hashUnits([p](size_t k) { return p[k]; }, n, seed, 4, 8);
}

} // namespace base
