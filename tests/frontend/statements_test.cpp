// Statements: dispatch, the default walk, the expression walk, ownership
// of nested statements, and the collecting visitors over function bodies.

#include "frontend/statement.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::testing;

// Names the operation each statement's accept calls.
class NamingVisitor : public StatementVisitor {
public:
  // Name of the operation that ran most recently; each visit overwrites it, so it only ever shows
  // the latest accept.
  std::string last;
  int32_t visitEmptyStatement(EmptyStatement &) override { return note("empty", 1); }
  int32_t visitExprStatement(ExprStatement &) override { return note("expr", 2); }
  int32_t visitForStatement(ForStatement &) override { return note("for", 3); }
  int32_t visitIterationStatement(IterationStatement &) override { return note("iteration", 4); }
  int32_t visitWhileStatement(WhileStatement &) override { return note("while", 5); }
  int32_t visitDoWhileStatement(DoWhileStatement &) override { return note("dowhile", 6); }
  int32_t visitBlockStatement(BlockStatement &) override { return note("block", 7); }
  int32_t visitSwitchStatement(SwitchStatement &) override { return note("switch", 8); }
  int32_t visitCaseStatement(CaseStatement &) override { return note("case", 9); }
  int32_t visitDefaultStatement(DefaultStatement &) override { return note("default", 10); }
  int32_t visitIfStatement(IfStatement &) override { return note("if", 11); }
  int32_t visitBreakStatement(BreakStatement &) override { return note("break", 12); }
  int32_t visitContinueStatement(ContinueStatement &) override { return note("continue", 13); }
  int32_t visitReturnStatement(ReturnStatement &) override { return note("return", 14); }

private:
  // Records the name and hands back a number unique to the operation, so a test can check both
  // which visit ran and that accept returns that visit's result unchanged.
  int32_t note(const char *name, int32_t result) {
    last = name;
    return result;
  }
};

// Cases are listed in the same order as NamingVisitor numbers its operations, so the k-th case
// must answer k and leave its own name in last.
TEST(Statements, AcceptCallsTheOperationOfItsClass) {
  frame_t frame = frame_t::createFrame();
  symbol_t i = frame.addSymbol("i", type_t::INT);
  // Each statement is owned by a unique_ptr and deleted when the vector goes; the string is the
  // operation name the case expects.
  std::vector<std::pair<std::unique_ptr<Statement>, std::string>> cases;
  cases.emplace_back(new EmptyStatement(), "empty");
  cases.emplace_back(new ExprStatement(num(1)), "expr");
  cases.emplace_back(new ForStatement(num(0), num(1), num(2), new EmptyStatement()), "for");
  // The iteration statement takes the loop symbol together with the frame it was declared in.
  cases.emplace_back(new IterationStatement(i, frame, new EmptyStatement()), "iteration");
  cases.emplace_back(new WhileStatement(num(1), new EmptyStatement()), "while");
  cases.emplace_back(new DoWhileStatement(new EmptyStatement(), num(1)), "dowhile");
  cases.emplace_back(new BlockStatement(frame), "block");
  cases.emplace_back(new SwitchStatement(frame, num(1)), "switch");
  cases.emplace_back(new CaseStatement(frame, num(1)), "case");
  cases.emplace_back(new DefaultStatement(frame), "default");
  // A null else branch is accepted here; only the visit of the if itself is checked.
  cases.emplace_back(new IfStatement(num(1), new EmptyStatement(), nullptr), "if");
  cases.emplace_back(new BreakStatement(), "break");
  cases.emplace_back(new ContinueStatement(), "continue");
  cases.emplace_back(new ReturnStatement(), "return");
  NamingVisitor v;
  int32_t expected = 1;
  for (auto &c : cases) {
    // expected grows after each check, so a case listed out of step with the numbering fails on
    // the result as well as on the name.
    EXPECT_EQ(expected++, c.first->accept(v)) << c.second;
    EXPECT_EQ(c.second, v.last);
  }
}

// Counts the leaves it reaches and answers their number.
class CountingVisitor : public AbstractStatementVisitor {
public:
  // Running count of leaves reached, across every accept made with this visitor.
  int32_t leaves = 0;
  // The abstract visitor routes each leaf here and the answer is the count so far, so the value a
  // compound statement returns shows which child's result it passed up.
  int32_t visitStatement(Statement &) override { return ++leaves; }
};

