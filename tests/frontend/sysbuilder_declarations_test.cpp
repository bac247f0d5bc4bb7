// The system builder's declarations, initialisers, parameters, functions and
// function bodies, built from model texts through the parser.

#include "sysbuilder_support.h"

#include "frontend/constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::buildertest;

// Casts to the requested statement class, giving null when s is of another class, so tests can
// check a statement's kind with ASSERT_NE.
template <typename T> T *as(Statement *s) { return dynamic_cast<T *>(s); }

// The upper bound expression of an array type's index.
std::string upperOf(const type_t &array) {
  // An array of size n has the index range 0 to n - 1, kept as unevaluated text, so this returns
  // "2 - 1" for size 2.
  return array.getArraySize().getRange().second.toString();
}

// The first written dimension is the outermost: a[2][3] is an array of 2 rows, each an array of 3
// ints.
TEST(SystemBuilderDeclarations, ArraysNestInWrittenOrder) {
  Model model;
  model.parse("int a[2][3]; const int N = 4; bool b[N];", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  const type_t a = model.globalType("a");
  ASSERT_TRUE(a.getBase() == type_t::ARRAY);
  EXPECT_EQ("0", a.getArraySize().getRange().first.toString());
  // The size is not folded: the bound stays the expression "2 - 1", and a named constant size
  // stays "N - 1".
  EXPECT_EQ("2 - 1", upperOf(a));
  const type_t row = a.getSub();
  ASSERT_TRUE(row.getBase() == type_t::ARRAY);
  EXPECT_EQ("3 - 1", upperOf(row));
  EXPECT_TRUE(row.getSub().getBase() == type_t::INT);
  EXPECT_EQ("N - 1", upperOf(model.globalType("b")));
}

// The const and meta prefixes reach the array type, and the const array is also registered among
// the system's constants.
TEST(SystemBuilderDeclarations, ArraysKeepTheConstAndMetaFlags) {
  Model model;
  model.parse("const int c[2] = {1, 2}; meta int m[3];", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  EXPECT_TRUE(model.globalType("c").hasPrefix(prefix::CONSTANT));
  EXPECT_TRUE(model.globalType("m").hasPrefix(prefix::META));
  EXPECT_EQ(1u, model.system.getConstants().count(model.global("c")));
}

// Each text is parsed in a fresh model; messages lists the expected reports in order, and declared
// says whether name exists as a global afterwards.
TEST(SystemBuilderDeclarations, VariableChecksTable) {
  struct Case {
    const char *text;
    std::vector<std::string> messages;
    const char *name;
    // Only the void declarations leave no variable behind; every other refusal in the table still
    // declares the name.
    bool declared;
  };
  const Case cases[] = {
      {"const int x;", {"Constants must have an initialiser"}, "x", true},
      {"const bool x;", {"Constants must have an initialiser"}, "x", true},
      {"const struct { int a; } x;", {"Constants must have an initialiser"}, "x", true},
      {"const int[0,5] x = 1;", {"Constant must not have a range specification"}, "x", true},
      {"clock x = 1;", {"Clocks cannot have initialisers"}, "x", true},
      {"chan x = 1;", {"Channels cannot have initialisers"}, "x", true},
      {"scalar[2] x = 0;", {"Scalars cannot yet have initialisers"}, "x", true},
      {"void x;", {"Cannot declare variable of this type"}, "x", false},
      {"void x[2];", {"Cannot declare variable of this type"}, "x", false},
      {"int x; bool x;", {"Duplicate definition of identifier x"}, "x", true},
      {"int x = 1, y[2] = {1, 2};", {}, "y", true},
      {"clock x[2];", {}, "x", true},
  };
  for (const Case &c : cases) {
    Model model;
    model.parse(c.text, part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.text;
    // An empty result from global means the name was not found.
    EXPECT_EQ(c.declared, !model.global(c.name).empty()) << c.text;
  }
}

// A constant with a range is reported at the position shown but declared without the range; its
// initialiser stays, and the constant valuation maps y to 1.
TEST(SystemBuilderDeclarations, RefusedRangeGivesAConstantWithoutRange) {
  Model model;
  model.parse("const int[0,5] y = 1;", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Constant must not have a range specification@1.16-1.21"},
            model.diagnostics());
  const type_t y = model.globalType("y");
  EXPECT_TRUE(y.getBase() == type_t::INT);
  EXPECT_TRUE(y.hasPrefix(prefix::CONSTANT));
  // An empty lower bound shows the type carries no range at all.
  EXPECT_TRUE(y.getRange().first.empty());
  const variable_t *v = Model::findVariable(model.system.getGlobals().variables, "y");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ("1", v->initialiser.toString());
  EXPECT_EQ("1", model.system.getConstantValuation()[model.global("y")].toString());
}

// The report about a clock's initialiser, checked in the table, does not drop it: the variable
// keeps "1".
TEST(SystemBuilderDeclarations, ClockWithInitialiserKeepsIt) {
  Model model;
  model.parse("clock c = 1;", part::DECLARATIONS);
  const variable_t *v = Model::findVariable(model.system.getGlobals().variables, "c");
  ASSERT_NE(nullptr, v);
  EXPECT_EQ("1", v->initialiser.toString());
}

// Fields keep their written order across one declaration list and the next, and each takes its own
// type: b becomes an array of size 2.
TEST(SystemBuilderDeclarations, RecordFieldsInOrder) {
  Model model;
  model.parse("struct { int a, b[2]; bool c; } s;", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  const type_t s = model.globalType("s");
  ASSERT_TRUE(s.getBase() == type_t::RECORD);
  const frame_t fields = s.getRecordFields();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), namesOf(fields));
  EXPECT_TRUE(fields[0].getType().getBase() == type_t::INT);
  EXPECT_TRUE(fields[1].getType().getBase() == type_t::ARRAY);
  EXPECT_EQ("2 - 1", upperOf(fields[1].getType()));
  EXPECT_TRUE(fields[2].getType() == type_t::BOOL);

  // The type stack is balanced again: the next declaration reads its own
  // type.
  model.parse("int after;", part::DECLARATIONS);
  EXPECT_TRUE(model.globalType("after").getBase() == type_t::INT);
}

// A typedef of a record holding an array of records, a constant of that type initialised with
// nested lists, and an in-place record with the meta prefix all build without reports.
TEST(SystemBuilderDeclarations, NestedAndPrefixedRecords) {
  Model model;
  model.parse("typedef struct { int x; struct { bool b; } inner[2]; } R; const R r = {1, {{true}, "
              "{false}}};\n"
              "meta struct { int m; } ms;",
              part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  const type_t r = model.globalType("r");
  ASSERT_FALSE(r.empty());
  ASSERT_TRUE(r.getBase() == type_t::RECORD);
  EXPECT_TRUE(r.hasPrefix(prefix::CONSTANT));
  const frame_t fields = r.getRecordFields();
  EXPECT_EQ((std::vector<std::string>{"x", "inner"}), namesOf(fields));
  // inner is an array field, so its element type, a record, is one getSub away.
  const type_t inner = fields[1].getType().getSub();
  EXPECT_EQ(std::vector<std::string>{"b"}, namesOf(inner.getRecordFields()));
  EXPECT_TRUE(model.globalType("ms").hasPrefix(prefix::META));
}

// Each refused field is reported once, so a const with two names reports twice; the record is
// built regardless.
TEST(SystemBuilderDeclarations, RefusedRecordFields) {
  struct Case {
    const char *text;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"struct { clock c; } s;", {"Invalid type in structure"}},
      {"struct { chan c; int ok; } s;", {"Invalid type in structure"}},
      {"struct { const int a, b; } s;",
       {"Constant fields not allowed in struct", "Constant fields not allowed in struct"}},
  };
  for (const Case &c : cases) {
    Model model;
    model.parse(c.text, part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.text;
    // The record is still made, and the stacks are in step afterwards.
    EXPECT_TRUE(model.globalType("s").getBase() == type_t::RECORD) << c.text;
    // A second parse on the same model shows the refusals left the builder's stacks balanced.
    model.parse("bool after;", part::DECLARATIONS);
    EXPECT_TRUE(model.globalType("after") == type_t::BOOL) << c.text;
  }
}

// Initialiser lists become LIST expressions typed as records, with one field per element.
TEST(SystemBuilderDeclarations, InitialiserLists) {
  Model model;
  model.parse("int a[2] = { 1, 2 }; struct { int x; int y; } p = { x: 1, y: 2 };\n"
              "int n[2][2] = { {1, 2}, {3, 4} };",
              part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  auto &variables = model.system.getGlobals().variables;

  const expression_t list = Model::findVariable(variables, "a")->initialiser;
  ASSERT_EQ(LIST, list.getKind());
  // For a list, the value is its number of elements.
  EXPECT_EQ(2, list.getValue());
  const frame_t unnamed = list.getType().getRecordFields();
  // Unlabelled elements give fields with empty names.
  EXPECT_EQ((std::vector<std::string>{"", ""}), namesOf(unnamed));
  // Each element is typed by itself again once the list is made.
  EXPECT_TRUE(list[0].getType() == type_t::INT);

  const expression_t labelled = Model::findVariable(variables, "p")->initialiser;
  // Labels name the fields but are not printed back by toString.
  EXPECT_EQ((std::vector<std::string>{"x", "y"}), namesOf(labelled.getType().getRecordFields()));
  EXPECT_EQ("{ 1, 2 }", labelled.toString());

  const expression_t nested = Model::findVariable(variables, "n")->initialiser;
  ASSERT_EQ(LIST, nested.getKind());
  ASSERT_EQ(LIST, nested[0].getKind());
  // An inner list is itself a LIST, typed as a record of its own elements.
  EXPECT_TRUE(nested[0].getType().getBase() == type_t::RECORD);
  EXPECT_EQ("{ { 1, 2 }, { 3, 4 } }", nested.toString());
}

// A typedef name has base TYPENAME; variables declared with it take the type it names, with its
// range or its array size.
TEST(SystemBuilderDeclarations, TypeDefinitions) {
  Model model;
  model.parse("typedef int[0,3] small; typedef int pair[2]; small s; pair p;", part::DECLARATIONS);
  EXPECT_TRUE(model.messages().empty());
  EXPECT_TRUE(model.globalType("small").getBase() == type_t::TYPENAME);
  EXPECT_EQ("3", model.globalType("s").getRange().second.toString());
  const type_t p = model.globalType("p");
  ASSERT_TRUE(p.getBase() == type_t::ARRAY);
  EXPECT_EQ("2 - 1", upperOf(p));
}

// Only two reports: an array of references for a, and a channel passed by value in g; the clock
// array and clock reference parameters of h pass without report.
TEST(SystemBuilderDeclarations, Parameters) {
  Model model;
  model.parse("void f(int &a[3], int b[2], const int c, int &d, chan &e) { }\n"
              "void g(chan c) { }\n"
              "void h(clock k[2], clock &z) { }",
              part::DECLARATIONS);
  EXPECT_EQ((std::vector<std::string>{"declaration of array of references@1.8-1.17",
                                      "Value parameters of this type are not allowed@2.8-2.14"}),
            model.diagnostics());
  // All five parameters of f are kept in written order, including the refused a.
  const frame_t fp = model.globalType("f").getParameters();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), namesOf(fp));
  EXPECT_TRUE(fp[0].getType().hasPrefix(prefix::REFERENCE));
  EXPECT_TRUE(fp[0].getType().getBase() == type_t::ARRAY);
  EXPECT_TRUE(fp[1].getType().hasPrefix(prefix::REFERENCE)); // arrays go by reference
  // A const int is passed by value, carrying the const prefix instead.
  EXPECT_FALSE(fp[2].getType().hasPrefix(prefix::REFERENCE));
  EXPECT_TRUE(fp[2].getType().hasPrefix(prefix::CONSTANT));
  EXPECT_TRUE(fp[3].getType().hasPrefix(prefix::REFERENCE));
  // The refused value parameter stays declared.
  EXPECT_EQ(std::vector<std::string>{"c"}, namesOf(model.globalType("g").getParameters()));
}

// Each refused function is still added: six in all, with the duplicate f, the invalid result types
// and the self-calling r reported at their positions.
TEST(SystemBuilderFunctions, ResultTypesAndDuplicates) {
  Model model;
  model.parse("int f() { return 1; }\n"
              "bool f() { return true; }\n"
              "const int g() { return 1; }\n"
              "clock h() { }\n"
              "void v() { }\n"
              "struct { int a; } r() { return r(); }",
              part::DECLARATIONS);
  // h, with a clock result and an empty body, gets both the result type report and the missing
  // return report.
  EXPECT_EQ((std::vector<std::string>{"Duplicate definition@2.1-2.7",
                                      "Invalid return type@3.1-3.12", "Invalid return type@4.1-4.8",
                                      "Return statement expected@4.13-4.14",
                                      "recursion is not allowed@6.32-6.34"}),
            model.diagnostics());
  auto &functions = model.system.getGlobals().functions;
  ASSERT_EQ(6u, functions.size());
  // The duplicate is added all the same; its name now finds the second.
  EXPECT_TRUE(model.globalType("f").getSub() == type_t::BOOL);
  // Both definitions of f stay in the function list.
  EXPECT_EQ(2, std::count_if(functions.begin(), functions.end(),
                             [](const function_t &f) { return f.symbol.getName() == "f"; }));
}

// A non-void body must end in a return: a return only inside an if without else still gets the
// report, as does a value in a void function or a bare return in an int one.
TEST(SystemBuilderFunctions, ReturnChecks) {
  struct Case {
    const char *text;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"int f() { }", {"Return statement expected"}},
      {"int x; int f() { x = 1; }", {"Return statement expected"}},
      {"int f() { if (true) return 1; }", {"Return statement expected"}},
      {"int f() { return 1; }", {}},
      {"void g() { }", {}},
      {"void g() { return 1; }", {"'return' with a value, in function returning void"}},
      {"int h() { return; }", {"`return' with no value, in function returning non-void"}},
  };
  for (const Case &c : cases) {
    Model model;
    model.parse(c.text, part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.text;
  }

  // The refused value stays in the statement.
  Model model;
  // A separate model shows the refused return keeps its value expression.
  model.parse("void g() { return 1; }", part::DECLARATIONS);
  BlockStatement *body = Model::findFunction(model.system.getGlobals(), "g")->body;
  ASSERT_EQ(1u, body->size());
  ReturnStatement *ret = as<ReturnStatement>(body->back());
  ASSERT_NE(nullptr, ret);
  EXPECT_EQ("1", ret->value.toString());
}

// The declaration of s is no statement; each loop, branch and return keeps its parts as parsed.
TEST(SystemBuilderFunctions, BodyStatementsAreNestedAsWritten) {
  Model model;
  model.parse("int x; int a[4];\n"
              "int f(int p) {\n"
              "  int s = 0;\n"
              "  for (x = 0; x < 4; x++) s += a[x];\n"
              "  for (i : int[0,3]) { int t = i; s += t; }\n"
              "  while (s > 10) s--;\n"
              "  do { s++; } while (s < 3);\n"
              "  if (p > 0) s = p; else ;\n"
              "  if (p < 0) s = -p;\n"
              "  return s;\n"
              "}",
              part::DECLARATIONS);
  ASSERT_EQ(std::vector<std::string>{}, model.messages());
  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  ASSERT_NE(nullptr, f);
  BlockStatement *body = f->body;
  // In order: for, range loop, while, do-while, if with else, if without, return.
  ASSERT_EQ(7u, body->size());
  std::vector<Statement *> s(body->begin(), body->end());

  ForStatement *loop = as<ForStatement>(s[0]);
  ASSERT_NE(nullptr, loop);
  EXPECT_EQ("x = 0", loop->init.toString());
  EXPECT_EQ("x < 4", loop->cond.toString());
  EXPECT_EQ("x++", loop->step.toString());
  EXPECT_NE(nullptr, as<ExprStatement>(loop->stat));

  IterationStatement *range = as<IterationStatement>(s[1]);
  ASSERT_NE(nullptr, range);
  EXPECT_EQ("i", range->symbol.getName());
  // The range loop has its own frame, with the loop variable first.
  EXPECT_EQ(0, range->frame.indexOf("i"));
  BlockStatement *inner = as<BlockStatement>(range->stat);
  ASSERT_NE(nullptr, inner);
  EXPECT_EQ(1u, inner->size()); // the declaration is no statement
  // The block's local lives in the block's scope, under the loop's scope.
  EXPECT_EQ(0, inner->getFrame().indexOf("t"));
  symbol_t found;
  EXPECT_TRUE(inner->getFrame().resolve("i", found));
  EXPECT_TRUE(found == range->symbol);

  WhileStatement *whileLoop = as<WhileStatement>(s[2]);
  ASSERT_NE(nullptr, whileLoop);
  EXPECT_EQ("s > 10", whileLoop->cond.toString());
  DoWhileStatement *doLoop = as<DoWhileStatement>(s[3]);
  ASSERT_NE(nullptr, doLoop);
  EXPECT_NE(nullptr, as<BlockStatement>(doLoop->stat));
  EXPECT_EQ("s < 3", doLoop->cond.toString());
  IfStatement *withElse = as<IfStatement>(s[4]);
  ASSERT_NE(nullptr, withElse);
  // An empty else ";" becomes an EmptyStatement, while a missing else leaves falseCase null.
  EXPECT_NE(nullptr, as<EmptyStatement>(withElse->falseCase));
  IfStatement *withoutElse = as<IfStatement>(s[5]);
  ASSERT_NE(nullptr, withoutElse);
  EXPECT_EQ(nullptr, withoutElse->falseCase);
  EXPECT_NE(nullptr, as<ReturnStatement>(s[6]));

  // Locals of every block belong to the function; none is a global.
  std::vector<std::string> locals;
  for (const variable_t &v : f->variables)
    locals.push_back(v.symbol.getName());
  // The function's variable list gathers locals from all nested scopes in order of declaration,
  // the loop variable i included.
  EXPECT_EQ((std::vector<std::string>{"s", "i", "t"}), locals);
  EXPECT_TRUE(model.global("s").empty());
  EXPECT_TRUE(model.global("t").empty());
  // The parameters are the body's scope's first symbols, shared.
  EXPECT_TRUE(body->getFrame()[0] == model.globalType("f").getParameters()[0]);

  // After the function only the global scope is left.
  model.parse("int after = s;", part::DECLARATIONS);
  // s was a local of f, so once f ends it no longer resolves.
  EXPECT_EQ(std::vector<std::string>{"Unknown identifier: s"}, model.messages());
}

// The loop statement is built in every case, with an EmptyStatement body, even when the range is
// refused.
TEST(SystemBuilderFunctions, LoopsOverARange) {
  // Plain int has the default range -32767..32767 and so is a range; a
  // const int has none.
  struct Case {
    const char *loop;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"for (i : int[0,3]) ;", {}},
      {"for (i : scalar[3]) ;", {}},
      {"for (i : int) ;", {}},
      // The loop variable is declared like any other: a constant needs an
      // initialiser.
      {"for (i : const int) ;", {"Constants must have an initialiser", "Range expected"}},
      {"for (i : bool) ;", {"Scalar type expected"}},
      {"for (i : scalar) ;", {"Scalarset must have a size", "Range expected"}},
  };
  for (const Case &c : cases) {
    Model model;
    // Each loop is wrapped in its own void function so it parses as a statement.
    const std::string text = std::string("void f() { ") + c.loop + " }";
    model.parse(text.c_str(), part::DECLARATIONS);
    EXPECT_EQ(c.messages, model.messages()) << c.loop;
    BlockStatement *body = Model::findFunction(model.system.getGlobals(), "f")->body;
    // One statement per body, even when the loop was refused.
    ASSERT_EQ(1u, body->size()) << c.loop;
    IterationStatement *loop = as<IterationStatement>(body->back());
    ASSERT_NE(nullptr, loop) << c.loop;
    EXPECT_NE(nullptr, as<EmptyStatement>(loop->stat)) << c.loop;
  }
}

// The clock is refused with a report but still becomes a local of f, never a global.
TEST(SystemBuilderFunctions, ClockInsideAFunctionIsAReportedLocal) {
  Model model;
  model.parse("void f() { clock c; }", part::DECLARATIONS);
  EXPECT_EQ(std::vector<std::string>{"Clock declarations are not allowed inside functions"},
            model.messages());
  function_t *f = Model::findFunction(model.system.getGlobals(), "f");
  ASSERT_EQ(1u, f->variables.size());
  EXPECT_EQ("c", f->variables.front().symbol.getName());
  EXPECT_TRUE(model.global("c").empty());
}

// Driving the callbacks directly: exprNar(1) pushes the value, and returnStatement consumes it
// though there is no function to return from.
TEST(SystemBuilderFunctions, ReturnOutsideAFunctionBuildsNothing) {
  Model model;
  model.builder->exprNar(1);
  model.builder->returnStatement(true);
  EXPECT_EQ(std::vector<std::string>{"Cannot return outside of function declaration"},
            model.messages());
  // The value was taken from the stack, so nothing is left behind.
  EXPECT_EQ(0u, model.builder->getExpressions().size());
}

// The calls follow a parser's order: result type, function head, switch value, then each case or
// default opened, filled and closed before the switch ends.
TEST(SystemBuilderFunctions, SwitchCaseAndDefaultShareTheScope) {
  // The grammar has no text for these; another driver of the callbacks does.
  Model model;
  SystemBuilder &b = *model.builder;
  // typeName pushes the result type that declFuncBegin consumes.
  b.typeName(0, "void", 0);
  b.declFuncBegin("f", 0);
  b.exprNar(1);
  b.switchStatement();
  b.exprNar(1);
  b.caseBegin();
  b.breakStatement();
  b.caseEnd();
  b.defaultBegin();
  b.continueStatement();
  b.defaultEnd();
  b.switchEnd();
  b.declFuncEnd();
  EXPECT_TRUE(model.messages().empty());
  BlockStatement *body = Model::findFunction(model.system.getGlobals(), "f")->body;
  ASSERT_EQ(1u, body->size());
  SwitchStatement *sw = as<SwitchStatement>(body->back());
  ASSERT_NE(nullptr, sw);
  // The switch has no scope of its own; it uses the function body's frame.
  EXPECT_TRUE(sw->getFrame() == body->getFrame());
  ASSERT_EQ(2u, sw->size());
  // The case and the default are held in push order, each keeping its one statement.
  std::vector<Statement *> cases(sw->begin(), sw->end());
  CaseStatement *first = as<CaseStatement>(cases[0]);
  ASSERT_NE(nullptr, first);
  EXPECT_NE(nullptr, as<BreakStatement>(first->back()));
  DefaultStatement *last = as<DefaultStatement>(cases[1]);
  ASSERT_NE(nullptr, last);
  EXPECT_NE(nullptr, as<ContinueStatement>(last->back()));
}

} // namespace
