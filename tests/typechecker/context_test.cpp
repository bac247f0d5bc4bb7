// Document paths of diagnostics, reporting without a handler, the
// persistent variables and the depth of the expressions the checker walks.

#include "handmade_fixture.h"

#include "typechecker/contextvisitor.h"
#include "typechecker/persistentvariables.h"
#include "frontend/xmlpath.h"

namespace ZOLT {
namespace testing {
namespace {

TEST(ContextVisitorPaths, EveryPathForm) {
  TimedAutomataSystem system;
  ErrorHandler errors;
  ContextVisitor context(&errors);
  // Before any path is set, the path is empty and the template number is -1.
  EXPECT_EQ(context.getPath(), "");
  EXPECT_EQ(context.getTemplateNumber(), -1);
  context.setDeclarationPath();
  EXPECT_EQ(context.getPath(), "/nta/declaration");

  // Ten templates are added so the path must show a two-digit number, template[10].
  template_t *tenth = nullptr;
  for (int n = 0; n < 10; ++n) {
    tenth = &system.addTemplate("P" + std::to_string(n), frame_t::createFrame(),
                                frame_t::createFrame());
  }
  system.addLocation(*tenth, "l0", expression_t());
  // l1 is the second location of the template, so its path is location[2].
  location_t &l1 = system.addLocation(*tenth, "l1", expression_t());
  system.addEdge(*tenth, l1.symbol, l1.symbol, true);
  system.addEdge(*tenth, l1.symbol, l1.symbol, true);
  // e3 is the third edge, so its path is transition[3].
  edge_t &e3 = system.addEdge(*tenth, l1.symbol, l1.symbol, true);

  // Entering the template sets the number used by the template-relative paths, and the call
  // returns true.
  EXPECT_TRUE(context.visitTemplateBefore(*tenth));
  // Captureless lambdas convert to this plain function pointer, so each case can set one kind of
  // path.
  struct Case {
    void (*set)(ContextVisitor &, location_t &, edge_t &);
    const char *path;
  } cases[] = {
      {[](ContextVisitor &c, location_t &, edge_t &) { c.setDeclarationPath(); },
       "/nta/template[10]/declaration"},
      {[](ContextVisitor &c, location_t &, edge_t &) { c.setParameterPath(); },
       "/nta/template[10]/parameter"},
      {[](ContextVisitor &c, location_t &l, edge_t &) { c.setInvariantPath(l); },
       "/nta/template[10]/location[2]/label[@kind=\"invariant\"]"},
      {[](ContextVisitor &c, location_t &, edge_t &e) { c.setSelectPath(e); },
       "/nta/template[10]/transition[3]/label[@kind=\"select\"]"},
      {[](ContextVisitor &c, location_t &, edge_t &e) { c.setGuardPath(e); },
       "/nta/template[10]/transition[3]/label[@kind=\"guard\"]"},
      {[](ContextVisitor &c, location_t &, edge_t &e) { c.setSyncPath(e); },
       "/nta/template[10]/transition[3]/label[@kind=\"synchronisation\"]"},
      {[](ContextVisitor &c, location_t &, edge_t &e) { c.setAssignmentPath(e); },
       "/nta/template[10]/transition[3]/label[@kind=\"assignment\"]"},
      {[](ContextVisitor &c, location_t &, edge_t &) { c.setInstantiationPath(); },
       "/nta/instantiation"},
      {[](ContextVisitor &c, location_t &, edge_t &) { c.clearPath(); }, ""},
  };
  // Each setter replaces the whole path. The instantiation path has no template part even inside a
  // template, and clearPath leaves the empty string.
  for (const Case &c : cases) {
    c.set(context, l1, e3);
    EXPECT_EQ(context.getPath(), c.path);
  }
  // Leaving the template resets the number to -1, so the declaration path becomes the global one
  // again.
  context.visitTemplateAfter(*tenth);
  EXPECT_EQ(context.getTemplateNumber(), -1);
  context.setDeclarationPath();
  EXPECT_EQ(context.getPath(), "/nta/declaration");
}

TEST(ContextVisitorPaths, DiagnosticsCarryThePathCurrentWhenReported) {
  ErrorHandler errors;
  {
    ContextVisitor context(&errors);
    expression_t first = expression_t::createConstant(position_t{1, 2, 1, 3}, 1);
    expression_t second = expression_t::createConstant(position_t{2, 5, 2, 9}, 2);
    context.setDeclarationPath();
    // The text is stored as given, so "%s" stays literally in the message.
    context.handleError(first, "first %s message"); // no format is read
    context.handleWarning(second, "a warning");
    // After clearPath, the next diagnostic carries an empty path but keeps its own position.
    context.clearPath();
    context.handleError(second, "second");
    ASSERT_EQ(errors.getErrors().size(), 2u);
    EXPECT_EQ(errors.getErrors()[0].message, "first %s message");
    EXPECT_EQ(errors.getErrors()[0].path, "/nta/declaration");
    EXPECT_EQ(errors.getErrors()[0].position, first.getPosition());
    EXPECT_EQ(errors.getErrors()[1].path, "");
    EXPECT_EQ(errors.getErrors()[1].position, second.getPosition());
    ASSERT_EQ(errors.getWarnings().size(), 1u);
    EXPECT_EQ(errors.getWarnings()[0].path, "/nta/declaration");
    EXPECT_EQ(errors.getWarnings()[0].position, second.getPosition());
  }
  // The destroyed visitor is no longer the handler's path.
  EXPECT_EQ(errors.getCurrentPath(), nullptr);
  errors.handleError("later");
  EXPECT_EQ(errors.getErrors().back().path, "");
}

TEST(ContextVisitorPaths, AnotherInstalledPathIsLeftAlone) {
  ErrorHandler errors;
  Path other;
  {
    ContextVisitor context(&errors);
    context.handleError(expression_t(), "x");
    // A path installed after the visitor took over.
    errors.setCurrentPath(&other);
  }
  // The destructor only uninstalls a path that is still the visitor's own, so this other path
  // stays installed.
  EXPECT_EQ(errors.getCurrentPath(), &other);
}

using CheckerContext = HandmadeSystem;

TEST_F(CheckerContext, WithoutAHandlerEveryCheckRunsAndNothingIsRecorded) {
  // A null handler still gives results and types; nothing is recorded anywhere.
  TypeChecker checker(&system, nullptr);
  expression_t bad = binary(PLUS, id("x"), id("y"));
  expression_t good = binary(LT, id("x"), num(3));
  // x + y adds two clocks and is refused.
  EXPECT_FALSE(checker.checkExpression(bad));
  EXPECT_TRUE(checker.checkExpression(good));
  // x < 3 is typed INVARIANT.
  EXPECT_EQ(good.getType(), type_t::INVARIANT);
  // A property can also be checked without a handler.
  checker.checkProperty(unary(EF, id("x")));
}

TEST_F(CheckerContext, UpdateExpressionsAreCheckedAtConstructionWithTheEmptyPath) {
  // before_update { i = 1, x < 3 }: the comma refuses its second operand.
  expression_t bad = binary(LT, id("x"), num(3));
  // The comma accepts i = 1 but refuses its clock comparison operand.
  system.setBeforeUpdate(binary(COMMA, binary(ASSIGN, id("i"), num(1)), bad));
  system.setAfterUpdate(binary(PLUS, id("x"), id("y")));
  // Constructing the checker already checks both update expressions, before any visit.
  TypeChecker checker(&system, &errors);
  ASSERT_EQ(messages(), (std::vector<std::string>{"Incompatible type for comma expression",
                                                  "Invalid operands to binary operator"}));
  // The comma error is placed at its refused operand, not at the comma itself.
  EXPECT_EQ(errors.getErrors()[0].position, bad.getPosition());
  EXPECT_EQ(errors.getErrors()[0].path, "");
  EXPECT_EQ(errors.getErrors()[1].path, "");
}

// By-value and const-reference parameters count as persistent, and so do non-constant locals.
// Constant parameters and constant locals do not.
TEST_F(CheckerContext, PersistentVariablesAreTheNonConstantVariablesAndParameters) {
  frame_t parameters = frame_t::createFrame();
  symbol_t byValue = parameters.addSymbol("v", intRange(0, 3));
  symbol_t constValue = parameters.addSymbol("n", type_t::INT.setPrefix(true, prefix::CONSTANT));
  symbol_t constRef = parameters.addSymbol(
      "r", type_t::INT.setPrefix(true, prefix::CONSTANT).setPrefix(true, prefix::REFERENCE));
  template_t &t = system.addTemplate("P", frame_t::createFrame(), parameters);
  variable_t &local = system.addVariable(t, type_t::BOOL, "lb", expression_t());
  variable_t &localConst =
      system.addVariable(t, type_t::BOOL.setPrefix(true, prefix::CONSTANT), "lc", num(1));

  TypeChecker checker(&system, &errors);
  const std::set<symbol_t> &p = checker.getPersistentVariables();
  symbol_t symbol;
  // These globals come from the fixture and must all be recorded.
  for (const char *name : {"x", "i", "a", "cx", "ch", "s"}) {
    ASSERT_TRUE(system.getGlobals().frame.resolve(name, symbol));
    EXPECT_EQ(p.count(symbol), 1u) << name;
  }
  // The constant N is not persistent.
  ASSERT_TRUE(system.getGlobals().frame.resolve("N", symbol));
  EXPECT_EQ(p.count(symbol), 0u);
  EXPECT_EQ(p.count(cost), 0u); // no variable record: never visited
  EXPECT_EQ(p.count(byValue), 1u);
  EXPECT_EQ(p.count(constValue), 0u);
  EXPECT_EQ(p.count(constRef), 1u);
  EXPECT_EQ(p.count(local.symbol), 1u);
  EXPECT_EQ(p.count(localConst.symbol), 0u);
}

// Each case lists whether the expression is free of side effects, whether it is a unique
// reference, and whether it is a left value.
TEST_F(CheckerContext, SideEffectsAndUniqueReferences) {
  TypeChecker checker(&system, &errors);
  struct Case {
    expression_t e;
    bool sideEffectFree;
    bool unique;
    bool left;
  };
  // a[N] is unique because N is constant, while a[i] is not. ++i is a unique left value, but i++
  // is neither. A comma takes both properties from its second operand.
  std::vector<Case> cases = {
      {id("i"), true, true, true},
      {id("N"), true, false, false},
      {binary(ARRAY, id("a"), num(2)), true, true, true},
      {binary(ARRAY, id("a"), id("i")), true, false, true},
      {binary(ARRAY, id("a"), id("N")), true, true, true},
      {unary(POSTINCREMENT, id("i")), false, false, false},
      {unary(PREINCREMENT, id("i")), false, true, true},
      {binary(ASSIGN, id("i"), num(1)), false, true, true},
      {binary(COMMA, id("j"), id("i")), true, true, true},
      {binary(COMMA, id("i"), id("N")), true, false, false},
      {num(3), true, false, false},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    Case &c = cases[n];
    ASSERT_TRUE(checker.checkExpression(c.e)) << n;
    EXPECT_EQ(checker.isSideEffectFree(c.e), c.sideEffectFree) << n;
    EXPECT_EQ(checker.isUniqueReference(c.e), c.unique) << n;
    EXPECT_EQ(isLeftValue(c.e), c.left) << n;
  }
  // The empty expression counts as free of side effects.
  EXPECT_TRUE(checker.isSideEffectFree(expression_t()));
}

TEST_F(CheckerContext, VeryLongChainsAreCheckedWithoutDeepRecursion) {
  // i + 1 + 1 + ... as a left-nested chain, and the same over a clock sum
  // that fails at the bottom: the failure reaches the top without a second
  // message.
  expression_t sum = id("i");
  expression_t bad = binary(PLUS, id("x"), id("y"));
  expression_t badSum = bad;
  // 100000 nested additions, deep enough that checking must not recurse once per level.
  for (int n = 0; n < 100000; ++n) {
    sum = binary(PLUS, sum, num(1));
    badSum = binary(PLUS, badSum, num(1));
  }
  TypeChecker checker(&system, &errors);
  EXPECT_TRUE(checker.checkExpression(sum));
  EXPECT_EQ(sum.getType(), type_t::INT);
  // Only the innermost x + y fails, and the failure passes up through every enclosing sum without
  // adding another message.
  EXPECT_FALSE(checker.checkExpression(badSum));
  ASSERT_EQ(messages(), std::vector<std::string>{"Invalid operands to binary operator"});
  // The single message points at the innermost sum.
  EXPECT_EQ(errors.getErrors()[0].position, bad.getPosition());
}

} // namespace
} // namespace testing
} // namespace ZOLT
