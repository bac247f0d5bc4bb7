#ifndef ZARVIK_FRONTEND_INTERPRETER_H
#define ZARVIK_FRONTEND_INTERPRETER_H

#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ZOLT {

/// Every failure of the constant interpreter; `what` is "InterpreterException".
class InterpreterException : public std::exception {
public:
  const char *what() const noexcept override { return "InterpreterException"; }
};

/// Evaluates constant expressions over a valuation of named constants.
///
/// Values are sequences of signed 32-bit integers: a scalar is one integer
/// (booleans 0 and 1), an array its elements in index order, a record its
/// fields in order, nested values flattened the same way. Arithmetic wraps
/// like signed 32-bit two's complement. Every failure raises
/// InterpreterException: an empty expression, a name without a value, an
/// operand of the wrong length, an index or field outside its range, an
/// array type of fewer than one element or of more than INT32_MAX integers,
/// division or remainder by zero or of INT32_MIN by -1, a kind that is not a
/// constant expression, and nesting deeper than `maxDepth` (which also stops
/// a constant defined through itself). The value of each named constant is
/// computed at most once per interpreter and then reused; so is the size of
/// each record field or process member, while the symbol keeps its type.
class Interpreter {
public:
  using valuation_t = std::map<symbol_t, expression_t>;

  /// Nesting of evaluations (sub-expressions, named constants, types) at
  /// which evaluation gives up.
  static constexpr int maxDepth = 2000;

  /// Copies the valuation: constant symbol -> its initialiser as written.
  explicit Interpreter(const valuation_t &valuation) : valuation(valuation) {}

  /// Appends the values of `e` to `out`. After a failure `out` holds
  /// whatever was appended before it; callers discard it.
  void evaluate(const expression_t &e, std::vector<int32_t> &out) const;

  /// The first value of `e`; raises when `e` yields none (an empty list).
  int32_t evaluateInt(const expression_t &e) const;

  /// The range (lower, upper) of two bound expressions, the upper evaluated
  /// first; not checked for emptiness.
  range_t evaluateRange(const std::pair<expression_t, expression_t> &bounds) const;

  /// evaluate, evaluateInt and evaluateRange for a caller that asks whether
  /// an expression is constant: no value where those raise
  /// InterpreterException. Other exceptions (std::bad_alloc) pass through.
  std::optional<std::vector<int32_t>> tryEvaluate(const expression_t &e) const;
  std::optional<int32_t> tryEvaluateInt(const expression_t &e) const;
  std::optional<range_t>
  tryEvaluateRange(const std::pair<expression_t, expression_t> &bounds) const;

  /// How many integers a value of type `t` occupies: 1 for channels, clocks,
  /// integers, booleans and locations; elements times element size for
  /// arrays; the sum over the fields for records and processes; 0 otherwise.
  int32_t sizeOfType(const type_t &t) const;

  /// The integer meaning of a binary operator or comparison code
  /// (`Constants::PLUS` .. `Constants::MAX`, `Constants::LT` .. `Constants::GT`).
  static int32_t evaluateOperator(int32_t left, int32_t op, int32_t right);

private:
  int32_t evaluateOne(const expression_t &e, std::vector<int32_t> &out) const;
  int32_t sizeOfMember(const symbol_t &member) const;

  valuation_t valuation;
  // Values of the named constants evaluated so far. A constant is evaluated
  // once per interpreter: re-evaluating its initialiser at every use takes
  // time exponential in the length of a chain of declarations that each use
  // the previous constant twice. Failures are not kept.
  mutable std::map<symbol_t, std::vector<int32_t>> known;
  // Sizes of the record fields and process members sized so far, with the
  // type each had then. For the same reason: a record type named twice by
  // each of a chain of record types has 2^n paths to it but few fields.
  // Failures are not kept.
  mutable std::map<symbol_t, std::pair<type_t, int32_t>> memberSizes;
  mutable int depth = 0;
};

} // namespace ZOLT

#endif
