#ifndef ZARVIK_TESTS_FRONTEND_EXPRESSION_SUPPORT_H
#define ZARVIK_TESTS_FRONTEND_EXPRESSION_SUPPORT_H

// Building expressions by hand in the value, interpreter, printing,
// statement, change and system tests: every node at one position, the
// operators typed int.

#include "frontend/expression.h"

#include <cstdint>
#include <utility>

namespace ZOLT {
namespace testing {

/// The position of every node these helpers make.
inline const position_t P{1, 1, 1, 2};

inline expression_t num(int32_t value) { return expression_t::createConstant(P, value); }

inline expression_t id(const symbol_t &symbol) { return expression_t::createIdentifier(P, symbol); }

/// A binary operator of type int.
inline expression_t bin(int32_t kind, expression_t left, expression_t right) {
  return expression_t::createBinary(P, kind, std::move(left), std::move(right), type_t::INT);
}

/// A unary operator of type int.
inline expression_t un(int32_t kind, expression_t operand) {
  return expression_t::createUnary(P, kind, std::move(operand), type_t::INT);
}

} // namespace testing
} // namespace ZOLT

#endif
