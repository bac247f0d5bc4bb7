// Diagnostics: the error handler, its text form and TypeException.

#include "frontend/errorhandler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using ZOLT::TypeException;
using ZOLT::XPath;

// Test stub whose path can be changed between reports and which counts its getPath calls, so a
// test can see when the handler asks for the path and which value it gets.
class FixedPath : public XPath {
public:
  std::string path;
  int calls = 0;
  explicit FixedPath(std::string p) : path(std::move(p)) {}
  std::string getPath() override {
    ++calls;
    return path;
  }
};

// Test stub whose getPath always throws, used to see what a report keeps when the path lookup
// fails.
class ThrowingPath : public XPath {
public:
  std::string getPath() override { throw std::logic_error("XPath is corrupted"); }
};

// Renders a diagnostic through its stream operator, so the tests below check the exact text form.
std::string text(const diagnostic_t &d) {
  std::ostringstream out;
  out << d;
  return out.str();
}

TEST(ErrorHandler, NewHandlerIsEmpty) {
  ErrorHandler h;
  EXPECT_FALSE(h.hasErrors());
  EXPECT_FALSE(h.hasWarnings());
  EXPECT_TRUE(h.getErrors().empty());
  EXPECT_TRUE(h.getWarnings().empty());
}

// handleError formats its arguments printf-style ("bad %s" with "thing" gives "bad thing"). With
// no path installed and no position set, the path is empty and all four position fields are -1.
TEST(ErrorHandler, ReportWithoutPathOrPositionIsAbsentEverywhere) {
  ErrorHandler h;
  h.handleError("bad %s", "thing");
  ASSERT_EQ(1u, h.getErrors().size());
  const diagnostic_t &d = h.getErrors()[0];
  EXPECT_EQ("bad thing", d.message);
  EXPECT_EQ("", d.path);
  EXPECT_EQ((position_t{-1, -1, -1, -1}), d.position);
  EXPECT_TRUE(h.hasErrors());
  EXPECT_FALSE(h.hasWarnings());
}

// Errors and warnings are kept in two separate lists, each in report order. A warning between two
// errors does not shift the error indices.
TEST(ErrorHandler, ErrorsAndWarningsGoToTheirOwnListsInOrder) {
  ErrorHandler h;
  h.handleError("e%d", 1);
  h.handleWarning("w%d", 1);
  h.handleError("e%d", 2);
  ASSERT_EQ(2u, h.getErrors().size());
  ASSERT_EQ(1u, h.getWarnings().size());
  EXPECT_EQ("e1", h.getErrors()[0].message);
  EXPECT_EQ("e2", h.getErrors()[1].message);
  EXPECT_EQ("w1", h.getWarnings()[0].message);
  EXPECT_TRUE(h.hasWarnings());
}

// The position is copied into the diagnostic when it is reported. Setting a new position
// afterwards leaves earlier reports unchanged, and both setCurrentPosition forms, four ints or a
// position_t, store the same fields.
TEST(ErrorHandler, PositionIsCopiedAtTheReport) {
  ErrorHandler h;
  h.setCurrentPosition(3, 7, 3, 12);
  h.handleError("x");
  h.setCurrentPosition(position_t{1, 2, 3, 4});
  h.handleWarning("y");
  EXPECT_EQ((position_t{3, 7, 3, 12}), h.getErrors()[0].position);
  EXPECT_EQ((position_t{1, 2, 3, 4}), h.getWarnings()[0].position);
}

// Installing a path does not call getPath (calls stays 0). Each report calls it once and stores
// the string it returns at that moment, so two reports give two calls and two different paths.
TEST(ErrorHandler, PathIsAskedForAtTheMomentOfTheReport) {
  ErrorHandler h;
  FixedPath path("/nta/template[1]");
  h.setCurrentPath(&path);
  EXPECT_EQ(0, path.calls);
  h.handleError("first");
  path.path = "/nta/template[2]";
  h.handleWarning("second");
  EXPECT_EQ("/nta/template[1]", h.getErrors()[0].path);
  EXPECT_EQ("/nta/template[2]", h.getWarnings()[0].path);
  EXPECT_EQ(2, path.calls);
}

// setCurrentPath resets the current position to all -1s. A report made right after it therefore
// carries no position, even though one was set before.
TEST(ErrorHandler, InstallingAPathResetsThePosition) {
  ErrorHandler h;
  FixedPath path("/nta");
  h.setCurrentPosition(3, 7, 3, 12);
  h.setCurrentPath(&path);
  EXPECT_EQ((position_t{-1, -1, -1, -1}), h.getCurrentPosition());
  h.handleError("x");
  EXPECT_EQ((position_t{-1, -1, -1, -1}), h.getErrors()[0].position);
}

