// Declarations: cells, table entries, cell names and initial values.

#include "compiler_fixture.h"

#include "base/exceptions.h"
#include "frontend/constants.h"

#include <sstream>

namespace compiler {
namespace testing {
namespace {

using Declarations = CompilerFixture;

/// What one cell is: its kind, table entry and initial value.
std::string describeCell(model::Variable *v) {
  // The casts are tried in order, and the first kind that matches decides the text, for example
  // "int x [3,7] = 3".
  std::ostringstream out;
  // A regular variable holds its index in the integer table, where its name, range and initial
  // value are kept.
  if (auto *r = dynamic_cast<model::RegularVariable *>(v)) {
    const model::VariableEntry &e = model::integerTable.entry(r->getVariable());
    out << "int " << e.name << " [" << e.min << "," << e.max << "] = " << e.initial;
  } else if (auto *m = dynamic_cast<model::MetaVariable *>(v)) {
    const model::VariableEntry &e = model::metaTable.entry(m->getVariable());
    out << "meta " << e.name << " [" << e.min << "," << e.max << "] = " << e.initial;
  } else if (auto *c = dynamic_cast<model::ClockVariable *>(v)) {
    // A clock is shown with its clock-table name and index, and index 0 is the reference clock.
    out << "clock " << model::ClockInfo::entry(c->getClock()).name << " #" << c->getClock();
  } else if (auto *k = dynamic_cast<model::ConstantVariable *>(v)) {
    out << "const " << k->getValue();
  } else if (auto *s = dynamic_cast<model::StaticVariable *>(v)) {
    out << "static " << s->getName() << " [" << s->getLower() << "," << s->getUpper() << "]";
  } else {
    // A cell of any other kind prints "other", so a row that expects one of the listed kinds fails
    // visibly.
    out << "other";
  }
  return out.str();
}

struct CellCase {
  std::string globals;
  std::string name;               // the declared name whose cells are listed
  std::vector<std::string> cells; // in cell order
};

// Each row compiles a fresh system on cleared tables, so table indices start again for every row.
TEST_F(Declarations, CellsTableEntriesNamesAndInitialValues) {
  // With no initialiser, the value is 0 when the range holds it and the lower bound otherwise
  // ([3,7] gives 3, [-5,-1] gives -5). Out-of-range values are clamped: 9 becomes 5 and -2 becomes
  // 0. Arrays flatten row by row and clocks start at #1.
  const std::vector<CellCase> table = {
      {"int[3,7] x;", "x", {"int x [3,7] = 3"}},
      {"int[-5,-1] x;", "x", {"int x [-5,-1] = -5"}},
      {"int[-5,5] x;", "x", {"int x [-5,5] = 0"}},
      {"int[0,5] x = 4;", "x", {"int x [0,5] = 4"}},
      // Values the type checker cannot evaluate are clamped silently.
      {"int nine() { return 9; }\nint[0,5] x = nine();", "x", {"int x [0,5] = 5"}},
      {"int less() { return -2; }\nint[0,5] x = less();", "x", {"int x [0,5] = 0"}},
      {"bool b = 7;", "b", {"int b [0,1] = 1"}},
      {"bool b;", "b", {"int b [0,1] = 0"}},
      {"const int N = 4;", "N", {"const 4"}},
      {"const bool T = 3;", "T", {"const 1"}},
      {"meta int[0,3] m = 2;", "m", {"meta m [0,3] = 2"}},
      {"meta bool mb = 1;", "mb", {"meta mb [0,1] = 1"}},
      {"int[0,9] a[4];",
       "a",
       {"int a[0] [0,9] = 0", "int a[1] [0,9] = 0", "int a[2] [0,9] = 0", "int a[3] [0,9] = 0"}},
      {"int[0,9] a[4] = {1, 2, 3, 4};",
       "a",
       {"int a[0] [0,9] = 1", "int a[1] [0,9] = 2", "int a[2] [0,9] = 3", "int a[3] [0,9] = 4"}},
      {"int[1,9] a[2][3] = {{1, 2, 3}, {4, 5, 6}};",
       "a",
       {"int a[0][0] [1,9] = 1", "int a[0][1] [1,9] = 2", "int a[0][2] [1,9] = 3",
        "int a[1][0] [1,9] = 4", "int a[1][1] [1,9] = 5", "int a[1][2] [1,9] = 6"}},
      {"typedef struct { int[0,3] x; bool b; } R;\nR r = {2, 5};",
       "r",
       {"int r.x [0,3] = 2", "int r.b [0,1] = 1"}},
      {"typedef struct { int[0,3] x; bool b; } R;\nR s[2];",
       "s",
       {"int s[0].x [0,3] = 0", "int s[0].b [0,1] = 0", "int s[1].x [0,3] = 0",
        "int s[1].b [0,1] = 0"}},
      {"const int c[3] = {4, 1, 9};", "c", {"const 4", "const 1", "const 9"}},
      {"clock x;", "x", {"clock x #1"}},
      {"clock z[2];", "z", {"clock z[0] #1", "clock z[1] #2"}},
      {"scalar[3] s;", "s", {"int s [0,2] = 0"}},
  };
  for (const CellCase &row : table) {
    SCOPED_TRACE(row.globals);
    // The fixture clears the tables only around the whole test, so each row has to clear them
    // itself.
    clearTables();
    ZOLT::TimedAutomataSystem fresh;
    ZOLT::ErrorHandler handler;
    const std::string xml =
        document(row.globals, templ("P", "", "", location(0, "A")), "", "system P;");
    ASSERT_EQ(ZOLT::loadXmlModelFromMemory(xml.c_str(), &handler, &fresh, true), 0);
    ASSERT_TRUE(handler.getErrors().empty())
        << ZOLT::testing::describe(handler.getErrors()).front();
    base::Handle<Compiler> c(new Compiler(&fresh));
    c->compileDeclarations();
    Symbol *s = nullptr;
    // Only the root's direct children are searched, and the last one with that name wins.
    for (Symbol *child = c->getRoot()->getFirstChild(); child; child = child->getNext()) {
      if (child->name == row.name)
        s = child;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, static_cast<int32_t>(row.cells.size()));
    std::vector<std::string> cellTexts;
    for (int32_t k = 0; k < s->size; ++k)
      cellTexts.push_back(describeCell((*c->getVariables())[s->getOffset() + k]));
    EXPECT_EQ(cellTexts, row.cells);
  }
}

TEST_F(Declarations, ReferenceClockChannelsAndCompileTimeCodeLeaveNoTrace) {
  declare("clock x;\nurgent broadcast chan c;\nchan d;\nconst int N = 2 + 3;\nint[0,N] v;");
  ASSERT_GE(model::ClockInfo::size(), 2);
  EXPECT_EQ(model::ClockInfo::entry(0).name, "t(0)");
  EXPECT_EQ(model::ClockInfo::entry(1).name, "x");
  // The reference clock is also a root symbol and has its own clock cell at index 0.
  EXPECT_EQ(describeCell(cell(global("t(0)")->getOffset())), "clock t(0) #0");
  ASSERT_EQ(model::ChannelInfo::size(), 2);
  // Channel ids start at 1 in declaration order, so `c` is 1 and `d` is 2.
  const model::ChannelEntry &c = model::ChannelInfo::byId(1);
  EXPECT_EQ(c.name, "c");
  EXPECT_EQ(c.urgent, 1);
  EXPECT_EQ(c.broadcast, 1);
  EXPECT_EQ(c.priority, 0);
  EXPECT_EQ(model::ChannelInfo::byId(2).urgent, 0);
  EXPECT_EQ(model::ChannelInfo::urgentChannelCount(), 1);
  // A channel's cell is a constant that holds its id.
  EXPECT_EQ(constantCell(global("c")->getOffset()), 1);
  EXPECT_EQ(constantCell(global("d")->getOffset()), 2);
  // `N = 2 + 3` was evaluated during compilation, which gives `v` the range [0,5].
  EXPECT_EQ(describeCell(cell(global("v")->getOffset())), "int v [0,5] = 0");
  // Ranges, sizes and initialisers ran as byte code and were removed again:
  // no function was declared, so no code stays.
  EXPECT_EQ(program().size(), 0);
}

TEST_F(Declarations, LongArrayNamesStayWholeAndDistinct) {
  const std::string name(300, 'q');
  // The 300-character name gets an index suffix for each element, and neither entry is cut short.
  declare("int[0,1] " + name + "[2];");
  ASSERT_EQ(model::integerTable.size(), 2);
  EXPECT_EQ(model::integerTable.entry(0).name, name + "[0]");
  EXPECT_EQ(model::integerTable.entry(1).name, name + "[1]");
}

TEST_F(Declarations, AListInitialiserOfThreeThousandCells) {
  std::string list;
  for (int i = 0; i < 3000; ++i)
    list += (i ? ", " : "") + std::to_string(i % 7);
  declare("int[0,9] big[3000] = {" + list + "};\nconst int k[3000] = {" + list + "};");
  // Only `big` has table entries; the constant array `k` gets constant cells.
  ASSERT_EQ(model::integerTable.size(), 3000);
  // The samples are 0, 499, …, 2994; the last cell, 2999, is checked separately.
  for (int i = 0; i < 3000; i += 499)
    EXPECT_EQ(model::integerTable.entry(i).initial, i % 7) << i;
  EXPECT_EQ(model::integerTable.entry(2999).initial, 2999 % 7);
  Symbol *k = global("k");
  ASSERT_EQ(k->size, 3000);
  EXPECT_EQ(constantCell(k->getOffset() + 2998), 2998 % 7);
  // 2997 % 7 is 1 and `big[1]` is 1, so the sum is 2.
  EXPECT_EQ(evaluate("k[2997] + big[1]"), 2997 % 7 + 1);
}

TEST_F(Declarations, ADuplicateCellNameEndsTheCompilation) {
  // Two variables of one table with the same name: a process member P.x
  // and a global named "P.x" cannot arise from a model, so force it.
  declare("int x;");
  Symbol *x = global("x");
  try {
    // Declaring `x` again with an empty prefix adds a second entry named "x" to the integer table,
    // and the compiler rejects it.
    compiler->declare("", x);
    FAIL() << "no error";
  } catch (const RuntimeError &e) {
    EXPECT_STREQ(e.what(), "Duplicate variables added to VariableInfo.");
  }
}

TEST_F(Declarations, AnArrayIndexedFromOneStartsAtItsFirstCell) {
  declare("int[0,1] before;");
  // Models index arrays from 0; the layout does not depend on it.
  const ZOLT::type_t size = ZOLT::type_t::createInteger(ZOLT::expression_t::createConstant({}, 1),
                                                        ZOLT::expression_t::createConstant({}, 3));
  const ZOLT::type_t element = ZOLT::type_t::createInteger(
      ZOLT::expression_t::createConstant({}, 0), ZOLT::expression_t::createConstant({}, 5));
  Symbol *a =
      compiler->getRoot()->addSymbol("a", ZOLT::type_t::createArray(size, element), nullptr);
  ASSERT_NE(a, nullptr);
  // The initialiser is prepared before declaring, and the symbol is added at the root after
  // `before`.
  compiler->prepareInitialiser(a);
  compiler->declare("", a);
  // The bounds come from the index range, and the size is 3 - 1 + 1 = 3.
  EXPECT_EQ(a->lower, 1);
  EXPECT_EQ(a->upper, 3);
  EXPECT_EQ(a->size, 3);
  // One entry for `before` and three for `a`; the names use the index values 1..3, so entry 1 is
  // "a[1]".
  ASSERT_EQ(model::integerTable.size(), 4);
  EXPECT_EQ(model::integerTable.entry(1).name, "a[1]");
  EXPECT_EQ(model::integerTable.entry(3).name, "a[3]");
  EXPECT_EQ(a->getOffset(), global("before")->getOffset() + 1);
}

TEST_F(Declarations, ProcessesGetNoCellsAtTheGlobalLevel) {
  declare("int[0,3] g;", "int[0,3] local;");
  Symbol *p = global("P");
  ASSERT_NE(p, nullptr);
  // A template is a root symbol with no cells, and its local `local` gets no table entry at this
  // step.
  EXPECT_EQ(p->size, 0);
  EXPECT_EQ(model::integerTable.size(), 1);
  EXPECT_EQ(model::integerTable.find("P.local"), -1);
}

TEST_F(Declarations, CompileTimeRunsHaveNoState) {
  declare("int[0,9] v = 3;");
  // The checker lets no state read reach a constant; one that does is an
  // internal error, never a read through null.
  EXPECT_THROW(compiler->evaluateConstant(parse("v + 1")), Bug);
  const int32_t size = program().size();
  // Compile-time evaluation gives 2 * 3 + 1 = 7 and leaves no code behind.
  EXPECT_EQ(compiler->evaluateConstant(parse("2 * 3 + 1")), 7);
  EXPECT_EQ(program().size(), size);
}

TEST_F(Declarations, ACompileTimeErrorReachesTheCaller) {
  load(document("int zero() { return 0; }\nint[0,5] x = 10 / zero();",
                templ("P", "", "", location(0, "A")), "", "system P;"));
  base::Handle<Compiler> c(new Compiler(&system));
  try {
    c->compileDeclarations();
    FAIL() << "no error";
  } catch (const CannotEvaluateExpression &e) {
    // `rfind` at position 0 checks a prefix, because the message goes on with a line number.
    EXPECT_EQ(std::string(e.what()).rfind("Division by zero at line", 0), 0u) << e.what();
  }
}

} // namespace
} // namespace testing
} // namespace compiler
