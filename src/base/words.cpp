/*
 * Implements the word-array and bit-vector primitives declared in words.h, plus a lookup of a
 * path's last component. The word loops handle the leftover words one at a time and then run
 * exactly n / 8 unrolled blocks, so the block loops need no tail. The bit routines address bit i
 * as bit (i & 31) of word i >> 5. No function keeps state, but the random fills draw on the C
 * library's rand() sequence, so srand decides what they produce.
 */
#include "base/words.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace base {

// The unrolled loops take the n mod 8 odd words first, then blocks of 8.

uint32_t *words_fill(uint32_t *p, size_t n, uint32_t value) {
  // Example: n = 19 writes 3 words here, and the block loop then runs twice.
  for (size_t r = n & 7; r > 0; --r)
    *p++ = value;
  for (n >>= 3; n > 0; --n, p += 8) {
    p[0] = value;
    p[1] = value;
    p[2] = value;
    p[3] = value;
    p[4] = value;
    p[5] = value;
    p[6] = value;
    p[7] = value;
  }
  return p;
}

void words_copy(uint32_t *dst, const uint32_t *src, size_t n) {
  for (size_t r = n & 7; r > 0; --r)
    *dst++ = *src++;
  for (n >>= 3; n > 0; --n, dst += 8, src += 8) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = src[3];
    dst[4] = src[4];
    dst[5] = src[5];
    dst[6] = src[6];
    dst[7] = src[7];
  }
}

uint32_t words_diff_value(const uint32_t *p, size_t n, uint32_t value) {
  uint32_t diff = 0;
  for (size_t r = n & 7; r > 0; --r)
    diff |= *p++ ^ value;
  // A difference in the leading words already makes the result non-zero, so the blocks are
  // skipped; the non-zero value can therefore differ from a full scan.
  if (diff)
    return diff;
  for (n >>= 3; n > 0; --n, p += 8) {
    diff |= (p[0] ^ value) | (p[1] ^ value) | (p[2] ^ value) | (p[3] ^ value) | (p[4] ^ value) |
            (p[5] ^ value) | (p[6] ^ value) | (p[7] ^ value);
  }
  return diff;
}

bool words_equal(const uint32_t *a, const uint32_t *b, size_t n) {
  if (a == b)
    return true;
  if (!a || !b)
    return false;
  for (size_t r = n & 7; r > 0; --r)
    if (*a++ != *b++)
      return false;
  for (n >>= 3; n > 0; --n, a += 8, b += 8) {
    if (((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]) | (a[4] ^ b[4]) |
         (a[5] ^ b[5]) | (a[6] ^ b[6]) | (a[7] ^ b[7])) != 0)
      return false;
  }
  return true;
}

uint32_t bits_to_index_table(const uint32_t *bits, size_t nwords, uint32_t *table) {
  uint32_t set = 0;
  for (size_t w = 0; w < nwords; ++w) {
    // The word shifts right while k counts up, so each word's loop stops after its highest set
    // bit. Example: bits[0] = 0b1010 writes table[1] = 0 and table[3] = 1, and returns 2.
    for (uint32_t word = bits[w], k = 0; word != 0; word >>= 1, ++k) {
      if (word & 1)
        table[32 * w + k] = set++;
    }
  }
  return set;
}

bool bits_check_index_table(const uint32_t *table, const uint32_t *bits, size_t nwords,
                            uint32_t count) {
  uint32_t set = 0;
  for (size_t w = 0; w < nwords; ++w) {
    for (uint32_t word = bits[w], k = 0; word != 0; word >>= 1, ++k) {
      // Because of the short-circuit, set advances only on set bits, matching the numbering of
      // bits_to_index_table.
      if ((word & 1) && table[32 * w + k] != set++)
        return false;
    }
  }
  return set == count;
}

void bits_fold_above(uint32_t *bits, size_t nwords, uint32_t k) {
  assert(k <= 32 * nwords);
  uint32_t moved = 0;
  for (size_t i = k; i < 32 * nwords; ++i) {
    uint32_t bit = uint32_t(1) << (i & 31);
    if (bits[i >> 5] & bit) {
      bits[i >> 5] &= ~bit;
      ++moved;
    }
  }
  // Example: one word holding bits 0, 4 and 5 with k = 4: the first loop clears bits 4 and 5
  // (moved = 2), then this loop sets bits 3 and 2, which leaves bits 0, 2 and 3 set.
  for (size_t i = k; moved > 0 && i > 0; --i) {
    uint32_t bit = uint32_t(1) << ((i - 1) & 31);
    uint32_t &word = bits[(i - 1) >> 5];
    if (!(word & bit)) {
      word |= bit;
      --moved;
    }
  }
}

void words_sort(uint32_t *p, size_t n) {
  while (n > 1) {
    if (n == 2) {
      if (p[0] > p[1])
        std::swap(p[0], p[1]);
      return;
    }
    uint32_t pivot = p[n / 2];
    size_t i = 0, j = n - 1;
    for (;;) {
      // The scans stop at an element equal to the pivot, so they never need a bounds check.
      while (p[i] < pivot)
        ++i;
      while (p[j] > pivot)
        --j;
      if (i >= j)
        break;
      std::swap(p[i], p[j]);
      ++i;
      --j;
    }
    // Hoare partition: [0, j] <= pivot <= [j + 1, n). Recurse on the left
    // part, loop on the right one.
    words_sort(p, j + 1);
    p += j + 1;
    n -= j + 1;
  }
}

void words_random(uint32_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    p[i] = static_cast<uint32_t>(rand());
}

void bits_random(uint32_t *p, size_t n, uint32_t bitsWanted, uint32_t mask) {
  assert(bitsWanted <= 32 * n);
  uint32_t set = 0;
  for (size_t i = 0; i < n; ++i) {
    p[i] = static_cast<uint32_t>(rand()) | mask;
    set += static_cast<uint32_t>(__builtin_popcount(p[i]));
  }
  // Clearing runs from the highest bit down, so mask bits are kept only while they lie below the
  // bits being removed.
  for (size_t i = 32 * n; set > bitsWanted && i > 0; --i) {
    uint32_t bit = uint32_t(1) << ((i - 1) & 31);
    if (p[(i - 1) >> 5] & bit) {
      p[(i - 1) >> 5] &= ~bit;
      --set;
    }
  }
  for (size_t i = 0; set < bitsWanted && i < 32 * n; ++i) {
    uint32_t bit = uint32_t(1) << (i & 31);
    if (!(p[i >> 5] & bit)) {
      p[i >> 5] |= bit;
      ++set;
    }
  }
}

PathComponent pathLastComponent(const char *path, const char *suffix) {
  assert(path);
  const char *end = path + strlen(path);
  // Trailing slashes are trimmed first. Example: "a/b.x/" with suffix ".x" gives [b.x) with
  // hasSuffix true; "/" gives an empty range at the start of the path.
  while (end > path && end[-1] == '/')
    --end;
  const char *begin = end;
  while (begin > path && begin[-1] != '/')
    --begin;
  bool hasSuffix = false;
  if (suffix) {
    size_t len = strlen(suffix);
    hasSuffix = size_t(end - begin) >= len && memcmp(end - len, suffix, len) == 0;
  }
  return {begin, end, hasSuffix};
}

} // namespace base
