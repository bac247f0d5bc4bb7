// Change and dependency analysis of expressions, including calls of user
// functions and writes to record fields.

#include "frontend/statement.h"

#include "frontend/expression_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZOLT;
using namespace ZOLT::Constants;
using namespace ZOLT::testing;

using Set = std::set<symbol_t>;

// Fixture with a global frame holding array a, ints i, x and y, record s, and v whose user data is
// not a function record; the record's fields f and g live in a separate frame.
class Changes : public ::testing::Test {
protected:
  declarations_t globals;
  // The record's own field frame; its symbols f and g are distinct from the global s, and field
  // writes are reported through them.
  frame_t fields = frame_t::createFrame();
  type_t record;
  // notFunction is registered in the frame under the name "v".
  symbol_t a, i, x, y, s, f, g, notFunction;

  Changes() {
    globals.frame = frame_t::createFrame();
    a = globals.frame.addSymbol("a", type_t::createArray(type_t::INT, type_t::INT));
    i = globals.frame.addSymbol("i", type_t::INT);
    x = globals.frame.addSymbol("x", type_t::INT);
    y = globals.frame.addSymbol("y", type_t::INT);
    f = fields.addSymbol("f", type_t::INT);
    g = fields.addSymbol("g", type_t::INT);
    record = type_t::createRecord(fields);
    s = globals.frame.addSymbol("s", record);
    // Static, so its address stays valid for as long as the frame that points at it; it is an int,
    // not a function_t.
    static int someRecord = 0; // user data that is not a function record
    notFunction = globals.frame.addSymbol("v", type_t::INT, &someRecord);
  }

  // k is the field's index in the record frame: 0 selects f and 1 selects g, in the order the
  // constructor added them.
  expression_t field(const symbol_t &rec, int32_t k) {
    return expression_t::createDot(P, id(rec), k, type_t::INT);
  }
  // The callee is inserted at the front, so operand 0 is the callee and argument n is operand n.
  expression_t call(const symbol_t &callee, std::vector<expression_t> args) {
    args.insert(args.begin(), id(callee));
    return expression_t::createNary(P, FUNCALL, args, type_t::INT);
  }
  // A function with one parameter of type `parameter`.
  function_t *function(const char *name, type_t parameter) {
    // Each function gets a fresh frame with one parameter p; its type decides whether the argument
    // at position 1 counts as written.
    frame_t parameters = frame_t::createFrame();
    parameters.addSymbol("p", parameter);
    // Starts null, so if addFunction does not set it the caller's ASSERT_TRUE catches the missing
    // record.
    function_t *out = nullptr;
    globals.addFunction(type_t::createFunction(parameters, type_t::VOID), name, out);
    return out;
  }
  // Collects into a fresh set, so the result holds only this expression's possible writes.
  static Set writes(const expression_t &e) {
    Set out;
    e.collectPossibleWrites(out);
    return out;
  }
  static Set reads(const expression_t &e) {
    Set out;
    e.collectPossibleReads(out);
    return out;
  }
};

// In a[i] = 0 the whole array a counts as changed, while the index i is only read.
TEST_F(Changes, AssignmentToAnArrayElement) {
  expression_t e = bin(ASSIGN, bin(ARRAY, id(a), id(i)), num(0));
  EXPECT_TRUE(e.changesAnyOf({a}));
  EXPECT_FALSE(e.changesAnyOf({i}));
  EXPECT_TRUE(e.refersToAnyOf({i}));
  EXPECT_TRUE(e.refersToAnyOf({a}));
  EXPECT_FALSE(e.refersToAnyOf({x}));
  EXPECT_EQ(Set{a}, writes(e));
  EXPECT_EQ((Set{a, i}), reads(e));
}

