/*
 * Implements the directly built expression kinds: constructors check operands, accept walks
 * operands before calling the visitor, and evaluate combines operand values in a fixed order.
 */
#include "model/expression.h"

namespace model {

void Constant::accept(ExpressionVisitor &visitor) { visitor.visitConstant(*this); }

NotExpression::NotExpression(ExpressionHandle operand) : operand(std::move(operand)) {
  assert(this->operand);
}

void NotExpression::accept(ExpressionVisitor &visitor) {
  operand->accept(visitor);
  visitor.visitNot(*this);
}

// The comparison is converted to 1 or 0: an operand value of 5 gives 0, and 0 gives 1.
int32_t NotExpression::evaluate(PublicState &state) { return operand->evaluate(state) == 0; }

CommaExpression::CommaExpression(ExpressionHandle first, ExpressionHandle second)
    : first(std::move(first)), second(std::move(second)) {
  assert(this->first && this->second);
}

void CommaExpression::accept(ExpressionVisitor &visitor) {
  first->accept(visitor);
  second->accept(visitor);
  visitor.visitComma(*this);
}

int32_t CommaExpression::evaluate(PublicState &state) {
  // The first value is discarded, because it runs only for its writes to the state.
  first->evaluate(state);
  return second->evaluate(state);
}

BinaryExpression::BinaryExpression(ExpressionHandle left, ExpressionHandle right)
    : left(std::move(left)), right(std::move(right)) {
  assert(this->left && this->right);
}

int32_t BinaryExpression::evaluate(PublicState &state) {
  // Right before left: the side effects of updates happen in that order.
  const int32_t r = right->evaluate(state);
  const int32_t l = left->evaluate(state);
  // apply gets the values in left, right order even though right ran first; a Product with left 3
  // and right 4 gives 12.
  return apply(l, r);
}

void Product::accept(ExpressionVisitor &visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitProduct(*this);
}

} // namespace model
