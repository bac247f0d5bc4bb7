// Statements and function bodies, run through calls on a state.

#include "compiler_fixture.h"

#include "base/exceptions.h"
#include "frontend/constants.h"
#include "frontend/declarations.h"
#include "frontend/statement.h"

#include <memory>
#include <string>
#include <vector>

namespace compiler {
namespace testing {
namespace {

using model::Opcode;
namespace K = ZOLT::Constants;

const char *kFunctions =
    "typedef struct { int[0,9] p; int[0,9] q; } Pair;\n"
    "int[0,9] g = 4;\n"
    "Pair pr = {1, 2};\n"
    "int calls;\n"
    "int[0,1000] spy;\n"
    "int two() { return 2; }\n"
    "int sum(int[0,1] which) {\n"
    "  int[0,1000] s = 0;\n"
    "  if (which == 0) { for (i : int[2,4]) { s = s * 10 + i; } }\n"
    "  else { for (i : int[5,5]) { s = s * 10 + i; } }\n"
    "  return s;\n"
    "}\n"
    "int after() {\n"
    "  int[0,100] s = 0;\n"
    "  for (i : int[1,3]) { s += i; }\n"
    "  s += two();\n"
    "  return s;\n"
    "}\n"
    "int fresh() { int[3,9] l; int[0,9] r = l; l = 9; spy = l; return r; }\n"
    "int truth() { bool q = 2; return q; }\n"
    "int arr() { int[0,9] m[3] = {1, 2, 3}; return m[0] * 100 + m[1] * 10 + m[2]; }\n"
    "int rec() { Pair r = {4, 5}; return r.p * 10 + r.q; }\n"
    "int nest() { Pair r[2] = {{1, 2}, {3, 4}}; return r[1].p * 10 + r[0].q; }\n"
    "int dw() { int[0,9] k = 0; do { k++; } while (false); return k; }\n"
    "int fr() {\n"
    "  int[0,9] k = 0; int[0,9] j = 1;\n"
    "  for (j = 5; false; j++) { k++; }\n"
    "  for (j = 0; j < 3; j++) { k += 2; }\n"
    "  return k * 10 + j;\n"
    "}\n"
    "int wh() { int[0,9] k = 0; while (k < 5) { k++; } return k; }\n"
    "void nothing() { calls++; }\n"
    "void setRef(int[0,9] &r) { r = 7; }\n"
    "void setVal(int[0,9] p) { p = 7; }\n"
    "int branch(int[0,9] p) { if (p > 5) { return 1; } else if (p > 2) { return 2; } return 3; }\n"
    "int[0,9] arr3[3] = {1, 2, 3};\n"
    "int sum3(int[0,9] x[3]) { x[1] = 0; return x[0] + x[2]; }\n"
    "void setq(Pair &r) { r.q = 5; }\n"
    "Pair swap(Pair x) { Pair y = {x.q, x.p}; return y; }\n";

class Statements : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    declare(kFunctions);
  }
};

TEST_F(Statements, FunctionResults) {
  const std::vector<std::pair<std::string, int32_t>> table = {
      {"sum(0)", 234}, // iteration over [2,4]: three runs with 2, 3, 4
      {"sum(1)", 5},   // over [5,5]: one run
      {"after()", 8},  // 1 + 2 + 3, then a call after the loop
      {"1 + after() * 2", 17},
      {"truth()", 1}, // a bool local initialised with 2
      {"arr()", 123}, // list-initialised array
      {"rec()", 45},  // list-initialised record
      {"nest()", 32}, // nested lists
      {"dw()", 1},    // do-while runs once on a false condition
      {"fr()", 63},   // for: initialisation without the body, then three runs
      {"wh()", 5},
      {"branch(7) * 100 + branch(4) * 10 + branch(0)", 123},
      {"nothing()", 0},              // a void function without return
      {"swap(swap(swap(pr))).p", 2}, // record arguments and results
  };
  for (const auto &row : table)
    EXPECT_EQ(evaluate(row.first), row.second) << row.first;
  EXPECT_EQ(valueOf("calls"), 1);
}

TEST_F(Statements, LocalsAreInitialisedOnEveryEntry) {
  EXPECT_EQ(evaluate("fresh()"), 3);
  EXPECT_EQ(valueOf("spy"), 9);
  // l held 9 after the first call; the default is copied in again.
  EXPECT_EQ(evaluate("fresh()"), 3);
}

TEST_F(Statements, ReferenceAndValueParameters) {
  run("setVal(g)");
  EXPECT_EQ(valueOf("g"), 4);
  run("setRef(g)");
  EXPECT_EQ(valueOf("g"), 7);
  // Arrays are passed by reference: every index of the caller's array is
  // reached, and the change is the caller's.
  EXPECT_EQ(evaluate("sum3(arr3)"), 4);
  EXPECT_EQ(evaluate("arr3[1]"), 0);
  // A field reached through a record reference is the right cell.
  run("setq(pr)");
  EXPECT_EQ(evaluate("pr.p * 10 + pr.q"), 15);
}

TEST_F(Statements, AnEmptyIterationEmitsNothing) {
  // The checker refuses an empty range in a model; the compiler emits no
  // code for one.
  ZOLT::frame_t frame = ZOLT::frame_t::createFrame();
  const ZOLT::symbol_t i =
      frame.addSymbol("i", ZOLT::type_t::createInteger(ZOLT::expression_t::createConstant({}, 5),
                                                       ZOLT::expression_t::createConstant({}, 4)));
  ZOLT::IterationStatement loop(i, frame, new ZOLT::ReturnStatement());
  const int32_t size = program().size();
  const int32_t cellCount = cells().size();
  loop.accept(*compiler);
  EXPECT_EQ(program().size(), size);
  EXPECT_EQ(cells().size(), cellCount);
}

TEST_F(Statements, StatementCodeIsExact) {
  OptimiserSwitch off(false);
  // while (c) s: TOP: V(c); jmpz END; s; jmp TOP; END:
  ZOLT::WhileStatement loop(parse("g < 5"), new ZOLT::ExprStatement(parse("g++")));
  const int32_t top = program().label();
  loop.accept(*compiler);
  const int32_t cg = global("g")->getOffset();
  const std::vector<int32_t> expected = code({
      op(Opcode::kPush, {cg}),
      op(Opcode::kLoadvarN, {1}),
      op(Opcode::kPush, {5}),
      op(Opcode::kLt),
      op(Opcode::kJmpz, {top + 24}),
      // g++ and its pop
      op(Opcode::kPush, {cg}),
      op(Opcode::kCopy),
      op(Opcode::kLoadvar),
      op(Opcode::kSwap),
      op(Opcode::kCopy),
      op(Opcode::kLoadvar),
      op(Opcode::kPush, {1}),
      op(Opcode::kPlus),
      op(Opcode::kAssign),
      op(Opcode::kPop),
      op(Opcode::kPop),
      op(Opcode::kJmp, {top}),
  });
  EXPECT_EQ(std::vector<int32_t>(program().codeWords().begin() + top, program().codeWords().end()),
            expected);
}

TEST_F(Statements, SwitchAndJumpsAreNotImplemented) {
  ZOLT::BreakStatement stop;
  ZOLT::ContinueStatement next;
  ZOLT::SwitchStatement choice(ZOLT::frame_t::createFrame(), parse("g"));
  for (ZOLT::Statement *s : std::vector<ZOLT::Statement *>{&stop, &next, &choice}) {
    try {
      s->accept(*compiler);
      ADD_FAILURE() << "no error";
    } catch (const Bug &e) {
      EXPECT_STREQ(e.what(), "Not implemented");
    }
  }
}

TEST_F(Statements, DeepNestingStopsAtTheLimitAndLongBlocksCompile) {
  // 200,000 nested ifs.
  const ZOLT::expression_t condition = parse("g > 1");
  ZOLT::Statement *inner = new ZOLT::EmptyStatement();
  for (int k = 0; k < 200000; ++k)
    inner = new ZOLT::IfStatement(condition, inner);
  try {
    inner->accept(*compiler);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError &e) {
    EXPECT_STREQ(e.what(), "Statement nesting deeper than 2000 levels");
  }
  // Taken apart from the top, so that no destructor recurses.
  while (auto *conditional = dynamic_cast<ZOLT::IfStatement *>(inner)) {
    inner = conditional->trueCase;
    conditional->trueCase = nullptr;
    delete conditional;
  }
  delete inner;

  // Just inside both limits, statements around an expression, it compiles:
  // the machine stack holds the deepest nesting allowed.
  ZOLT::expression_t deep = parse("g");
  for (int k = 0; k < Compiler::kMaxNesting - 1; ++k)
    deep = ZOLT::expression_t::createUnary({}, K::UNARY_MINUS, deep, ZOLT::type_t::INT);
  inner = new ZOLT::ExprStatement(deep);
  for (int k = 0; k < Compiler::kMaxNesting - 1; ++k)
    inner = new ZOLT::IfStatement(condition, inner);
  EXPECT_NO_THROW(inner->accept(*compiler));
  while (auto *conditional = dynamic_cast<ZOLT::IfStatement *>(inner)) {
    inner = conditional->trueCase;
    conditional->trueCase = nullptr;
    delete conditional;
  }
  delete inner;

  // A block of 200,000 statements is no nesting at all.
  ZOLT::BlockStatement block(ZOLT::frame_t::createFrame());
  const ZOLT::expression_t increment = parse("spy++");
  for (int k = 0; k < 200000; ++k)
    block.push(new ZOLT::ExprStatement(increment));
  block.push(new ZOLT::ReturnStatement(parse("spy")));
  const int32_t entry = program().label();
  block.accept(*compiler);
  EXPECT_GT(program().size(), entry + 200000);
}

class Bodies : public CompilerFixture {};

TEST_F(Bodies, FallingOffTheEndReturnsZero) {
  load(document("int[0,9] g;\nint mr() { g = 5; return 1; }\nint use() { return 7 + mr(); }",
                templ("P", "", "", location(0, "A")), "", "system P;"));
  // The checker insists on a final return; a body without one (as older
  // checks let through) must not run into the code that follows.
  for (ZOLT::function_t &f : system.getGlobals().functions) {
    if (f.symbol.getName() == "mr")
      delete f.body->pop();
  }
  compiler = base::Handle<Compiler>(new Compiler(&system));
  compiler->compileDeclarations();
  EXPECT_EQ(evaluate("use()"), 7);
  EXPECT_EQ(valueOf("g"), 5);
}

/// Declares the members of process `name` (its locations aside, which need
/// the network) as its instantiation does, in the process's scope.
void declareMembers(Compiler &compiler, Symbol *process, const std::string &name) {
  compiler.setScope(process);
  for (Symbol *member = process->getFirstChild(); member; member = member->getNext()) {
    if (member->type.getBase() == ZOLT::type_t::LOCATION)
      continue;
    compiler.prepareInitialiser(member);
    compiler.declare(name + ".", member);
  }
}

ZOLT::edge_t &firstEdge(Symbol *process) {
  return static_cast<ZOLT::instance_t *>(process->declaration)->templ->edges.front();
}

TEST_F(Bodies, AChannelReferenceIsDereferencedInASynchronisation) {
  load(document(
      "chan c;\nchan d;",
      templ("P", "chan &ch", "", location(0, "A"), transition(0, 0, {{"synchronisation", "ch!"}})) +
          templ("Q", "chan &ch", "", location(0, "A"),
                transition(0, 0, {{"synchronisation", "ch?"}})),
      "P1 = P(d);\nQ1 = Q(d);", "system P1, Q1;"));
  compiler = base::Handle<Compiler>(new Compiler(&system));
  compiler->compileDeclarations();
  std::vector<int32_t> values;
  for (const char *process : {"P1", "Q1"}) {
    Symbol *p = global(process);
    ASSERT_NE(p, nullptr);
    declareMembers(*compiler, p, process);
    const ZOLT::expression_t sync = firstEdge(p).sync;
    values.push_back(compiler->makeExpression(sync)->evaluate(initialState()));
    values.push_back(compiler->makeProgramExpression(sync)->evaluate(initialState()));
    compiler->setScope(compiler->getRoot());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{2, 2, -2, -2}));
}

TEST_F(Bodies, FieldsAndElementsThroughProcessReferences) {
  load(document("typedef struct { int[0,9] p; int[0,9] q; } Pair;\n"
                "Pair pr = {1, 2};\nint[0,9] arr[3] = {4, 5, 6};",
                templ("P", "Pair &r, int[0,9] &e", "int[0,9] local = 3;", location(0, "A"),
                      transition(0, 0, {{"assignment", "r.q = 7, e = local"}})),
                "P1 = P(pr, arr[2]);", "system P1;"));
  compiler = base::Handle<Compiler>(new Compiler(&system));
  compiler->compileDeclarations();
  Symbol *p = global("P1");
  ASSERT_NE(p, nullptr);
  declareMembers(*compiler, p, "P1");
  EXPECT_EQ(model::integerTable.find("P1.local"), 5);
  compiler->makeProgramExpression(firstEdge(p).assignment)->evaluate(initialState());
  EXPECT_EQ(valueOf("pr.p"), 1);
  EXPECT_EQ(valueOf("pr.q"), 7);
  EXPECT_EQ(valueOf("arr[2]"), 3);
  EXPECT_EQ(valueOf("arr[1]"), 5);
}

} // namespace
} // namespace testing
} // namespace compiler