// clear empties both lists but keeps the installed path and position. A report made after clear
// still gets them.
TEST(ErrorHandler, ClearEmptiesTheListsButKeepsPathAndPosition) {
  ErrorHandler h;
  FixedPath path("/nta/system");
  h.setCurrentPath(&path);
  h.setCurrentPosition(2, 1, 2, 5);
  h.handleError("e");
  h.handleWarning("w");
  h.clear();
  EXPECT_FALSE(h.hasErrors());
  EXPECT_FALSE(h.hasWarnings());
  h.handleError("again");
  EXPECT_EQ("/nta/system", h.getErrors()[0].path);
  EXPECT_EQ((position_t{2, 1, 2, 5}), h.getErrors()[0].position);
}

// Messages are cut to 255 characters after formatting. 300 'n's become 255. For "x%sy" the leading
// x takes one place, so 254 'n's remain and the trailing y falls past the cut.
TEST(ErrorHandler, LongMessagesAreCutTo255Characters) {
  ErrorHandler h;
  const std::string name(300, 'n');
  h.handleError("%s", name.c_str());
  h.handleWarning("x%sy", name.c_str());
  EXPECT_EQ(std::string(255, 'n'), h.getErrors()[0].message);
  EXPECT_EQ("x" + std::string(254, 'n'), h.getWarnings()[0].message);
}

// The exception from getPath escapes handleError, yet the diagnostic is already in the error list,
// with its message and an empty path.
TEST(ErrorHandler, ThrowingPathLeavesTheReportWithEmptyPath) {
  ErrorHandler h;
  ThrowingPath path;
  h.setCurrentPath(&path);
  EXPECT_THROW(h.handleError("lost path"), std::logic_error);
  ASSERT_EQ(1u, h.getErrors().size());
  EXPECT_EQ("lost path", h.getErrors()[0].message);
  EXPECT_EQ("", h.getErrors()[0].path);
}

// The end column is exclusive. {3,7,3,12} prints "pos 7-11". An end one past the start, or equal
// to it, prints a single "pos 7". Different lines print "line a pos b to line c pos d-1", so the
// end -1 of {1,-1,2,-1} shows as -2. All -1 is on one line with end not past start, so it prints
// "line -1 pos -1".
TEST(DiagnosticText, FormsByPosition) {
  struct Case {
    position_t position;
    const char *expected;
  } cases[] = {
      {{3, 7, 3, 12}, "msg at /p line 3 pos 7-11"},
      {{3, 7, 3, 8}, "msg at /p line 3 pos 7"},
      {{3, 7, 3, 7}, "msg at /p line 3 pos 7"},
      {{3, 7, 3, 9}, "msg at /p line 3 pos 7-8"},
      {{2, 4, 5, 10}, "msg at /p line 2 pos 4 to line 5 pos 9"},
      {{-1, -1, -1, -1}, "msg at /p line -1 pos -1"},
      {{1, -1, 2, -1}, "msg at /p line 1 pos -1 to line 2 pos -2"},
  };
  for (const Case &c : cases) {
    // The diagnostic is built as an aggregate in the order position, path, message.
    const diagnostic_t d{c.position, "/p", "msg"};
    EXPECT_EQ(c.expected, text(d));
  }
}

TEST(DiagnosticText, EmptyPathStillHasItsBlanks) {
  // With an empty path the words around it stay, giving two spaces between "at" and "line".
  const diagnostic_t d{{1, 1, 1, 3}, "", "oops"};
  EXPECT_EQ("oops at  line 1 pos 1-2", text(d));
}

// TypeException formats its message printf-style. what() returns the bare text, while streaming it
// adds the "TypeException: " prefix.
TEST(TypeExceptionTest, FormatsItsMessageAndStreamsWithPrefix) {
  TypeException e("Duplicate definition of %s", "x");
  EXPECT_STREQ("Duplicate definition of x", e.what());
  std::ostringstream out;
  out << e;
  EXPECT_EQ("TypeException: Duplicate definition of x", out.str());
}

TEST(TypeExceptionTest, MessageIsCutTo255Characters) {
  // The same 255-character cut applies: 400 'a's come back as 255.
  const std::string name(400, 'a');
  TypeException e("%s", name.c_str());
  EXPECT_EQ(std::string(255, 'a'), std::string(e.what()));
}

// Catching by const std::exception& must get the formatted message. The return skips the FAIL that
// is only reached if the throw was not caught there.
TEST(TypeExceptionTest, IsAStandardException) {
  try {
    throw TypeException("Not a template: %s", "P");
  } catch (const std::exception &e) {
    EXPECT_STREQ("Not a template: P", e.what());
    return;
  }
  FAIL() << "not caught as std::exception";
}

} // namespace