// Each row is checked against every symbol of the seven, so one row also asserts which symbols
// stay unchanged.
TEST_F(Changes, TargetsTable) {
  struct Case {
    const char *what;
    expression_t e;
    Set changed; // symbols of {a, i, x, y, s, f} the expression changes
    // Differs from changed in some rows: a field write yields the field symbol and not s, and the
    // inline if only x, while changesAnyOf reports s with f and both branches.
    Set written; // collectPossibleWrites
  } cases[] = {
      {"x = 1", bin(ASSIGN, id(x), num(1)), {x}, {x}},
      {"x += y", bin(ASSPLUS, id(x), id(y)), {x}, {x}},
      {"x >>= 1", bin(ASSRSHIFT, id(x), num(1)), {x}, {x}},
      {"x++", un(POSTINCREMENT, id(x)), {x}, {x}},
      {"--x", un(PREDECREMENT, id(x)), {x}, {x}},
      {"x == y", bin(EQ, id(x), id(y)), {}, {}},
      {"y + (x = 1)", bin(PLUS, id(y), bin(ASSIGN, id(x), num(1))), {x}, {x}},
      {"(x = y) = 1", bin(ASSIGN, bin(ASSIGN, id(x), id(y)), num(1)), {x}, {x}},
      {"++(++x)", un(PREINCREMENT, un(PREINCREMENT, id(x))), {x}, {x}},
      {"(x++)++", un(POSTINCREMENT, un(POSTINCREMENT, id(x))), {x}, {x}},
      {"c ? x : y = 1",
       bin(ASSIGN, expression_t::createTernary(P, INLINEIF, id(i), id(x), id(y), type_t()), num(1)),
       {x, y},
       {x}},
      {"(x, y) = 1", bin(ASSIGN, bin(COMMA, id(x), id(y)), num(1)), {y}, {y}},
      {"s.f = 1", bin(ASSIGN, field(s, 0), num(1)), {s, f}, {f}},
      {"s.g++", un(POSTINCREMENT, field(s, 1)), {s, g}, {g}},
      {"a[i]++", un(POSTINCREMENT, bin(ARRAY, id(a), id(i))), {a}, {a}},
      {"a[i = 1] = 0",
       bin(ASSIGN, bin(ARRAY, id(a), bin(ASSIGN, id(i), num(1))), num(0)),
       {a, i},
       {a, i}},
      {"-x = 1 (no target)", bin(ASSIGN, un(UNARY_MINUS, id(x)), num(1)), {}, {}},
  };
  for (const Case &c : cases) {
    // One symbol per call, so a mismatch names the row and the symbol involved.
    for (const symbol_t &sym : {a, i, x, y, s, f, g})
      EXPECT_EQ(c.changed.count(sym) > 0, c.e.changesAnyOf({sym}))
          << c.what << " / " << sym.getName();
    // The full set is compared, so an extra symbol fails as well as a missing one.
    EXPECT_EQ(c.written, writes(c.e)) << c.what;
  }
}

// A default-constructed expression has no node; every query on it answers empty or false.
TEST_F(Changes, EmptyExpressionsChangeAndReadNothing) {
  expression_t none;
  EXPECT_FALSE(none.changesAnyOf({x}));
  EXPECT_FALSE(none.refersToAnyOf({x}));
  EXPECT_TRUE(writes(none).empty());
  EXPECT_TRUE(reads(none).empty());
}

TEST_F(Changes, ReferenceParametersThatAreNotConst) {
  // Only the REFERENCE flag is set, without CONSTANT, so an argument in this position counts as
  // written.
  function_t *byRef = function("byRef", type_t::INT.setPrefix(true, prefix::REFERENCE));
  function_t *byConstRef =
      function("byConstRef", type_t::INT.setPrefix(true, prefix::REFERENCE | prefix::CONSTANT));
  function_t *byValue = function("byValue", type_t::INT);
  ASSERT_TRUE(byRef && byConstRef && byValue);

  // x sits at the parameter's position, so the call changes and writes x.
  expression_t e = call(byRef->symbol, {id(x)});
  EXPECT_TRUE(e.changesAnyOf({x}));
  EXPECT_EQ(Set{x}, writes(e));
  // For an array element argument the array a is changed, while its index i is not.
  EXPECT_TRUE(call(byRef->symbol, {bin(ARRAY, id(a), id(i))}).changesAnyOf({a}));
  EXPECT_FALSE(call(byRef->symbol, {bin(ARRAY, id(a), id(i))}).changesAnyOf({i}));

  // A constant reference and a value parameter both leave the argument read but neither changed
  // nor written.
  for (function_t *fn : {byConstRef, byValue}) {
    expression_t c = call(fn->symbol, {id(x)});
    EXPECT_FALSE(c.changesAnyOf({x})) << fn->symbol.getName();
    EXPECT_TRUE(writes(c).empty()) << fn->symbol.getName();
    EXPECT_TRUE(c.refersToAnyOf({x}));
  }
  // More arguments than parameters, and fewer: only common positions count.
  EXPECT_FALSE(call(byRef->symbol, {id(y), id(x)}).changesAnyOf({x}));
  // With no arguments there is no position to match the parameter, so nothing is written.
  EXPECT_TRUE(writes(call(byRef->symbol, {})).empty());
  // An argument that designates nothing adds nothing.
  EXPECT_TRUE(writes(call(byRef->symbol, {num(3)})).empty());
}

