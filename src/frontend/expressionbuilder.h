#ifndef ZARVIK_FRONTEND_EXPRESSIONBUILDER_H
#define ZARVIK_FRONTEND_EXPRESSIONBUILDER_H

// The builder of expressions and types: it turns the expression and type
// callbacks of the parser into `expression_t` trees and `type_t` values on
// two stacks and resolves identifiers through a stack of scopes whose bottom
// is the global frame of a `TimedAutomataSystem`.
//
// It does not type-check: a node gets the type that is evident when it is
// made (constants, identifiers, array elements, calls, assignments) and
// UNKNOWN otherwise; the type checker settles the rest.
//
// It serves alone for a lone expression (the result is the top of
// `getExpressions`), as the base of the system builder and as the base of
// the query builder. It also builds record types written in place with
// "struct": a lone expression may quantify over one (the quantifier then
// reports that it needs a scalar type instead of the parse ending), and the
// system builder inherits them for its declarations.
//
// Robustness. The stacks carry over from one parsed text to the next, and
// after the parser's error recovery they may hold more or fewer entries than
// a callback expects. Every callback therefore takes its operands through
// checked accessors: when an operand is missing, the callback still leaves
// the stacks as the parser expects them after the construct (a missing
// expression is replaced by the constant false, a missing type by VOID) and
// then throws ZOLT::TypeException ("Missing expression", "Missing type",
// "Missing scope"), which the parser reports as a diagnostic. Entries left over by an
// interrupted construct are never read by a later one, since every construct
// reads only what lies on top.

#include "frontend/abstractbuilder.h"
#include "frontend/errorhandler.h"
#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ZOLT {

class TimedAutomataSystem;

/// The expression stack: a sequence of handles whose last element is the
/// top. The accessors do not check their arguments beyond asserting them;
/// the builders check sizes before they read.
class ExpressionFragments {
public:
  /// Pushes `e` as the new top.
  void push(expression_t e) { data.push_back(std::move(e)); }
  /// The element `k` places below the top (0 is the top). Expects: k < size().
  expression_t &operator[](uint32_t k);
  /// The top element. Expects: not empty.
  expression_t &top() { return (*this)[0]; }
  /// Removes the `n` top elements, releasing each. Expects: n <= size().
  void pop(uint32_t n = 1);
  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
  bool empty() const { return data.empty(); }

private:
  std::vector<expression_t> data;
};

class ExpressionBuilder : public AbstractBuilder {
public:
  /// Empty expression and type stacks; the frame of the system's global
  /// declarations is the only scope. The system is borrowed and must outlive
  /// the builder. The error handler and the position stay unset until
  /// `setErrorHandler` and `setPosition`.
  explicit ExpressionBuilder(TimedAutomataSystem &system);
  /// Releases the scopes, then the type-stack entries from the top, then the
  /// expressions.
  ~ExpressionBuilder() override;

  ExpressionBuilder(const ExpressionBuilder &) = delete;
  ExpressionBuilder &operator=(const ExpressionBuilder &) = delete;

  /// The expression stack. After a successful parse of a lone expression its
  /// top is the expression.
  ExpressionFragments &getExpressions() { return fragments; }

  /// Stores the handler. Every parse begins with this call, and no
  /// quantifier spans two texts: a quantifier scope that an interrupted
  /// parse left on the scope stack is removed here.
  void setErrorHandler(ErrorHandler *handler) override;

  /// True when the name resolves to a type name (base TYPENAME).
  bool isType(const char *name) override;
  /// True when the name resolves to a symbol whose type is the predefined
  /// LOCATION type itself (a marked location's type is a copy, so false).
  bool isLocation(const char *name) override;
  /// Whether the builder reads queries: false here.
  virtual bool isPropertyContext();

  // Types. `typeName` consumes its bound expressions and pushes one
  // type-stack entry. The record callbacks follow the grammar's order: the
  // field type, `structField` per name, `structFieldEnd` per field
  // declaration, then `typeStruct` with the number of `structField` calls.
  void typeName(int32_t prefix, const char *name, uint32_t range) override;
  /// Replaces the `fields` top (named) entries by one record type with the
  /// prefix applied. A field whose type is already at type_t::kMaxDepth
  /// gets the type UNKNOWN instead, reported once as kTypeTooDeep.
  void typeStruct(int32_t prefix, uint32_t fields) override;
  /// Names the entry holding the field type (with `dim` dimensions applied)
  /// and pushes an unnamed copy of the field type for the next name. Throws
  /// "Constant fields not allowed in struct" or "Invalid type in structure"
  /// after that stack change.
  void structField(const char *name, uint32_t dim) override;
  /// Pops the unnamed copy left by the last `structField`.
  void structFieldEnd() override;

