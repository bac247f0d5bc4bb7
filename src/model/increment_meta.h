// The expression behind the hidden depth counter "#depth".
#ifndef ZARVIK_MODEL_INCREMENT_META_H
#define ZARVIK_MODEL_INCREMENT_META_H

#include <cstdint>

#include "model/expression.h"

namespace model {

/// Adds one to a meta variable and yields 0. The system appends one to its
/// after-update for the shortest-trace cost (`System::addDepthMeta`).
class IncrementMeta final : public Expression {
public:
  /// `index`: the meta variable's position in `metaTable`.
  explicit IncrementMeta(int32_t index) : index(index) {}

  /// Calls no visitor operation: the clock-bound collection has nothing to
  /// learn from it.
  void accept(ExpressionVisitor &) override {}

  /// Adds one to the meta variable in the view's meta-variable values (for a
  /// GlobalState, the state's own) and returns 0. The value stops at
  /// INT32_MAX instead of wrapping into negative depths.
  /// Expects 0 <= index < the view's meta-variable count.
  int32_t evaluate(PublicState &state) override;

  int32_t getIndex() const { return index; }

private:
  int32_t index;
};

} // namespace model

#endif
