/*
 * Checks the debug printers against exact strings. Each printer writes to an ostream, and the FILE
 * counterparts tested here write the same text to a C stream.
 */
#include "base/debug_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Runs one printer on a fresh string stream and returns what it wrote.
template <class Print> std::string text(Print print) {
  std::ostringstream out;
  print(out);
  return out.str();
}

std::string fileText(FILE *f) {
  rewind(f);
  std::string s;
  for (int c; (c = fgetc(f)) != EOF;)
    s += static_cast<char>(c);
  return s;
}

const std::string P = "\033[0;0m", B = "\033[0;34m", R = "\033[0;31m";

TEST(DebugOutput, BitsOfOneWordLowestFirstWithByteColours) {
  std::string expected;
  // Bits come out lowest first. P opens each byte and B marks its upper four bits, so P and B
  // alternate every four bits, and a final P closes the word.
  uint32_t word = 0x80000021; // bits 0, 5, 31
  for (int k = 0; k < 32; ++k) {
    if (k % 8 == 0)
      expected += P;
    if (k % 8 == 4)
      expected += B;
    expected += (word >> k) & 1 ? "1" : "0";
  }
  expected += P;
  EXPECT_EQ(expected, text([&](std::ostream &o) { base::printBits(o, word); }));
}

TEST(DebugOutput, ComparedBitsAreRedWhereTheyDiffer) {
  std::string expected;
  for (int k = 0; k < 32; ++k) {
    // The two words differ only in bit 4, which gets R. Every other bit is preceded by the colour
    // of its half-byte, and the digits are those of the first word.
    expected += k == 4 ? R : (k & 4) ? B : P;
    expected += k == 0 ? "1" : "0";
  }
  expected += P;
  EXPECT_EQ(expected, text([](std::ostream &o) { base::printBitsCompared(o, 0x1, 0x11); }));
}

TEST(DebugOutput, ArraysAndSets) {
  int32_t ints[] = {1, -2, 3};
  EXPECT_EQ("(3)[ 1 -2 3 ]", text([&](std::ostream &o) { base::printIntArray(o, ints, 3); }));
  EXPECT_EQ("(0)[ ]", text([&](std::ostream &o) { base::printIntArray(o, ints, 0); }));
  double doubles[] = {0.5, 2};
  EXPECT_EQ("(2)[ 0.5 2 ]", text([&](std::ostream &o) { base::printDoubleArray(o, doubles, 2); }));
  uint32_t bits[] = {0x1, 0x2};
  EXPECT_EQ("(2){ 0 33 }", text([&](std::ostream &o) { base::printBitSet(o, bits, 2); }));
  // Entry (r, c) of an n x n matrix is bit r * n + c, so 0x11 sets bits 0 and 4, that is (0,0) and
  // (1,1).
  uint32_t matrix[] = {0x11}; // 3 x 3: entries (0,0) and (1,1)
  EXPECT_EQ("1 0 0 \n0 1 0 \n0 0 0 \n",
            text([&](std::ostream &o) { base::printBitMatrix(o, matrix, 3); }));
}

TEST(DebugOutput, PointerArraysCompared) {
  const void *a[] = {reinterpret_cast<const void *>(16), reinterpret_cast<const void *>(32)};
  const void *b[] = {reinterpret_cast<const void *>(16), reinterpret_cast<const void *>(48)};
  EXPECT_EQ("[ 16\033[1;31m 32" + P + " ]\n[ 16\033[1;31m 48" + P + " ]\n",
            text([&](std::ostream &o) { base::printPointerArraysCompared(o, a, b, 2); }));
  // The printer keeps the stream's base, so in hex 16, 32 and 48 print as 10, 20 and 30.
  EXPECT_EQ("[ 10\033[1;31m 20" + P + " ]\n[ 10\033[1;31m 30" + P + " ]\n",
            text([&](std::ostream &o) {
              o << std::hex;
              base::printPointerArraysCompared(o, a, b, 2);
            }));
}

TEST(DebugOutput, SizeForm) {
  struct Case {
    uint64_t bytes;
    const char *expected;
  };
  // 999 stays in bytes, while 1000, about 0.98 kB, already rounds to 1.0kB. 2047 bytes is 1.999 kB
  // and rounds up to 2.0kB.
  const Case cases[] = {
      {0, "0B"},          {512, "512B"},        {999, "999B"},
      {1536, "1.5kB"},    {1000, "1.0kB"},      {2047, "2.0kB"},
      {1048576, "1.0MB"}, {16777216, "16.0MB"}, {uint64_t(3) << 40, "3.0TB"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.expected, text([&](std::ostream &o) { base::printSize(o, c.bytes); })) << c.bytes;
}

TEST(DebugOutput, FileCounterpartWritesTheSameText) {
  FILE *f = tmpfile();
  ASSERT_NE(nullptr, f);
  int32_t ints[] = {4, 5};
  base::printIntArray(f, ints, 2);
  base::printSize(f, 1536);
  EXPECT_EQ("(2)[ 4 5 ]1.5kB", fileText(f));
  fclose(f);
}

TEST(DebugOutput, SpinnerWritesNothingToAFile) {
  FILE *f = tmpfile();
  ASSERT_NE(nullptr, f);
  base::progressSpinner(f);
  EXPECT_EQ("", fileText(f));
  fclose(f);
}

} // namespace
