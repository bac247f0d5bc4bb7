#ifndef ZARVIK_FRONTEND_INTERPRETER_H
#define ZARVIK_FRONTEND_INTERPRETER_H

#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <exception>
#include <map>
#include <set>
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
/// constant expression, a value of more than `maxValueSize` integers, and
/// nesting deeper than `maxDepth` (which also stops a constant defined
/// through itself). The value of each named constant is computed at most
/// once per interpreter and then reused, and so is its failure: a named
/// constant that failed once fails at once afterwards. The size of each
/// record field or process member is kept too, while the symbol keeps its
/// type.
class Interpreter {
public:
  using valuation_t = std::map<symbol_t, expression_t>;

  /// Nesting of evaluations (sub-expressions, named constants, types) at
  /// which evaluation gives up.
  static constexpr int maxDepth = 2000;
  /// Integers a value may hold: 2^24, 64 MB. Braced constants that each
  /// name the one before twice double at every line, so a few lines of
  /// model could otherwise ask for more memory than any machine has.
  static constexpr size_t maxValueSize = size_t(1) << 24;

  /// Copies the valuation: constant symbol -> its initialiser as written.
  explicit Interpreter(const valuation_t &valuation) : valuation(valuation) {}

  /// Gives `symbol` the initialiser `value` (replacing the one it had), and
  /// forgets the value or failure kept for it. Values kept for other
  /// constants stay: the caller replaces a constant's initialiser only
  /// before any other constant can have been evaluated through it.
  void define(const symbol_t &symbol, const expression_t &value);

  /// Works out the value of the named constant `symbol` now, so that later
  /// uses find it kept; whether it has one is kept as well. Raises nothing
  /// but std::bad_alloc.
  void learn(const symbol_t &symbol) const;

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
  // The named constants whose evaluation failed. Without them a chain of
  // constants each defined by the one before, longer than the nesting
  // limit, fails anew at every use and unwinds the whole chain each time.
  mutable std::set<symbol_t> failed;
  // Sizes of the record fields and process members sized so far, with the
  // type each had then. For the same reason: a record type named twice by
  // each of a chain of record types has 2^n paths to it but few fields.
  // Failures are not kept.
  mutable std::map<symbol_t, std::pair<type_t, int32_t>> memberSizes;
  mutable int depth = 0;
};

} // namespace ZOLT

#endif
