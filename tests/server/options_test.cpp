/*
 * Tests the server's option parsing, which works on global state: serverOptions plus zoneFormat,
 * normalise and storeFlag. setOption takes one line holding a key and a value separated by spaces.
 * It looks the key up by exact whole match, reads the value with readInt or readBool, checks its
 * range and throws ProtocolError on any refusal. handleSetOptions applies a block of such lines up
 * to a lone dot. Each fixture test resets the globals before and after it runs, so no case sees
 * another's settings.
 */
#include "server/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "base/exceptions.h"

namespace {

// Every test starts from the options the server starts with.
class OptionsTest : public ::testing::Test {
protected:
  void SetUp() override { resetOptions(); }
  void TearDown() override { resetOptions(); }
  // Restores every global option to its start value; running it in both SetUp and TearDown keeps a
  // failing test from leaking settings.
  static void resetOptions() {
    serverOptions = ServerOptions();
    zoneFormat = 1;
    normalise = false;
    storeFlag = false;
  }
};

// The message of the ProtocolError that `f` throws, or "" when it returns.
template <typename F> std::string protocolErrorOf(F f) {
  // Only ProtocolError is caught; any other exception escapes and fails the test.
  try {
    f();
  } catch (const ProtocolError &e) {
    return e.what();
  }
  return "";
}

TEST_F(OptionsTest, InitialValues) {
  const ServerOptions o;
  EXPECT_EQ(o.representation, 1);
  EXPECT_EQ(o.order, 0);
  EXPECT_EQ(o.trace, 0);
  EXPECT_EQ(o.reduction, 1);
  EXPECT_EQ(o.passedListSize, 134217728);
  EXPECT_FALSE(o.verboseEvaluation);
  EXPECT_FALSE(o.reuse);
  EXPECT_FALSE(o.progress);
  EXPECT_TRUE(o.sweepLine);
  EXPECT_EQ(o.extrapolationKind, 0);
  EXPECT_EQ(zoneFormat, 1);
  EXPECT_FALSE(normalise);
  EXPECT_FALSE(storeFlag);
}

// What one option line leaves behind, as the text "field=value" of the one
// field it is about, or its error message.
struct OptionCase {
  const char *line;
  const char *error; // "" when accepted
  const char *field;
  int32_t value; // expected value of `field` afterwards
};

// Reads back the named global; an unknown name fails the test and gives -999, which matches no
// expected value.
int32_t fieldValue(const char *field) {
  if (!std::strcmp(field, "order"))
    return serverOptions.order;
  if (!std::strcmp(field, "reduction"))
    return serverOptions.reduction;
  if (!std::strcmp(field, "representation"))
    return serverOptions.representation;
  if (!std::strcmp(field, "reuse"))
    return serverOptions.reuse;
  if (!std::strcmp(field, "trace"))
    return serverOptions.trace;
  if (!std::strcmp(field, "normalise"))
    return normalise;
  if (!std::strcmp(field, "zoneFormat"))
    return zoneFormat;
  if (!std::strcmp(field, "storeFlag"))
    return storeFlag;
  ADD_FAILURE() << "unknown field " << field;
  return -999;
}

// Rows worth tracing: order 7 and order -1 are accepted without error, yet order stays 0. order
// 2147483648 is beyond int32 and is refused. order followed by a tab is a syntax error, so only
// spaces separate key and value. trace 2x stores 2 because reading stops at the first non-digit.
// reuse True counts as true because only its first character is read.
const OptionCase optionCases[] = {
    {"order 7", "", "order", 0},
    {"order -1", "", "order", 0},
    {"order 2", "", "order", 2},
    {"order 1", "", "order", 1},
    {"order 0", "", "order", 0},
    {"order   2", "", "order", 2},
    {"order -2147483648", "", "order", 0},
    {"order 2147483648", "Bad integer value", "order", 0},
    {"order 99999999999", "Bad integer value", "order", 0},
    {"order", "Syntax error", "order", 0},
    {"order   ", "Syntax error", "order", 0},
    {"order\t2", "Syntax error", "order", 0},
    {"", "Syntax error", "order", 0},
    {".\r", "Syntax error", "order", 0},
    {"colour", "Syntax error", "order", 0},
    {"reduction 0", "", "reduction", 0},
    {"reduction 2", "", "reduction", 2},
    {"reduction 3", "Invalid reduction", "reduction", 1},
    {"reduction -1", "Invalid reduction", "reduction", 1},
    {"representation 0", "", "representation", 0},
    {"representation 3", "", "representation", 3},
    {"representation 5", "", "representation", 5},
    {"representation 17", "", "representation", 17},
    {"representation -4", "", "representation", -4},
    {"reuse True", "", "reuse", 1},
    {"reuse 1", "", "reuse", 1},
    {"reuse T", "", "reuse", 1},
    {"reuse 0", "", "reuse", 0},
    {"reuse yes", "Protocol violation: T, F, 0 or 1 expected", "reuse", 0},
    {"reuse t", "Protocol violation: T, F, 0 or 1 expected", "reuse", 0},
    {"trace 0", "", "trace", 0},
    {"trace 3", "", "trace", 3},
    {"trace 2x", "", "trace", 2},
    {"trace 1\r", "", "trace", 1},
    {"trace +2", "", "trace", 2},
    {"trace 4", "Invalid setting for trace option", "trace", 0},
    {"trace -1", "Invalid setting for trace option", "trace", 0},
    {"trace x", "Bad integer value", "trace", 0},
    {"trace -", "Bad integer value", "trace", 0},
    {"trace \r", "Bad integer value", "trace", 0},
    {"normalise T", "", "normalise", 1},
    {"normalise maybe", "Protocol violation: T, F, 0 or 1 expected", "normalise", 0},
    {"zoneFormat 0", "", "zoneFormat", 0},
    {"zoneFormat 1", "", "zoneFormat", 1},
    {"zoneFormat 2", "Invalid zone format", "zoneFormat", 1},
    {"storeFlag 1", "", "storeFlag", 1},
    {"storeFlag F", "", "storeFlag", 0},
    // Keys are whole and case-sensitive; unknown keys are ignored.
    {"colour blue", "", "order", 0},
    {"Order 2", "", "order", 0},
    {"orders 2", "", "order", 0},
    {" order 2", "", "order", 0},
    {"trace x y", "Bad integer value", "trace", 0},
};

// Combines the resetting fixture with the parameter, so every row starts from the start values.
class OptionLineTest : public OptionsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionLineTest, StoresOrRefuses) {
  const OptionCase &c = GetParam();
  EXPECT_EQ(protocolErrorOf([&] { setOption(c.line); }), c.error);
  // Also checked on refusals: a refused line must leave its field alone, so for example reduction
  // 3 leaves reduction at 1.
  EXPECT_EQ(fieldValue(c.field), c.value);
}

