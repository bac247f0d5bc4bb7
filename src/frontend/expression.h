#ifndef ZARVIK_FRONTEND_EXPRESSION_H
#define ZARVIK_FRONTEND_EXPRESSION_H

// Expressions of the model and query languages.
//
// An `expression_t` is a handle of one pointer to a shared node (position,
// kind code of `Constants::kind_t`, integer value, symbol, type and
// sub-expressions), with the counting rules of the other front-end handles
// (see symbols.h). Sub-expressions point only downward, so nodes form no
// cycles. Trees may be arbitrarily deep (a long left-associative chain from
// a label): releasing, comparing, printing and the change analysis walk
// them without recursion on the tree's depth.

#include "frontend/constants.h"
#include "frontend/position.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace ZOLT {

struct function_t;

class expression_t {
public:
  struct expression_data;

  constexpr expression_t() noexcept : data(nullptr) {}
  expression_t(const expression_t &other) noexcept;
  expression_t(expression_t &&other) noexcept : data(other.data) { other.data = nullptr; }
  expression_t &operator=(const expression_t &other) noexcept;
  expression_t &operator=(expression_t &&other) noexcept;
  /// Releasing the last reference frees the whole subtree that nothing else
  /// holds, iteratively.
  ~expression_t();

  // Factories: a new node, value 0, empty symbol and type, no
  // sub-expressions unless named. Sub-expressions and types are shared.
  /// Kind CONSTANT with the value; type INT.
  static expression_t createConstant(position_t pos, int32_t value);
  /// Kind IDENTIFIER with the symbol; type the symbol's, UNKNOWN without one.
  static expression_t createIdentifier(position_t pos, symbol_t symbol);
  /// Kind DEADLOCK; type CONSTRAINT.
  static expression_t createDeadlock(position_t pos);
  /// One sub-expression. Expects: a kind of arity 1.
  static expression_t createUnary(position_t pos, int32_t kind, expression_t sub, type_t type);
  /// Two sub-expressions. Expects: a kind of arity 2.
  static expression_t createBinary(position_t pos, int32_t kind, expression_t left,
                                   expression_t right, type_t type);
  /// Three sub-expressions. Expects: kind INLINEIF.
  static expression_t createTernary(position_t pos, int32_t kind, expression_t first,
                                    expression_t second, expression_t third, type_t type);
  /// One sub-expression per element, in order; value = their number.
  /// Expects: kind LIST or FUNCALL.
  static expression_t createNary(position_t pos, int32_t kind,
                                 const std::vector<expression_t> &subs, type_t type);
  /// Kind DOT over the record expression; value = the field index.
  static expression_t createDot(position_t pos, expression_t record, int32_t index, type_t type);
  /// Kind SYNC over the channel; value = the direction (1 send, 0 receive);
  /// the type stays empty.
  static expression_t createSync(position_t pos, expression_t channel, int32_t direction);

  bool empty() const { return data == nullptr; }
  /// Identity of the node (unused by the system; `equal` compares trees).
  bool operator==(const expression_t &other) const { return data == other.data; }
  bool operator!=(const expression_t &other) const { return data != other.data; }
  /// Order by node identity. Expects: both non-empty.
  bool operator<(const expression_t &other) const;

  int32_t getKind() const;
  position_t &getPosition();
  const position_t &getPosition() const;
  /// The value field, read as a constant, a field index or a direction.
  int32_t getValue() const;
  int32_t getFieldIndex() const { return getValue(); }
  int32_t getSyncDirection() const { return getValue(); }
  type_t getType() const;
  /// Replaces the node's type; seen through every handle of the node.
  void setType(type_t type);

  /// Number of sub-expressions by the kind (the value for LIST and
  /// FUNCALL); 0 for the empty handle and for unknown kinds.
  uint32_t getSize() const;
  /// Expects: index < getSize() (asserted, not otherwise checked).
  expression_t &operator[](uint32_t index);
  const expression_t &operator[](uint32_t index) const;
  expression_t get(uint32_t index) const { return (*this)[index]; }

  /// The symbol the expression designates (assignment targets, channels,
  /// callees): an identifier's own; through sub-expression 0 of an array
  /// element, a pre-increment or -decrement, an assignment or a
  /// synchronisation; through sub-expression 1 of an inline if and a comma;
  /// the field's own symbol in the record type for a record field; empty
  /// otherwise (post-increments and -decrements included).
  symbol_t getSymbol() const;
  /// Printer precedence of the kind; 0 for unknown kinds.
  int32_t getPrecedence() const;

  /// Deep equality: same node, or both non-empty with the same size, kind,
  /// value and symbol (by identity) and pairwise equal sub-expressions.
  /// Types and positions are not compared. Iterative.
  bool equal(const expression_t &other) const;
  /// A new node with this node's kind, position, value, symbol and type,
  /// and a new array sharing the same sub-expression nodes.
  expression_t clone() const;

  /// The text in the language's own spelling; "" for the empty handle.
  /// With `old` true a plain assignment prints " := ", else " = ".
  std::string toString(bool old = false) const;

  using symbol_set = std::set<symbol_t>;
  /// Whether evaluating the expression may assign a symbol of `s`.
  bool changesAnyOf(const symbol_set &s) const;
  /// Whether the expression reads a symbol of `s`.
  bool refersToAnyOf(const symbol_set &s) const;
  /// Inserts every symbol the expression may assign.
  void collectPossibleWrites(symbol_set &s) const;
  /// Inserts every symbol the expression may read.
  void collectPossibleReads(symbol_set &s) const;
  /// collectPossibleWrites and collectPossibleReads without looking into
  /// called functions: each function called is appended to `calls` instead
  /// (once; those already there are not added again). A called function's
  /// writes to reference arguments count as the expression's own.
  void collectOwnWrites(symbol_set &s, std::vector<function_t *> &calls) const;
  void collectOwnReads(symbol_set &s, std::vector<function_t *> &calls) const;

private:
  explicit expression_t(expression_data *node) noexcept : data(node) {} // adopts
  /// Drops one reference to `node` (null allowed); the last one frees the
  /// subtree that nothing else holds, iteratively.
  static void release(expression_data *node) noexcept;
  static expression_t make(position_t pos, int32_t kind, int32_t value, uint32_t size);
  expression_data *data;
};

/// Writes `toString(false)`.
std::ostream &operator<<(std::ostream &out, const expression_t &e);

} // namespace ZOLT

#endif