// Function h has no body; its change and dependency sets are filled in by hand, and a call brings
// them into the caller's results.
TEST_F(Changes, CallsBringTheFunctionsSets) {
  function_t *fn = function("h", type_t::INT);
  fn->changes = {y};
  fn->depends = {i};
  expression_t e = call(fn->symbol, {num(1)});
  EXPECT_TRUE(e.changesAnyOf({y}));
  // Changes and depends stay separate: i only appears as read, and y only appears as written.
  EXPECT_FALSE(e.changesAnyOf({i}));
  EXPECT_TRUE(e.refersToAnyOf({i}));
  EXPECT_FALSE(e.refersToAnyOf({y}));
  EXPECT_EQ(Set{y}, writes(e));
  // The callee's own symbol is read as an identifier too.
  EXPECT_EQ((Set{i, fn->symbol}), reads(e));
}

// Without a function record, only the arguments read by the call are seen.
TEST_F(Changes, CalleeWithoutFunctionRecordBringsNothing) {
  // A callee whose user data is some other record, and one without symbol.
  expression_t e = call(notFunction, {id(x)});
  EXPECT_FALSE(e.changesAnyOf({x}));
  EXPECT_TRUE(writes(e).empty());
  // Both the callee v and the argument x are read, but a call through v writes nothing.
  EXPECT_EQ((Set{notFunction, x}), reads(e));
  expression_t anonymous = expression_t::createNary(
      P, FUNCALL, {expression_t::createIdentifier(P, symbol_t()), id(x)}, type_t());
  EXPECT_FALSE(anonymous.changesAnyOf({x}));
  // A callee with an empty symbol contributes no read of its own; only the argument x remains.
  EXPECT_EQ(Set{x}, reads(anonymous));
}

// A function that writes a field of a global record: void w() { s.f = 1; }.
// Its change set holds the field's symbol (shared by every variable of the
// record type), not the record variable, so a call of w does not count as
// changing s, while the same assignment written in place does.
TEST_F(Changes, FunctionWritingAFieldOfAGlobalRecord) {
  function_t *w = nullptr;
  globals.addFunction(type_t::createFunction(frame_t::createFrame(), type_t::VOID), "w", w);
  // The body's frame is created from globals.frame, which is where s is declared.
  w->body = new BlockStatement(frame_t::createFrame(globals.frame));
  expression_t write = bin(ASSIGN, field(s, 0), num(1));
  w->body->push(new ExprStatement(write));
  // The two visitors fill w->changes and w->depends, as the checks below show.
  CollectChangesVisitor changes(w->changes);
  CollectDependenciesVisitor depends(w->depends);
  w->body->accept(changes);
  w->body->accept(depends);

  EXPECT_EQ(Set{f}, w->changes);
  // The depends set holds the record variable s, the operand of the field selection.
  EXPECT_EQ(Set{s}, w->depends);

  expression_t callW = call(w->symbol, {});
  EXPECT_TRUE(write.changesAnyOf({s})) << "in place, the record operand is a target";
  EXPECT_FALSE(callW.changesAnyOf({s})) << "through the call only the field symbol is known";
  EXPECT_TRUE(callW.changesAnyOf({f}));
  EXPECT_TRUE(callW.refersToAnyOf({s}));
  // The written set matches the one for s.f = 1 in place: only f.
  EXPECT_EQ(Set{f}, writes(callW));
}

} // namespace