// Exercises the default walk: what a block, an if, a do-while and a switch answer, and that every
// leaf is reached.
TEST(Statements, DefaultWalkAndItsResults) {
  frame_t frame = frame_t::createFrame();
  BlockStatement block(frame);
  EXPECT_EQ(frame, block.getFrame());
  CountingVisitor empty;
  // No child is visited, so nothing raises the count and the block answers 0.
  EXPECT_EQ(0, block.accept(empty)) << "an empty block answers 0";

  block.push(new ExprStatement(num(1)));
  block.push(new WhileStatement(num(1), new ReturnStatement()));
  block.push(new IfStatement(num(1), new BreakStatement(), nullptr));
  CountingVisitor v;
  // The expression (1), the return inside the while (2) and the break inside the if (3) are all
  // reached, but the block answers its last statement's result, and an if with no else answers 0
  // rather than its then-branch's count.
  EXPECT_EQ(0, block.accept(v)) << "the last statement, an if without else, answers 0";
  EXPECT_EQ(3, v.leaves);

  IfStatement withElse(num(1), new EmptyStatement(), new ContinueStatement());
  CountingVisitor w;
  // The then-branch counts 1 and the else-branch 2; the if answers 2.
  EXPECT_EQ(2, withElse.accept(w)) << "the else-branch's result";

  DoWhileStatement loop(new ExprStatement(num(2)), num(0));
  CountingVisitor u;
  // The do-while passes up its body's result; the condition adds no leaf.
  EXPECT_EQ(1, loop.accept(u));

  SwitchStatement sw(frame, num(1));
  sw.push(new EmptyStatement());
  sw.push(new EmptyStatement());
  CountingVisitor t;
  // The two empty statements count 1 and 2, and the switch answers the last, as a block does.
  EXPECT_EQ(2, sw.accept(t)) << "switch walks its block part";
}

// Records every expression handed to it, in order.
class RecordingVisitor : public ExpressionVisitor {
public:
  // Every expression in visiting order; an absent expression is recorded as "<empty>" so its place
  // in the order is still checked.
  std::vector<std::string> seen;
  void visitExpression(expression_t e) override {
    seen.push_back(e.empty() ? "<empty>" : e.toString());
  }
};

