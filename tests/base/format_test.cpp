/*
 * Checks that formatBounded writes a printf-style message into a fixed buffer. It stops within the
 * given size, terminates the text, and leaves the empty text when formatting fails, which also
 * holds for the messages of the exception classes.
 */
#include "base/exceptions.h"
#include "base/format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

__attribute__((format(printf, 3, 4))) void format(char *buffer, size_t size, const char *format,
                                                  ...) {
  va_list args;
  va_start(args, format);
  base::formatBounded(buffer, size, format, args);
  va_end(args);
}

struct CutCase {
  size_t size;
  const char *expected;
};

TEST(FormatBounded, CutsToTheBufferAndTerminates) {
  // The size counts the terminator. A size of 6 keeps the five characters ab=12, and a size of 8
  // is more than ab=123 needs.
  const CutCase cases[] = {{1, ""}, {2, "a"}, {6, "ab=12"}, {7, "ab=123"}, {8, "ab=123"}};
  for (const CutCase &c : cases) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    format(buffer, c.size, "%s=%d", "ab", 123);
    EXPECT_STREQ(c.expected, buffer) << c.size;
    EXPECT_EQ('x', buffer[c.size]) << "wrote past the buffer at size " << c.size;
  }
}

// A wide character outside the C locale's character set makes vsnprintf
// fail; the message is then empty, never what the buffer held before.
TEST(FormatBounded, FailedFormattingLeavesTheEmptyText) {
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  format(buffer, sizeof buffer, "before %ls after", L"\u00e9\u4e2d");
  EXPECT_STREQ("", buffer);
}

TEST(FormatBounded, ExceptionsAndTheirFailedFormatting) {
  RuntimeError ok("%d clocks", 3);
  EXPECT_STREQ("3 clocks", ok.what());
  Bug failed("prefix %ls", L"\u4e2d");
  EXPECT_STREQ("", failed.what());
}

} // namespace
