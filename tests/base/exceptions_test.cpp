#include "base/exceptions.h"
#include "base/object.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(Exceptions, InputErrorCopiesWithoutFormatting) {
  InputError e("100% sure %s %d %n");
  EXPECT_STREQ("100% sure %s %d %n", e.what());

  std::string longer(300, 'c');
  InputError cut(longer.c_str());
  EXPECT_EQ(std::string(255, 'c'), cut.what());
}

TEST(Exceptions, CaughtAsStdException) {
  try {
    throw CannotEvaluateExpression("Division by zero");
  } catch (const std::exception& e) {
    EXPECT_STREQ("Division by zero", e.what());
  }
}

struct Tracked : base::Object {
  explicit Tracked(bool* gone) : gone(gone) {}
  ~Tracked() override { *gone = true; }
  bool* gone;
};

TEST(Object, LastReleaseDestroys) {
  bool gone = false;
  auto* o = new Tracked(&gone);
  EXPECT_EQ(0, o->count);
  o->count++;
  o->release();
  EXPECT_TRUE(gone);
}

TEST(Object, ReleaseWithTwoHoldersKeepsObject) {
  bool gone = false;
  auto* o = new Tracked(&gone);
  o->count += 2;
  o->release();
  EXPECT_FALSE(gone);
  EXPECT_EQ(1, o->count);
  o->release();
  EXPECT_TRUE(gone);
}

} // namespace
