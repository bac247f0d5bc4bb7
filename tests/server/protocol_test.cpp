/*
 * Checks the protocol's reading and writing of dot-delimited text on string streams by comparing
 * exact bytes. Block reading is driven by a table of inputs: each case says whether a whole block
 * was found, what text it gave and what was left unread. Escaping, word lists and diagnostics are
 * checked on fixed inputs, including the empty ones.
 */
#include "server/protocol.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// When complete is false, text and rest are never compared. The name becomes the test name through
// the lambda of the instantiation, so it must be a unique identifier.
struct BlockCase {
  const char *name;
  std::string input;
  bool complete;
  std::string text; // the block's text when complete
  std::string rest; // what is left unread after a complete block
};

class ReadBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ReadBlockTest, ReadsUpToTheDotLine) {
  const BlockCase &c = GetParam();
  std::istringstream in(c.input);
  std::string text;
  // ASSERT stops here when completion differs, so an incomplete read is never judged by its text.
  ASSERT_EQ(readBlock(in, text), c.complete);
  if (!c.complete)
    return;
  EXPECT_EQ(text, c.text);
  // Draining the stream proves readBlock consumes exactly through the dot line. For example,
  // "a\n.\nb\n.\n" leaves "b\n.\n".
  std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rest, c.rest);
}

// As these cases show, the first line is always text, even ".". Later, only a line that is exactly
// "." ends the block, and every CR is dropped. Input that ends before such a line gives false.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadBlockTest,
    ::testing::Values(BlockCase{"OneLine", "a\n.\n", true, "a\n", ""},
                      BlockCase{"CrLf", "a\r\n.\r\n", true, "a\n", ""},
                      BlockCase{"CrInsideALineDropped", "a\rb\n.\n", true, "ab\n", ""},
                      BlockCase{"SeveralLines", "E<> P.L1\nA[] x <= 3\n.\nnext\n", true,
                                "E<> P.L1\nA[] x <= 3\n", "next\n"},
                      BlockCase{"StopsAtFirstDotLine", "a\n.\nb\n.\n", true, "a\n", "b\n.\n"},
                      BlockCase{"DotOnFirstLineIsText", ".\nx\n.\n", true, ".\nx\n", ""},
                      BlockCase{"TwoDotLinesFirstIsText", ".\n.\nrest\n", true, ".\n", "rest\n"},
                      BlockCase{"EmptyFirstLine", "\n.\n", true, "\n", ""},
                      BlockCase{"DotsInsideLinesAreText", "1.0\n..\n.x\n.\n", true, "1.0\n..\n.x\n",
                                ""},
                      BlockCase{"DotWithBlankIsText", "a\n. \n.\n", true, "a\n. \n", ""},
                      BlockCase{"CutWithoutFinalNewline", "a\n.", false, "", ""},
                      BlockCase{"CutInText", "a\nb\n", false, "", ""},
                      BlockCase{"OnlyDotLine", ".\n", false, "", ""},
                      BlockCase{"Empty", "", false, "", ""}),
    [](const ::testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

// The block is appended to whatever the target already holds, so callers that want only the block
// must clear it first.
TEST(ReadBlock, AppendsToTarget) {
  std::istringstream in("b\n.\n");
  std::string text = "a";
  ASSERT_TRUE(readBlock(in, text));
  EXPECT_EQ(text, "ab\n");
}

std::string escaped(const std::string &text) {
  std::ostringstream out;
  writeEscaped(out, text);
  return out.str();
}

// Each dot is doubled and a dot closes the text. "1.0" becomes "1..0" and then "1..0.\n", because
// the closing dot goes on the last line unless that line already ended.
TEST(WriteEscaped, DoublesEveryDotAndCloses) {
  EXPECT_EQ(escaped(""), ".\n");
  EXPECT_EQ(escaped("1.0"), "1..0.\n");
  EXPECT_EQ(escaped("."), "...\n");
  EXPECT_EQ(escaped("a..b."), "a....b...\n");
  EXPECT_EQ(escaped("no dots"), "no dots.\n");
  // A text that ends its last line keeps the closing dot on a line alone.
  EXPECT_EQ(escaped("line 1.\nline 2\n"), "line 1..\nline 2\n.\n");
  // Only dots are touched.
  EXPECT_EQ(escaped("a\r\tb\n\n"), "a\r\tb\n\n.\n");
}

std::string wordList(const std::vector<std::string> &words) {
  std::ostringstream out;
  writeWordList(out, words);
  return out.str();
}

// Each word is followed by one blank, and the list closes with ".\n", so an empty list is just
// ".\n".
TEST(WriteWordList, WordsEachFollowedByBlank) {
  EXPECT_EQ(wordList({}), ".\n");
  EXPECT_EQ(wordList({"v"}), "v .\n");
  EXPECT_EQ(wordList({"t(0)", "x", "P.y"}), "t(0) x P.y .\n");
}

// Each diagnostic gives four lines: the kind, the escaped path, four position numbers and the
// escaped message. The empty path becomes a lone ".", and the caller must close the answer itself.
TEST(WriteDiagnostics, WritesEachInOrderWithoutEndMark) {
  std::vector<diagnostic_t> diagnostics = {
      {{1, 5, 1, 9}, "/nta/template[1].label", "syntax error"},
      {{-1, -1, -1, -1}, "", "Unknown identifier: x."},
  };
  std::ostringstream out;
  writeDiagnostics(out, "warning", diagnostics);
  EXPECT_EQ(out.str(), "warning\n"
                       "/nta/template[1]..label.\n"
                       "1 5 1 9\n"
                       "syntax error.\n"
                       "warning\n"
                       ".\n"
                       "-1 -1 -1 -1\n"
                       "Unknown identifier: x...\n");
}

TEST(WriteDiagnostics, EmptyListWritesNothing) {
  std::ostringstream out;
  writeDiagnostics(out, "error", {});
  EXPECT_EQ(out.str(), "");
}

} // namespace