// The numbers in the body are written in the order the walk must reach them, so the expected list
// reads 1 to 21 except where walk order differs from written order.
TEST(Statements, ExpressionWalkOrder) {
  frame_t frame = frame_t::createFrame();
  symbol_t k = frame.addSymbol("k", type_t::INT);
  // Each call makes a new identifier expression for k.
  auto id = [&] { return expression_t::createIdentifier(P, k); };
  BlockStatement body(frame);
  body.push(new ExprStatement(bin(ASSIGN, id(), num(1))));
  // The nested block gets a child frame of the body's frame; the walk descends into it like any
  // other statement.
  auto *inner = new BlockStatement(frame_t::createFrame(frame));
  inner->push(new ExprStatement(num(2)));
  body.push(inner);
  body.push(new ForStatement(num(3), num(4), num(5), new ExprStatement(num(6))));
  body.push(new WhileStatement(num(7), new ExprStatement(num(8))));
  // Body 10 and condition 9: the walk visits the condition first, so 9 precedes 10 in the expected
  // list.
  body.push(new DoWhileStatement(new ExprStatement(num(10)), num(9)));
  body.push(new IfStatement(num(11), new ExprStatement(num(12)), new ExprStatement(num(13))));
  // The two-argument constructor gives an if without an else; only its condition and then-branch
  // are walked.
  body.push(new IfStatement(num(14), new ExprStatement(num(15))));
  body.push(new IterationStatement(k, frame, new ExprStatement(num(16))));
  // The switch's own value 17 is reached before the case value 18 and the statements held by the
  // case and the default.
  auto *sw = new SwitchStatement(frame, num(17));
  auto *cs = new CaseStatement(frame, num(18));
  cs->push(new ExprStatement(num(19)));
  sw->push(cs);
  auto *df = new DefaultStatement(frame);
  df->push(new ExprStatement(num(20)));
  sw->push(df);
  body.push(sw);
  // Break, continue and the empty statement carry no expression and add nothing to seen.
  body.push(new BreakStatement());
  body.push(new ContinueStatement());
  body.push(new EmptyStatement());
  body.push(new ReturnStatement(num(21)));
  // A return without a value still hands its absent expression to the visitor, giving the final
  // "<empty>".
  body.push(new ReturnStatement());

  RecordingVisitor v;
  // The block answers its last statement's result, which is 0 here.
  EXPECT_EQ(0, body.accept(v));
  const std::vector<std::string> expected = {
      "k = 1", "2", "3", "4", "5", "6", "7", "8", "9", "10", // do-while: the condition
                                                             // before the body
      "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "<empty>"};
  EXPECT_EQ(expected, v.seen);
}

// Counts its own destructions into a shared log.
class Tracked : public Statement {
public:
  // The log is held by reference and must outlive every Tracked pushed into it.
  Tracked(std::vector<int> &log, int id) : log(log), id(id) {}
  // Appending on destruction lets a test read the order in which owners deleted their statements.
  ~Tracked() override { log.push_back(id); }
  // Forwards to the empty-statement visit on a temporary, so Tracked can stand wherever a
  // statement is expected.
  int32_t accept(StatementVisitor &v) override {
    EmptyStatement e;
    return v.visitEmptyStatement(e);
  }

private:
  std::vector<int> &log;
  int id;
};

// The outer block deletes in reverse push order: 4 first, then the nested block, which deletes its
// own 3 and 2, and finally 1.
TEST(Statements, BlocksOwnTheirStatementsAndDeleteThemLastFirst) {
  std::vector<int> log;
  {
    BlockStatement outer(frame_t::createFrame());
    outer.push(new Tracked(log, 1));
    auto *nested = new BlockStatement(frame_t::createFrame());
    nested->push(new Tracked(log, 2));
    nested->push(new Tracked(log, 3));
    outer.push(nested);
    // The null entry leaves no trace in the log and must not disturb the deletion of its
    // neighbours.
    outer.push(nullptr); // skipped
    outer.push(new Tracked(log, 4));
  }
  EXPECT_EQ((std::vector<int>{4, 3, 2, 1}), log);
}

// Loops and ifs own their bodies and branches; locals are destroyed in reverse order of
// declaration, so the iteration's body goes first and the for's last, and the if deletes its
// then-branch (4) before its else-branch (5).
TEST(Statements, WrappersOwnTheirBodiesAndBranches) {
  std::vector<int> log;
  {
    // Declared first so that the frame outlives the iteration statement that refers to it.
    frame_t frame = frame_t::createFrame();
    ForStatement f(num(0), num(0), num(0), new Tracked(log, 1));
    WhileStatement w(num(0), new Tracked(log, 2));
    DoWhileStatement d(new Tracked(log, 3), num(0));
    IfStatement i(num(0), new Tracked(log, 4), new Tracked(log, 5));
    IterationStatement it(frame.addSymbol("i", type_t::INT), frame, new Tracked(log, 6));
  }
  EXPECT_EQ((std::vector<int>{6, 4, 5, 3, 2, 1}), log);
}

// pop hands the last statement back to the caller, who then owns it; the block keeps the rest in
// order.
TEST(Statements, PopReturnsTheLastPushedAndShortensTheBlock) {
  BlockStatement block(frame_t::createFrame());
  Statement *first = new EmptyStatement();
  Statement *second = new BreakStatement();
  block.push(first);
  block.push(second);
  EXPECT_EQ(second, block.back());
  // The unique_ptr takes ownership, so the popped statement is deleted here and not by the block.
  std::unique_ptr<Statement> taken(block.pop());
  EXPECT_EQ(second, taken.get());
  EXPECT_EQ(1u, block.size());
  EXPECT_EQ(first, block.back());
  // Iterating from begin to end yields only the statement still held.
  std::vector<Statement *> held(block.begin(), block.end());
  EXPECT_EQ(std::vector<Statement *>{first}, held);
}

// Changes gathers written symbols: a in the nested block, c by the for's init and increment, d by
// the compound assignment, b in the else-branch. Dependencies also gathers every symbol read,
// adding r from the return.
TEST(Statements, CollectingVisitorsOverAFunctionBody) {
  frame_t frame = frame_t::createFrame();
  symbol_t a = frame.addSymbol("a", type_t::INT);
  symbol_t b = frame.addSymbol("b", type_t::INT);
  symbol_t c = frame.addSymbol("c", type_t::INT);
  symbol_t d = frame.addSymbol("d", type_t::INT);
  symbol_t r = frame.addSymbol("r", type_t::INT);
  // Builds an identifier for the given symbol, so one lambda serves all five.
  auto id = [](const symbol_t &s) { return expression_t::createIdentifier(P, s); };

  BlockStatement body(frame);
  auto *nested = new BlockStatement(frame_t::createFrame(frame));
  nested->push(new ExprStatement(bin(ASSIGN, id(a), id(b))));
  body.push(nested);
  body.push(new ForStatement(bin(ASSIGN, id(c), num(0)), bin(LT, id(c), id(d)),
                             expression_t::createUnary(P, POSTINCREMENT, id(c), type_t::INT),
                             new EmptyStatement()));
  body.push(new DoWhileStatement(new ExprStatement(bin(ASSPLUS, id(d), num(1))), id(a)));
  body.push(new IfStatement(id(b), new ExprStatement(num(0)),
                            new ExprStatement(bin(ASSIGN, id(b), num(1)))));
  body.push(new ReturnStatement(id(r)));
  body.push(new ReturnStatement());

  // The visitors write into these sets, which are compared after both walks.
  std::set<symbol_t> changes, depends;
  CollectChangesVisitor changesVisitor(changes);
  CollectDependenciesVisitor dependsVisitor(depends);
  body.accept(changesVisitor);
  body.accept(dependsVisitor);
  EXPECT_EQ((std::set<symbol_t>{a, b, c, d}), changes);
  EXPECT_EQ((std::set<symbol_t>{a, b, c, d, r}), depends);
}

} // namespace
