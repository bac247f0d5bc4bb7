#ifndef ZARVIK_TESTS_TYPECHECKER_HANDMADE_FIXTURE_H
#define ZARVIK_TESTS_TYPECHECKER_HANDMADE_FIXTURE_H

// A system declared by hand, and expressions built directly over it, for
// the cases the model language cannot write (cost variables and their
// rates, arrays indexed by a scalar set) and for classification tests that
// need no parser.

#include "frontend/constants.h"
#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/system.h"
#include "typechecker/typechecker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZOLT {
namespace testing {

using namespace Constants;

class HandmadeSystem : public ::testing::Test {
protected:
  HandmadeSystem() {
    frame_t globals = system.getGlobals().frame;
    declare("x", type_t::CLOCK);
    declare("y", type_t::CLOCK);
    declare("i", intRange(-32767, 32767));
    declare("j", intRange(-32767, 32767));
    declare("b", type_t::BOOL);
    declare("k", intRange(0, 10));
    declare("N", type_t::INT.setPrefix(true, prefix::CONSTANT), num(3));
    declare("a", type_t::createArray(arraySize(5), intRange(-32767, 32767)));
    declare("cx", type_t::createArray(arraySize(3), type_t::CLOCK));
    declare("ch", type_t::CHANNEL);
    scalars = type_t::createScalarSet(num(0), num(2));
    declare("s", scalars);
    declare("sa", type_t::createArray(scalars, intRange(-32767, 32767)));
    // A cost variable cannot be declared in the model language: it is a
    // symbol of type COST without a variable record.
    cost = globals.addSymbol("c", type_t::COST);
  }

  /// A position unique to each node made here, so tests can tell nodes apart.
  position_t nextPosition() {
    ++counter;
    return position_t{1, counter, 1, counter + 1};
  }

  static type_t intRange(int32_t lower, int32_t upper) {
    return type_t::createInteger(expression_t::createConstant(position_t{}, lower),
                                 expression_t::createConstant(position_t{}, upper));
  }
  /// The size type of an array of `n` elements: int[0, n - 1].
  type_t arraySize(int32_t n) {
    return type_t::createInteger(num(0), binary(MINUS, num(n), num(1)));
  }

  variable_t &declare(const std::string &name, type_t type, expression_t init = expression_t()) {
    return system.addVariable(system.getGlobals(), type, name, init);
  }

  expression_t num(int32_t value) { return expression_t::createConstant(nextPosition(), value); }
  expression_t id(const std::string &name) {
    symbol_t symbol;
    const bool found = system.getGlobals().frame.resolve(name, symbol);
    EXPECT_TRUE(found) << name;
    return expression_t::createIdentifier(nextPosition(), symbol);
  }
  expression_t unary(int32_t kind, expression_t e) {
    return expression_t::createUnary(nextPosition(), kind, e, type_t::UNKNOWN);
  }
  expression_t binary(int32_t kind, expression_t l, expression_t r) {
    return expression_t::createBinary(nextPosition(), kind, l, r, type_t::UNKNOWN);
  }
  expression_t rate(const std::string &name) { return unary(RATE, id(name)); }

  /// Checks `e` as a lone expression with a fresh checker.
  void check(expression_t e) {
    TypeChecker checker(&system, &errors);
    checker.checkStandaloneExpression(e);
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const diagnostic_t &d : errors.getErrors())
      out.push_back(d.message);
    return out;
  }

  TimedAutomataSystem system;
  ErrorHandler errors;
  type_t scalars;
  symbol_t cost;
  int32_t counter = 0;
};

} // namespace testing
} // namespace ZOLT

#endif
