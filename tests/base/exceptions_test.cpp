/*
 * Checks the exception classes that build their message printf-style and cut it to 255 characters.
 * It also checks InputError, which takes its text as it is with the same cut, and the reference
 * count of base::Object, where release destroys the object once the count falls to zero.
 */
#include "base/exceptions.h"
#include "base/object.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

TEST(Exceptions, FormatsPrintfStyle) {
  Bug bug("%s: %d", "Unknown statistics ID", 7);
  EXPECT_STREQ("Unknown statistics ID: 7", bug.what());
  ProtocolError p("%s: Unknown command", "frobnicate");
  EXPECT_STREQ("frobnicate: Unknown command", p.what());
}

TEST(Exceptions, MessageCutAt255Characters) {
  std::string exact(255, 'a');
  RuntimeError kept("%s", exact.c_str());
  EXPECT_EQ(exact, kept.what());

  std::string longer(300, 'b');
  SystemException cut("%s", longer.c_str());
  EXPECT_EQ(std::string(255, 'b'), cut.what());
}

// Every formatting class cuts the same way: a table over the family.
template <class E> class FormattedException : public ::testing::Test {};
using FormattedClasses =
    ::testing::Types<Bug, ProtocolError, SystemException, InvalidOptionsException, RuntimeError,
                     CannotEvaluateExpression>;
TYPED_TEST_SUITE(FormattedException, FormattedClasses);

TYPED_TEST(FormattedException, FormatsAndCutsAt255) {
  // Each formatting class must be catchable as std::exception and must not be a reference-counted
  // base::Object.
  static_assert(std::is_base_of<std::exception, TypeParam>::value, "a std::exception");
  static_assert(!std::is_base_of<base::Object, TypeParam>::value, "not shared");
  TypeParam small("%s=%d", "x", 42);
  EXPECT_STREQ("x=42", small.what());
  std::string arg(254, 'd');
  // 254 characters plus the two digits of 57 make 256, so the last digit is dropped.
  TypeParam cut("%s%d", arg.c_str(), 57); // 256 characters, last one cut
  EXPECT_EQ(arg + "5", cut.what());
}

TEST(Exceptions, InputErrorCopiesWithoutFormatting) {
  // Percent signs are copied as text, not read as conversions.
  InputError e("100% sure %s %d %n");
  EXPECT_STREQ("100% sure %s %d %n", e.what());

  std::string longer(300, 'c');
  InputError cut(longer.c_str());
  EXPECT_EQ(std::string(255, 'c'), cut.what());

  std::string exact(255, 'e');
  InputError kept(exact.c_str());
  EXPECT_EQ(exact, kept.what());
}

TEST(Exceptions, CaughtAsStdException) {
  try {
    throw CannotEvaluateExpression("Division by zero");
  } catch (const std::exception &e) {
    EXPECT_STREQ("Division by zero", e.what());
  }
}

struct Tracked : base::Object {
  explicit Tracked(bool *gone) : gone(gone) {}
  ~Tracked() override { *gone = true; }
  bool *gone;
};

TEST(Object, LastReleaseDestroys) {
  bool gone = false;
  auto *o = new Tracked(&gone);
  // A new object starts at count 0. The holder raises the count to 1 before release, which lowers
  // it to 0 and destroys the object.
  EXPECT_EQ(0, o->count);
  o->count++;
  o->release();
  EXPECT_TRUE(gone);
}

TEST(Object, ReleaseWithTwoHoldersKeepsObject) {
  bool gone = false;
  auto *o = new Tracked(&gone);
  o->count += 2;
  o->release();
  EXPECT_FALSE(gone);
  EXPECT_EQ(1, o->count);
  o->release();
  EXPECT_TRUE(gone);
}

} // namespace
