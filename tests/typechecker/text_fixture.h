#ifndef ZARVIK_TESTS_TYPECHECKER_TEXT_FIXTURE_H
#define ZARVIK_TESTS_TYPECHECKER_TEXT_FIXTURE_H

// A system read from model text, with lone expressions and queries parsed
// and checked over it, and the means to compare what came out.

#include "frontend/errorhandler.h"
#include "frontend/expressionbuilder.h"
#include "frontend/parser.h"
#include "frontend/systembuilder.h"
#include "typechecker/entrypoints.h"
#include "typechecker/typechecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {

/// The global declarations every text test sees.
constexpr const char *kDeclarations = R"(
clock x, y, z;
int i, j;
bool b;
int[0,10] k, k2;
int[0,5] m;
const int N = 3;
int a[5];
int a3[3], b3[3], a4[4], aN[N];
clock cx[3];
chan ch, ch2;
urgent chan u;
broadcast chan bc;
typedef struct { int f; bool g; } R;
R r1, r2;
struct { int f; bool g; } q;
scalar[3] s;
typedef scalar[3] S;
S s1, s2;
int inc(int p) { return p + 1; }
bool positive(int &r) { return r > 0; }
void range5(int[0,5] p) { }
void ref5(int[0,5] &p) { }
void cref3(const int[0,3] &p) { }
void arr4(int p[4]) { }
void plainChan(chan &c) { }
void urgentChan(urgent chan &c) { }
void takeR(R p) { }
void takeS(S p) { }
void two(int p, int p2) { }
void flag(bool p) { }
void intRef(int &p) { }
)";

/// The query builder of the verification driver, as far as checking goes:
/// every query becomes its quantified node at the builder's position and is
/// checked by one checker over the system.
class CheckingQueryBuilder : public ExpressionBuilder {
public:
  CheckingQueryBuilder(TimedAutomataSystem &system, ErrorHandler *errors)
      : ExpressionBuilder(system), checker(&system, errors) {}

  bool isPropertyContext() override { return true; }

  void property(int32_t kind, int32_t) override {
    expression_t query;
    if (kind == Constants::LEADSTO) {
      ASSERT_GE(fragments.size(), 2u);
      query =
          expression_t::createBinary(position, kind, fragments[1], fragments[0], type_t::UNKNOWN);
      fragments.pop(2);
    } else {
      ASSERT_GE(fragments.size(), 1u);
      query = expression_t::createUnary(position, kind, fragments[0], type_t::UNKNOWN);
      fragments.pop(1);
    }
    checker.checkProperty(query);
    queries.push_back(query);
  }

  TypeChecker checker;
  std::vector<expression_t> queries;
};

/// The name of a predefined type, or "~" and the name of its base for any
/// other type; "null" for the empty type.
inline std::string typeName(const type_t &t) {
  static const struct {
    const type_t *type;
    const char *name;
  } names[] = {
      {&type_t::UNKNOWN, "UNKNOWN"},
      {&type_t::VOID, "VOID"},
      {&type_t::CLOCK, "CLOCK"},
      {&type_t::INT, "INT"},
      {&type_t::BOOL, "BOOL"},
      {&type_t::CHANNEL, "CHANNEL"},
      {&type_t::ARRAY, "ARRAY"},
      {&type_t::RECORD, "RECORD"},
      {&type_t::FUNCTION, "FUNCTION"},
      {&type_t::INVARIANT, "INVARIANT"},
      {&type_t::INVARIANT_WR, "INVARIANT_WR"},
      {&type_t::GUARD, "GUARD"},
      {&type_t::DIFF, "DIFF"},
      {&type_t::CONSTRAINT, "CONSTRAINT"},
      {&type_t::COST, "COST"},
      {&type_t::RATE, "RATE"},
      {&type_t::SCALAR, "SCALAR"},
  };
  if (t.empty())
    return "null";
  for (const auto &n : names) {
    if (t == *n.type)
      return n.name;
  }
  for (const auto &n : names) {
    if (t.getBase() == *n.type)
      return std::string("~") + n.name;
  }
  return "~other";
}

/// The node reached from `e` by a dotted list of operand indices ("" is `e`
/// itself, "1.0" is operand 0 of operand 1).
inline expression_t nodeAt(expression_t e, const std::string &path) {
  std::istringstream in(path);
  std::string step;
  while (std::getline(in, step, '.')) {
    if (step.empty())
      continue;
    const uint32_t k = uint32_t(std::stoul(step));
    if (e.empty() || k >= e.getSize())
      return expression_t();
    e = e[k];
  }
  return e;
}

/// An expected diagnostic: the message and the node (by operand path) whose
/// position it carries.
struct Expected {
  std::string message;
  std::string at;
};

class TextModel : public ::testing::Test {
protected:
  TextModel() {
    ErrorHandler declarationErrors;
    {
      SystemBuilder builder(system);
      builder.setErrorHandler(&declarationErrors);
      parseModelText(kDeclarations, &builder, &declarationErrors, true, part::DECLARATIONS);
    }
    for (const diagnostic_t &d : declarationErrors.getErrors()) {
      ADD_FAILURE() << "declarations: " << d.message << " at line " << d.position.first_line;
    }
  }

  /// Parses and checks a lone expression with a fresh handler.
  expression_t expr(const std::string &text) {
    errors.clear();
    return parseCheckedExpression(text.c_str(), &errors, &system, true);
  }

  /// Parses a query list and checks every query with one checker.
  std::vector<expression_t> queries(const std::string &text) {
    errors.clear();
    CheckingQueryBuilder builder(system, &errors);
    parsePropertyText(text.c_str(), &builder, &errors);
    return builder.queries;
  }

  symbol_t symbol(const std::string &name) {
    symbol_t s;
    EXPECT_TRUE(system.getGlobals().frame.resolve(name, s)) << name;
    return s;
  }

  /// Compares the errors (messages, positions, empty paths) with `expected`
  /// whose positions are those of the named nodes of `e`.
  void expectErrors(const expression_t &e, const std::vector<Expected> &expected,
                    const std::string &context) {
    const std::vector<diagnostic_t> &got = errors.getErrors();
    std::ostringstream list;
    for (const diagnostic_t &d : got)
      list << "[" << d.message << "] ";
    ASSERT_EQ(got.size(), expected.size()) << context << ": " << list.str();
    for (size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].message, expected[n].message) << context;
      expression_t node = nodeAt(e, expected[n].at);
      ASSERT_FALSE(node.empty()) << context << ": no node " << expected[n].at;
      EXPECT_EQ(got[n].position, node.getPosition()) << context << ": " << got[n].message;
      EXPECT_EQ(got[n].path, "") << context;
    }
  }

  TimedAutomataSystem system;
  ErrorHandler errors;
};

/// One row of an expression table: a lone expression, the type of the whole
/// expression after checking (see typeName) and the errors it must report.
struct Row {
  const char *text;
  const char *type;
  std::vector<Expected> errors;
};

/// A TextModel that checks tables of lone expressions.
class ExpressionTable : public TextModel {
protected:
  /// Parses and checks each row's text on its own: it must parse, come out
  /// with the row's type and report exactly the row's errors (see
  /// expectErrors).
  void run(const std::vector<Row> &rows) {
    for (const Row &row : rows) {
      expression_t e = expr(row.text);
      ASSERT_FALSE(e.empty()) << row.text;
      EXPECT_EQ(typeName(e.getType()), row.type) << row.text;
      expectErrors(e, row.errors, row.text);
    }
  }
};

} // namespace testing
} // namespace ZOLT

#endif
