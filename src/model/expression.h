// Run-time expressions: what the network evaluates on a symbolic state.
//
// An `Expression` reads and changes a state through the `PublicState` view
// and returns an integer. Guards, updates, synchronisation values, plain
// invariants and the system's update chains are expressions; most of them
// run compiled byte code (`ProgramExpression`), the kinds here are built
// directly. Every sub-expression is held by a counted handle taken at
// construction and released with the holder, so sub-expressions may be
// shared. Expressions do not change once built.
//
// Evaluation order is part of the meaning, because updates have side
// effects: a `BinaryExpression` evaluates its right operand before its left,
// a `CommaExpression` its first operand before its second.
#ifndef ZARVIK_MODEL_EXPRESSION_H
#define ZARVIK_MODEL_EXPRESSION_H

#include <cstdint>
#include <utility>

#include "base/handle.h"
#include "base/object.h"
#include "model/global_state.h"

namespace model {

class ExpressionVisitor;

class Expression : public base::Object {
public:
  /// Lets a visitor see the expression (and its operands, operands first).
  virtual void accept(ExpressionVisitor &visitor) = 0;
  /// The value in the state; may change the state (updates) and may throw
  /// CannotEvaluateExpression, leaving the writes made before the failure.
  virtual int32_t evaluate(PublicState &state) = 0;
};

using ExpressionHandle = base::Handle<Expression>;

/// A fixed value; the state is not touched.
class Constant final : public Expression {
public:
  explicit Constant(int32_t value) : value(value) {}
  void accept(ExpressionVisitor &visitor) override;
  int32_t evaluate(PublicState &) override { return value; }
  int32_t getValue() const { return value; }

private:
  int32_t value;
};

/// 1 when the operand evaluates to 0, else 0.
class NotExpression final : public Expression {
public:
  /// Expects a non-null operand.
  explicit NotExpression(ExpressionHandle operand);
  /// The operand accepts the visitor, then `visitNot`.
  void accept(ExpressionVisitor &visitor) override;
  int32_t evaluate(PublicState &state) override;
  Expression *getOperand() const { return operand.get(); }

private:
  ExpressionHandle operand;
};

/// Evaluates first, then second, and returns the second's value.
class CommaExpression final : public Expression {
public:
  /// Expects non-null operands.
  CommaExpression(ExpressionHandle first, ExpressionHandle second);
  /// First accepts, second accepts, then `visitComma`.
  void accept(ExpressionVisitor &visitor) override;
  int32_t evaluate(PublicState &state) override;
  Expression *getFirst() const { return first.get(); }
  Expression *getSecond() const { return second.get(); }

private:
  ExpressionHandle first;
  ExpressionHandle second;
};

/// Two operands combined by `apply`; the right operand is evaluated first.
class BinaryExpression : public Expression {
public:
  /// Right, then left, then apply(left value, right value).
  int32_t evaluate(PublicState &state) final;
  virtual int32_t apply(int32_t left, int32_t right) = 0;
  Expression *getLeft() const { return left.get(); }
  Expression *getRight() const { return right.get(); }

protected:
  /// Expects non-null operands.
  BinaryExpression(ExpressionHandle left, ExpressionHandle right);

  ExpressionHandle left;
  ExpressionHandle right;
};

/// left × right in 32-bit two's-complement arithmetic: it wraps on overflow.
/// The negation of a clock bound is Product(Constant(-1), bound).
class Product final : public BinaryExpression {
public:
  Product(ExpressionHandle left, ExpressionHandle right)
      : BinaryExpression(std::move(left), std::move(right)) {}
  /// Left accepts, right accepts, then `visitProduct`.
  void accept(ExpressionVisitor &visitor) override;
  int32_t apply(int32_t left, int32_t right) override {
    // Unsigned multiplication wraps by definition; signed overflow would be
    // undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(left) * static_cast<uint32_t>(right));
  }
};

/// The visitor over run-time expressions; every default does nothing. Not
/// reference-counted.
class ExpressionVisitor {
public:
  virtual ~ExpressionVisitor() = default;
  virtual void visitProduct(Product &) {}
  virtual void visitComma(CommaExpression &) {}
  virtual void visitConstant(Constant &) {}
  virtual void visitNot(NotExpression &) {}
};

} // namespace model

#endif
