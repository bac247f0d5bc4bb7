// The defaults of AbstractBuilder: every callback rejects what it is given
// with NotSupportedException, except the few that do nothing or throw their
// bare name.

#include "frontend/abstractbuilder.h"
#include "frontend/errorhandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ZOLT {
namespace {

// Overrides nothing; exposes the protected fields for inspection.
class Plain : public AbstractBuilder {
public:
  // Returns the protected errorHandler field as it is, so a test can see what setErrorHandler
  // stored without overriding any callback.
  ErrorHandler *handler() const { return errorHandler; }
  // Returns the protected position by reference; HandlerAndPositionAreStored compares it by value
  // after setPosition.
  const position_t &where() const { return position; }
};

// One row of the RejectingDefaults table: a single callback invocation paired with the exact text
// its default is expected to throw.
struct Default {
  // Either "<callback> is not supported" or, for the last group of rows, the callback's bare name.
  const char *message; // what the callback throws
  // Takes the builder as a ParserBuilder reference, so every callback is reached through the
  // interface a parser uses rather than through Plain.
  std::function<void(ParserBuilder &)> call;
};

// The arguments in each row are arbitrary placeholders; only the exception type and its what()
// text are checked.
TEST(AbstractBuilder, RejectingDefaults) {
  // A plain array, so the element count can be taken with sizeof; that count is checked against
  // the expected number of throwing callbacks.
  const Default defaults[] = {
      {"typeName is not supported", [](ParserBuilder &b) { b.typeName(0, "int", 0); }},
      {"typeStruct is not supported", [](ParserBuilder &b) { b.typeStruct(0, 1); }},
      {"structField is not supported", [](ParserBuilder &b) { b.structField("a", 0); }},
      {"structFieldEnd is not supported", [](ParserBuilder &b) { b.structFieldEnd(); }},
      {"declTypeDef is not supported", [](ParserBuilder &b) { b.declTypeDef("T", 0); }},
      {"declTypeDefEnd is not supported", [](ParserBuilder &b) { b.declTypeDefEnd(); }},
      {"declVar is not supported", [](ParserBuilder &b) { b.declVar("x", 0, false); }},
      {"declVarEnd is not supported", [](ParserBuilder &b) { b.declVarEnd(); }},
      {"declInitialieserList is not supported",
       [](ParserBuilder &b) { b.declInitialieserList(2); }},
      {"declFieldInit is not supported", [](ParserBuilder &b) { b.declFieldInit(""); }},
      {"declProgress is not supported", [](ParserBuilder &b) { b.declProgress(true); }},
      {"declParameter is not supported", [](ParserBuilder &b) { b.declParameter("p", true, 0); }},
      {"declParameterEnd is not supported", [](ParserBuilder &b) { b.declParameterEnd(); }},
      {"declFuncBegin is not supported", [](ParserBuilder &b) { b.declFuncBegin("f", 0); }},
      {"declFuncEnd is not supported", [](ParserBuilder &b) { b.declFuncEnd(); }},
      {"procTemplateSet is not supported", [](ParserBuilder &b) { b.procTemplateSet("i"); }},
      {"procBegin is not supported", [](ParserBuilder &b) { b.procBegin("P", 0, 0); }},
      {"procEnd is not supported", [](ParserBuilder &b) { b.procEnd(); }},
      {"procState is not supported", [](ParserBuilder &b) { b.procState("s", false); }},
      {"procStateCommit is not supported", [](ParserBuilder &b) { b.procStateCommit("s"); }},
      {"procStateUrgent is not supported", [](ParserBuilder &b) { b.procStateUrgent("s"); }},
      {"procStateWinning is not supported", [](ParserBuilder &b) { b.procStateWinning("s"); }},
      {"procStateLosing is not supported", [](ParserBuilder &b) { b.procStateLosing("s"); }},
      {"procStateInit is not supported", [](ParserBuilder &b) { b.procStateInit("s"); }},
      {"procEdgeBegin is not supported", [](ParserBuilder &b) { b.procEdgeBegin("a", "b", true); }},
      {"procEdgeEnd is not supported", [](ParserBuilder &b) { b.procEdgeEnd("a", "b"); }},
      {"procSelect is not supported", [](ParserBuilder &b) { b.procSelect("i"); }},
      {"procGuard is not supported", [](ParserBuilder &b) { b.procGuard(); }},
      {"procSync is not supported", [](ParserBuilder &b) { b.procSync(1); }},
      {"procUpdate is not supported", [](ParserBuilder &b) { b.procUpdate(); }},
      {"blockBegin is not supported", [](ParserBuilder &b) { b.blockBegin(); }},
      {"blockEnd is not supported", [](ParserBuilder &b) { b.blockEnd(); }},
      {"emptyStatement is not supported", [](ParserBuilder &b) { b.emptyStatement(); }},
      {"forBegin is not supported", [](ParserBuilder &b) { b.forBegin(); }},
      {"forEnd is not supported", [](ParserBuilder &b) { b.forEnd(); }},
      {"iterationBegin is not supported", [](ParserBuilder &b) { b.iterationBegin("i"); }},
      {"iterationEnd is not supported", [](ParserBuilder &b) { b.iterationEnd("i"); }},
      {"whileBegin is not supported", [](ParserBuilder &b) { b.whileBegin(); }},
      {"whileEnd is not supported", [](ParserBuilder &b) { b.whileEnd(); }},
      {"doWhileBegin is not supported", [](ParserBuilder &b) { b.doWhileBegin(); }},
      {"doWhileEnd is not supported", [](ParserBuilder &b) { b.doWhileEnd(); }},
      {"ifBegin is not supported", [](ParserBuilder &b) { b.ifBegin(); }},
      {"ifElse is not supported", [](ParserBuilder &b) { b.ifElse(); }},
      {"ifEnd is not supported", [](ParserBuilder &b) { b.ifEnd(true); }},
      {"breakStatement is not supported", [](ParserBuilder &b) { b.breakStatement(); }},
      {"continueStatement is not supported", [](ParserBuilder &b) { b.continueStatement(); }},
      {"switchStatement is not supported", [](ParserBuilder &b) { b.switchStatement(); }},
      {"switchEnd is not supported", [](ParserBuilder &b) { b.switchEnd(); }},
      {"caseBegin is not supported", [](ParserBuilder &b) { b.caseBegin(); }},
      {"caseEnd is not supported", [](ParserBuilder &b) { b.caseEnd(); }},
      {"defaultBegin is not supported", [](ParserBuilder &b) { b.defaultBegin(); }},
      {"defaultEnd is not supported", [](ParserBuilder &b) { b.defaultEnd(); }},
      {"exprStatement is not supported", [](ParserBuilder &b) { b.exprStatement(); }},
      {"returnStatement is not supported", [](ParserBuilder &b) { b.returnStatement(false); }},
      {"exprFalse is not supported", [](ParserBuilder &b) { b.exprFalse(); }},
      {"exprTrue is not supported", [](ParserBuilder &b) { b.exprTrue(); }},
      {"exprId is not supported", [](ParserBuilder &b) { b.exprId("x"); }},
      {"exprNar is not supported", [](ParserBuilder &b) { b.exprNar(1); }},
      {"exprCallBegin is not supported", [](ParserBuilder &b) { b.exprCallBegin(); }},
      {"exprCallEnd is not supported", [](ParserBuilder &b) { b.exprCallEnd(0); }},
      {"exprArg is not supported", [](ParserBuilder &b) { b.exprArg(0); }},
      {"exprArray is not supported", [](ParserBuilder &b) { b.exprArray(); }},
      {"exprPostIncrement is not supported", [](ParserBuilder &b) { b.exprPostIncrement(); }},
      {"exprPreIncrement is not supported", [](ParserBuilder &b) { b.exprPreIncrement(); }},
      {"exprPostDecrement is not supported", [](ParserBuilder &b) { b.exprPostDecrement(); }},
      {"exprPreDecrement is not supported", [](ParserBuilder &b) { b.exprPreDecrement(); }},
      {"exprAssignment is not supported", [](ParserBuilder &b) { b.exprAssignment(40); }},
      {"exprUnary is not supported", [](ParserBuilder &b) { b.exprUnary(1); }},
      {"exprBinary is not supported", [](ParserBuilder &b) { b.exprBinary(0); }},
      {"exprInlineIf is not supported", [](ParserBuilder &b) { b.exprInlineIf(); }},
      {"exprComma is not supported", [](ParserBuilder &b) { b.exprComma(); }},
      {"exprDot is not supported", [](ParserBuilder &b) { b.exprDot("f"); }},
      {"exprDeadlock is not supported", [](ParserBuilder &b) { b.exprDeadlock(); }},
      {"exprForAllBegin is not supported", [](ParserBuilder &b) { b.exprForAllBegin("i"); }},
      {"exprForAllEnd is not supported", [](ParserBuilder &b) { b.exprForAllEnd("i"); }},
      {"exprExistsBegin is not supported", [](ParserBuilder &b) { b.exprExistsBegin("i"); }},
      {"exprExistsEnd is not supported", [](ParserBuilder &b) { b.exprExistsEnd("i"); }},
      {"instantiationBegin is not supported",
       [](ParserBuilder &b) { b.instantiationBegin("P1", "P"); }},
      {"instantiationEnd is not supported",
       [](ParserBuilder &b) { b.instantiationEnd("P1", "P", 0); }},
      {"process is not supported", [](ParserBuilder &b) { b.process("P"); }},
      // These throw their bare name.
      {"property", [](ParserBuilder &b) { b.property(60, 1); }},
      {"beforeUpdate", [](ParserBuilder &b) { b.beforeUpdate(); }},
      {"afterUpdate", [](ParserBuilder &b) { b.afterUpdate(); }},
      {"priorityFirst", [](ParserBuilder &b) { b.priorityFirst("a"); }},
      {"priorityEqual", [](ParserBuilder &b) { b.priorityEqual("a"); }},
      {"priorityLess", [](ParserBuilder &b) { b.priorityLess("a"); }},
  };
  // 88 callbacks: these 86 and the two silent ones below.
  EXPECT_EQ(sizeof(defaults) / sizeof(defaults[0]), 86u);
  // Each row gets its own Plain, so whatever one callback does before it throws cannot change the
  // outcome of the next row.
  for (const Default &d : defaults) {
    Plain builder;
    try {
      // A row whose callback throws jumps straight to the catch, which skips the failure on the
      // following line.
      d.call(builder);
      // Reached only when the callback returned normally; ADD_FAILURE is non-fatal, so the loop
      // still checks the remaining rows.
      ADD_FAILURE() << d.message << ": no exception";
    } catch (const NotSupportedException &e) {
      // Compares the characters of what(), not pointers; an exception of any other type is not
      // caught here, escapes to gtest and fails the test.
      EXPECT_STREQ(e.what(), d.message);
    }
  }
}

// modelEnd and propertyQuit are the callbacks whose defaults return without throwing, and both
// name queries answer false for any name, even an empty one.
TEST(AbstractBuilder, SilentCallbacksAndQueries) {
  Plain builder;
  EXPECT_NO_THROW(builder.modelEnd());
  EXPECT_NO_THROW(builder.propertyQuit());
  EXPECT_FALSE(builder.isType("int"));
  EXPECT_FALSE(builder.isType(""));
  EXPECT_FALSE(builder.isLocation("s"));
}

TEST(AbstractBuilder, HandlerAndPositionAreStored) {
  Plain builder;
  // Before setErrorHandler is called, the handler field is null.
  EXPECT_EQ(builder.handler(), nullptr);
  ErrorHandler errors;
  // The pointer itself is stored: the next check compares addresses, not handler contents.
  builder.setErrorHandler(&errors);
  EXPECT_EQ(builder.handler(), &errors);
  // Four distinct values, so a field that is swapped with another or left unset makes the
  // comparison fail.
  builder.setPosition(position_t{2, 3, 4, 5});
  EXPECT_EQ(builder.where(), (position_t{2, 3, 4, 5}));
}

// Checks ParserBuilder's own body for property, which AbstractBuilder replaces with one that
// throws "property".
TEST(ParserBuilder, QueryCallbacksDoNothingByDefault) {
  // A builder derived from the interface alone: only the two query
  // callbacks have bodies there.
  struct Minimal : Plain {
    // The qualified call runs ParserBuilder's body directly and skips AbstractBuilder's throwing
    // override.
    void property(int32_t kind, int32_t line) override { ParserBuilder::property(kind, line); }
  } builder;
  // The arguments are arbitrary; the base body is expected to return without throwing.
  EXPECT_NO_THROW(builder.property(64, 3));
}

// The message is overwritten after construction, so what() can still match only if the exception
// kept its own copy of the text.
TEST(NotSupportedException, CopiesItsMessage) {
  std::string text = "exprId is not supported";
  NotSupportedException e(text.c_str());
  // Overwrites every character in place with 'x'; an exception that held only the pointer would
  // now report a string of x.
  text.assign(text.size(), 'x');
  EXPECT_STREQ(e.what(), "exprId is not supported");
}

} // namespace
} // namespace ZOLT