  // Expressions: each leaves exactly one entry in place of its operands.
  void exprFalse() override;
  void exprTrue() override;
  /// Pushes an identifier; an unknown name pushes false and throws
  /// "Unknown identifier: %s"; a name of a type that is no value throws
  /// "Identifier of this type cannot be referenced in an expression" with
  /// the identifier pushed.
  void exprId(const char *name) override;
  void exprNar(int32_t value) override;
  void exprCallBegin() override;
  /// A call node over the callee and its `n` arguments, typed by the
  /// callee's result (VOID for a callee that is no function, which the type
  /// checker reports). A callee that denotes no symbol, such as a
  /// parenthesised sum or the result of a call, makes the whole call the
  /// constant false and reports "Function name expected" at the call.
  void exprCallEnd(uint32_t n) override;
  void exprArg(uint32_t n) override;
  /// An element node typed by the array's element type (UNKNOWN for an
  /// operand that is no array; nothing is reported).
  void exprArray() override;
  void exprPostIncrement() override;
  void exprPreIncrement() override;
  void exprPostDecrement() override;
  void exprPreDecrement() override;
  void exprAssignment(int32_t op) override;
  void exprUnary(int32_t op) override;
  void exprBinary(int32_t op) override;
  void exprInlineIf() override;
  void exprComma() override;
  /// A field node; reports "This is not a structure" or "%s has no member
  /// named %s" and then leaves a node with field index -1. A location of a
  /// process is an integer.
  void exprDot(const char *name) override;
  void exprDeadlock() override;
  /// Takes the top type and opens a scope holding the bound variable;
  /// reports "Quantifier must range over scalar type" unless the type is an
  /// integer or scalar type.
  void exprForAllBegin(const char *name) override;
  /// Builds the quantifier over the body on top and closes its scope. When
  /// error recovery dropped the end of an inner quantifier, the quantifier
  /// that ends is the innermost one binding `name`; the scopes above it go
  /// with it.
  void exprForAllEnd(const char *name) override;
  void exprExistsBegin(const char *name) override;
  void exprExistsEnd(const char *name) override;

protected:
  /// One type-stack entry: a type and, for the fields of a record being
  /// built, the field's name.
  struct TypeEntry {
    type_t type;
    std::optional<std::string> name;
  };

  /// The base of `type`; UNKNOWN for the empty handle (the type of a
  /// synchronisation), so that it classifies as nothing in particular.
  static type_t baseOf(const type_t &type) {
    return type.empty() ? type_t::UNKNOWN : type.getBase();
  }
  /// `type` with every array level removed.
  static type_t getElementType(type_t type);

  /// A constant of type INT at the current position; not pushed.
  expression_t makeConstant(int32_t value) const;
  /// Pushes `frame` as the new innermost scope.
  void pushFrame(frame_t frame);
  /// Removes the innermost scope. The global frame is never removed: with
  /// only it left, throws TypeException "Missing scope".
  void popFrame();
  /// Looks the name up in the innermost scope and its ancestors; sets `out`
  /// and answers true when found, else leaves `out` unchanged.
  bool resolve(const std::string &name, symbol_t &out) const;
  /// The type with a prefix code of the grammar (0, 1 const, 2 urgent,
  /// 4 broadcast, 6 urgent broadcast, 8 meta) applied; reports "Invalid
  /// prefix" and returns the type unchanged where the code does not fit.
  type_t applyPrefix(int32_t prefix, type_t type);
  /// Wraps `type` in `count` array levels whose sizes are taken from the
  /// expression stack (the top is the last dimension written), each indexed
  /// by the integers 0 to size - 1 and carrying the const and meta flags of
  /// the element. Levels that would nest the type deeper than
  /// type_t::kMaxDepth are left out and reported once as kTypeTooDeep.
  /// Returns false when sizes were missing (placeholders were used); the
  /// type stack is not touched.
  bool applyArrayDimensions(type_t &type, uint32_t count);
  /// The report for a type that would be nested deeper than
  /// type_t::kMaxDepth (array levels, or records of records).
  static constexpr const char *kTypeTooDeep = "Type is nested too deeply";

  /// Reports an error through the handler at its current position. Without
  /// a handler the message is thrown as TypeException instead, so that it
  /// is not lost.
  void report(const char *format, ...) ZOLT_PRINTF(2, 3);

  // Checked access to the expression stack.
  /// Removes the top expression into `out`. When the stack is empty, `out`
  /// becomes the constant false and the answer is false.
  bool takeExpression(expression_t &out);
  /// Removes the `n` top expressions into `out`, deepest first. When fewer
  /// are there, all are taken and the missing leading ones become the
  /// constant false; the answer is then false. At most three are made up,
  /// enough for every fixed arity, so `out` holds n entries unless n
  /// exceeds the stack by more than three (a count no parser produces).
  bool takeExpressions(uint32_t n, std::vector<expression_t> &out);
  /// Throws TypeException "Missing expression".
  [[noreturn]] static void missingExpression();

  // Checked access to the type stack.
  /// The top entry, or null when the stack is empty.
  TypeEntry *topType();
  /// Removes the top entry into `out`. When the stack is empty, `out`
  /// becomes {VOID, no name} and the answer is false.
  bool takeType(TypeEntry &out);
  /// Removes the top entry if there is one.
  void dropType();
  /// Throws TypeException "Missing type".
  [[noreturn]] static void missingType();

  // The scope stack.
  frame_t innermost() const { return scopes.back(); }
  size_t scopeDepth() const { return scopes.size(); }
  /// Removes scopes from the top until `depth` remain (never the global
  /// frame), forgetting the quantifiers whose scopes go.
  void truncateScopes(size_t depth);
  /// Removes the scopes of quantifiers whose end never came. Between
  /// expressions no quantifier is open, so callbacks of declarations and
  /// statements call this before they touch the scope stack.
  void closeQuantifierScopes();

  ExpressionFragments fragments;
  TimedAutomataSystem *system;
  std::vector<TypeEntry> typeStack;
  std::deque<frame_t> scopes;

private:
  expression_t makeFalse() const;
  /// `size` - 1: the upper bound of the indices of an array or scalar set
  /// of `size` elements.
  expression_t lastIndex(const expression_t &size) const;
  void pushUnary(int32_t kind, bool keepType);
  void quantifierBegin(const char *name);
  void quantifierEnd(int32_t kind, const char *name);

  // Scope-stack depth below each open quantifier's scope, innermost last.
  std::vector<size_t> quantifierMarks;
};

} // namespace ZOLT

#endif