INSTANTIATE_TEST_SUITE_P(Lines, OptionLineTest, ::testing::ValuesIn(optionCases));

TEST_F(OptionsTest, OptionLineLengthLimit) {
  // 98 characters are allowed; one more is a syntax error.
  // Whatever follows the digits of a value does not count.
  setOption("trace 2" + std::string(90, ' ') + "x");
  // Trace: trace 2, 90 spaces and x make 98 characters, which is accepted; the next line has 99
  // characters and is refused, leaving trace at 2.
  EXPECT_EQ(serverOptions.trace, 2);
  EXPECT_EQ(protocolErrorOf([] { setOption("trace 3" + std::string(91, ' ') + "x"); }),
            "Syntax error");
  EXPECT_EQ(serverOptions.trace, 2);
  // An unknown key in an overlong line is not ignored but refused.
  EXPECT_EQ(protocolErrorOf([] { setOption("x " + std::string(100, 'y')); }), "Syntax error");
}

TEST_F(OptionsTest, FailingLineLeavesOtherOptionsAlone) {
  setOption("order 1");
  setOption("reuse 1");
  EXPECT_EQ(protocolErrorOf([] { setOption("trace 9"); }), "Invalid setting for trace option");
  EXPECT_EQ(serverOptions.order, 1);
  EXPECT_TRUE(serverOptions.reuse);
  // The refused trace 9 leaves trace at its reset value 0.
  EXPECT_EQ(serverOptions.trace, 0);
}

