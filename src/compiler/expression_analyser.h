#ifndef ZARVIK_COMPILER_EXPRESSION_ANALYSER_H
#define ZARVIK_COMPILER_EXPRESSION_ANALYSER_H

// Range analysis of front-end expressions.
//
// While a system is compiled, three questions about expressions can only be
// answered statically: between which bounds the value of an integer
// expression lies (`getRange`), which cells an lvalue may denote
// (`collectPossibleIndex`) and which cells an update surely writes
// (`collectWrites`). The answers decide whether a clock may be reset above
// 0, the ranges of clock-constraint bounds (which feed extrapolation), the
// channels a synchronisation may name, the clocks a clock term may name and
// the clocks an edge writes.
//
// Every range is covering: it holds every value the expression can take
// when its code runs without an error. Ranges are computed in 64-bit
// arithmetic; a bound that leaves the 32-bit range gives the full int range
// (the machine wraps, so a clipped range would not cover). An empty range
// (upper < lower) is the range of code that can only fail, for example an
// assignment whose value misses the target's declared range.
//
// Chains of operators, assignments, commas and increments are walked
// without recursion on their length; what must nest (array indices inside
// constant arrays, inline-if branches, quantifier bodies) counts its depth
// and stops with `RuntimeError` beyond `Compiler::kMaxNesting` levels.
//
// Single-threaded. Names are resolved through the `Symbol` tree from
// `scope`, which the compiler keeps equal to its own scope.

#include "base/object.h"
#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace ZOLT {
class Statement;
}

namespace compiler {

class Compiler;
class Symbol;

/// A kind of expression or a type that has no range (a clock, a channel, a
/// record, a synchronisation, a temporal operator). Carries no data.
class UndefinedRangeException : public std::exception {
public:
  const char *what() const noexcept override { return "UndefinedRangeException"; }
};

/// What an lvalue may denote: the `Symbol` and the absolute number of its
/// first cell. Sets are ordered by `Symbol` identity, then cell.
using Target = std::pair<Symbol *, int32_t>;
using TargetSet = std::set<Target>;

class ExpressionAnalyser : public base::Object {
public:
  /// Where names are resolved from; null until the compiler sets it.
  Symbol *scope = nullptr;
  /// The owner, used for compile-time evaluation; not counted.
  Compiler *compiler;

  /// Expects: compiler not null.
  explicit ExpressionAnalyser(Compiler *compiler);

  /// The range of an integer or boolean expression (comparisons and logical
  /// operators give truth ranges within [0, 1]; a call the range of the
  /// values its function's body returns, since nothing checks them against
  /// the declared result type; a function without a body its result type).
  /// `UndefinedRangeException` for a kind or type without a range; errors of compile-time
  /// evaluation pass through. Expects: e not empty.
  ZOLT::range_t getRange(const ZOLT::expression_t &e);

  /// Adds every target that `e` may denote: identifiers (through bound
  /// reference parameters to their argument), array elements for every
  /// index the index's range allows within the array, record fields and
  /// process members, the targets of assignments and pre-increments, both
  /// branches of an inline if, the second operand of a comma. Anything else
  /// adds nothing. `Bug` "Not Implemented: ..." for a reference parameter
  /// that no argument binds.
  void collectPossibleIndex(const ZOLT::expression_t &e, TargetSet &targets);

  /// Adds every cell that `e` writes whenever it runs (must-write):
  /// assignments and increments whose target is one known lvalue add all of
  /// its cells; the second operand of && and || and calls add nothing; an
  /// inline if adds what both branches write. The empty expression adds
  /// nothing.
  void collectWrites(const ZOLT::expression_t &e, std::set<int32_t> &cells);

  // ---- Steps of the analysis, public so that they can be tested ----------

  /// The `Symbol` an lvalue denotes: an array element's element child, a
  /// record field's (or process member's) child, else the expression's
  /// front-end symbol found from `scope`; null when there is none.
  Symbol *resolveSymbol(const ZOLT::expression_t &e);
  /// The range of the value an lvalue holds: its declared range; for a
  /// constant the smallest and largest of the values it may denote ([0, 0]
  /// when an index misses the array: that code can only fail); for a bound
  /// parameter the range of its argument (by reference: of the argument's
  /// declared type; a value parameter that is not constant is a variable of
  /// its own and has its declared range); for a name outside the symbol
  /// tree (a select or quantifier variable) the range of its type.
  /// `UndefinedRangeException` when nothing resolves.
  ZOLT::range_t getLvalueRange(const ZOLT::expression_t &e);
  /// The range of a type past its array levels: location and bool [0, 1];
  /// int and scalar their evaluated range (the upper end raised to the
  /// lower, as the compiler lays cells out; the full int range when the
  /// type carries none); any other `UndefinedRangeException`.
  ZOLT::range_t getTypeRange(const ZOLT::type_t &type);
  /// The range of `a op b`; both operand ranges are computed first, left
  /// then right. `UndefinedRangeException` for an operator without a range.
  ZOLT::range_t getOperatorRange(const ZOLT::expression_t &a, int32_t kind,
                                 const ZOLT::expression_t &b);
  /// The range of `op` over two operand ranges.
  static ZOLT::range_t combine(const ZOLT::range_t &a, int32_t kind, const ZOLT::range_t &b);
  /// Fills `values` with the values of every cell that a constant lvalue
  /// may denote, in cell order, and returns the `Symbol` of what is denoted
  /// (null when a name does not resolve).
  Symbol *collectConstantValues(const ZOLT::expression_t &e, std::vector<int32_t> &values);

private:
  // Counts one level of nesting; `RuntimeError` beyond the limit.
  class Nesting {
  public:
    explicit Nesting(ExpressionAnalyser &analyser);
    ~Nesting() { --analyser.depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

  private:
    ExpressionAnalyser &analyser;
  };

  // The range of a call: of the values its function's body may return.
  ZOLT::range_t getCallRange(const ZOLT::expression_t &call);
  // Whether every path through `stat` ends in a return.
  bool alwaysReturns(const ZOLT::Statement *stat);
  // The range of one node whose operand ranges are known (see getRange).
  ZOLT::range_t rangeOfNode(const ZOLT::expression_t &e, const ZOLT::range_t *operands);
  // The single-target rule of collectWrites for the lvalue `target`.
  void addSingleTarget(const ZOLT::expression_t &target, std::set<int32_t> &cells);

  int32_t depth = 0;
  // Ranges of the calls analysed so far, by function.
  std::map<Symbol *, ZOLT::range_t> callRanges;
};

} // namespace compiler

#endif