struct BlockResult {
  std::string answer;
  std::string error;
  std::string rest;
};

// Runs handleSetOptions and returns what it wrote, the ProtocolError message if one was thrown,
// and the input left unread, which shows where the handler stopped.
BlockResult runSetOptions(const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out;
  BlockResult result;
  result.error = protocolErrorOf([&] { handleSetOptions(in, out); });
  result.answer = out.str();
  result.rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

TEST_F(OptionsTest, SetOptionsBlockAppliesEachLine) {
  const BlockResult r =
      runSetOptions("order 2\nunknown 5\ntrace 1\r\nreuse True\nzoneFormat 0\n.\nversion\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.answer, "ok\n.\n");
  EXPECT_EQ(r.rest, "version\n");
  EXPECT_EQ(serverOptions.order, 2);
  EXPECT_EQ(serverOptions.trace, 1);
  EXPECT_TRUE(serverOptions.reuse);
  EXPECT_EQ(zoneFormat, 0);
}

TEST_F(OptionsTest, EmptySetOptionsBlockChangesNothing) {
  const BlockResult r = runSetOptions(".\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.answer, "ok\n.\n");
  const ServerOptions initial;
  EXPECT_EQ(serverOptions.representation, initial.representation);
  EXPECT_EQ(serverOptions.order, initial.order);
  EXPECT_EQ(serverOptions.trace, initial.trace);
  EXPECT_EQ(serverOptions.reduction, initial.reduction);
  EXPECT_EQ(serverOptions.reuse, initial.reuse);
}

TEST_F(OptionsTest, FailureSkipsRestOfBlockKeepingEarlierLines) {
  const BlockResult r = runSetOptions("order 1\ntrace 4\norder 2\nreuse 1\n.\nversion\n");
  EXPECT_EQ(r.error, "Invalid setting for trace option");
  // On failure nothing is written, not even ok; the error takes the place of the answer.
  EXPECT_EQ(r.answer, "");
  // The lines after the faulty one are consumed, through the ".".
  EXPECT_EQ(r.rest, "version\n");
  // order 1 came before the faulty line and stays applied; order 2 and reuse 1 come after it and
  // are read but not applied.
  EXPECT_EQ(serverOptions.order, 1);
  EXPECT_EQ(serverOptions.trace, 0);
  EXPECT_FALSE(serverOptions.reuse);
}

TEST_F(OptionsTest, DotWithCarriageReturnDoesNotEndBlock) {
  // A dot followed by \r is not the end line but a refused option line, so the handler skips ahead
  // to the real dot.
  const BlockResult r = runSetOptions("trace 1\n.\r\nreuse 1\n.\nversion\n");
  EXPECT_EQ(r.error, "Syntax error");
  EXPECT_EQ(r.rest, "version\n");
  EXPECT_EQ(serverOptions.trace, 1);
  EXPECT_FALSE(serverOptions.reuse);
}

TEST_F(OptionsTest, EndOfInputInsideBlock) {
  BlockResult r = runSetOptions("order 2\n");
  EXPECT_EQ(r.error, "Syntax error");
  EXPECT_EQ(r.answer, "");
  EXPECT_EQ(serverOptions.order, 2);
  // order is still 2 from the first call; the line after the refused trace 9 is consumed but not
  // applied, and the input runs out with nothing left.
  r = runSetOptions("trace 9\norder 1\n");
  EXPECT_EQ(r.error, "Invalid setting for trace option");
  EXPECT_EQ(r.rest, "");
  EXPECT_EQ(serverOptions.order, 2);
}

// readInt skips leading whitespace, newlines included, takes one optional sign and the digits that
// follow, ignores the rest and keeps the full int32 range.
TEST(ReadInt, ReadsLikeScanfDecimal) {
  const struct {
    const char *text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"  \t12", 12},
      {"\n3", 3},
      {"2x", 2},
      {"12 34", 12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0000000000000000000001", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(readInt(c.text), c.value) << c.text;
}

// A sign must be followed directly by a digit, and a value beyond int32 is refused rather than
// wrapped.
TEST(ReadInt, RefusesWhatIsNoIntegerOrTooLarge) {
  const char *const bad[] = {"",    "x",          "-",           "+",
                             "- 1", "--1",        " ",           "\r",
                             "x1",  "2147483648", "-2147483649", "99999999999999999999999"};
  for (const char *text : bad)
    EXPECT_EQ(protocolErrorOf([&] { readInt(text); }), "Bad integer value") << '"' << text << '"';
}

// Only T, 1, F and 0 are accepted; lower case and other characters are refused.
TEST(ReadBool, FirstCharacterOnly) {
  EXPECT_TRUE(readBool('T'));
  EXPECT_TRUE(readBool('1'));
  EXPECT_FALSE(readBool('F'));
  EXPECT_FALSE(readBool('0'));
  for (char c : {'t', 'f', 'Y', '2', ' ', '\0'})
    EXPECT_EQ(protocolErrorOf([&] { readBool(c); }), "Protocol violation: T, F, 0 or 1 expected")
        << int(c);
}

TEST(LookupOption, ExactWholeKeys) {
  const struct {
    const char *key;
    int32_t id;
  } keys[] = {{"order", 0}, {"reduction", 1}, {"representation", 2}, {"reuse", 3},
              {"trace", 4}, {"normalise", 5}, {"zoneFormat", 6},     {"storeFlag", 7}};
  for (const auto &k : keys) {
    const OptionEntry *e = lookupOption(k.key, std::strlen(k.key));
    ASSERT_NE(e, nullptr) << k.key;
    EXPECT_EQ(e->id, k.id);
    EXPECT_STREQ(e->key, k.key);
  }
  // With length 4 the key read is orde, a prefix of order, and it matches nothing.
  EXPECT_EQ(lookupOption("order", 4), nullptr); // a prefix
  EXPECT_EQ(lookupOption("orderX", 6), nullptr);
  EXPECT_EQ(lookupOption("ORDER", 5), nullptr);
  EXPECT_EQ(lookupOption("zoneformat", 10), nullptr);
  EXPECT_EQ(lookupOption("", 0), nullptr);
  // The length bounds the comparison: the text after it does not count.
  const OptionEntry *e = lookupOption("trace 1", 5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 4);
}

TEST(GetOptionsInfo, DescriptionByteForByte) {
  std::istringstream in("untouched\n");
  std::ostringstream out;
  handleGetOptionsInfo(in, out);
  // The description is fixed text and is compared byte for byte.
  EXPECT_EQ(out.str(), "ok\n"
                       "<?xml version='1..0' encoding='UTF-8'?><server>"
                       "<option name='order' type='choice' default='0' display='Search Order'>"
                       "<choice name='0' display='Breadth First'/>"
                       "<choice name='1' display='Depth First'/>"
                       "<choice name='2' display='Random Depth First'/></option>"
                       "<option name='reduction' type='choice' default='1' "
                       "display='State Space Reduction'><choice name='0' display='None'/>"
                       "<choice name='1' display='Conservative'/>"
                       "<choice name='2' display='Aggressive'/></option>"
                       "<option name='representation' type='choice' default='0' "
                       "display='State Space Representation'><choice name='0' display='DBM'/>"
                       "<choice name='1' display='Compact Data Structure'/>"
                       "<choice name='2' display='Under Approximation'/>"
                       "<choice name='3' display='Over Approximation'/></option>"
                       "<option name='trace' type='choice' default='0' "
                       "display='Diagnostic Trace'><choice name='0' display='None'/>"
                       "<choice name='1' display='Some'/><choice name='2' display='Shortest'/>"
                       "<choice name='3' display='Fastest'/></option>"
                       "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
                       "</server>.\n");
  // The handler reads nothing from its input, so the stream stays at position 0.
  EXPECT_EQ(in.tellg(), 0);
}

} // namespace
