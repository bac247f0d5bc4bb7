// Checking and typing of expressions: the rule of each operator kind.

#include "typechecker/typechecker.h"

#include "frontend/interpreter.h"

#include <optional>
#include <vector>

namespace ZOLT {

using namespace Constants;

namespace {

// Covers plain assignment and every kind numbered from ASSIGN through ASSRSHIFT. ASSIGN and
// ASSPLUS are matched earlier in apply, so only the other compound assignments reach this test
// there.
bool isAssignmentKind(int32_t kind) { return kind >= ASSIGN && kind <= ASSRSHIFT; }

/// The rules of one node whose operands are all well typed. Each reports
/// its message and answers false, or sets the node's type and answers true.
class NodeRules {
public:
  explicit NodeRules(TypeChecker &checker) : checker(checker) {}

  // Called only for a node whose operands all passed; a false answer makes checkExpression fail
  // every ancestor without applying their rules, so no further message is reported above an error.
  bool apply(expression_t &e) {
    const int32_t kind = e.getKind();
    switch (kind) {
    case PLUS:
    case MINUS:
    case MULT:
    case DIV:
    case MOD:
    case BIT_AND:
    case BIT_OR:
    case BIT_XOR:
    case BIT_LSHIFT:
    case BIT_RSHIFT:
    case MIN:
    case MAX:
      // Two value operands give INT; any other pair is typed by typeOfBinaryNonValue, such as a
      // clock compared with a value.
      return binary(e, type_t::INT);
    case AND:
    case OR:
    case LT:
    case LE:
    case GE:
    case GT:
      return binary(e, type_t::BOOL);
    case EQ:
    case NEQ:
      return equality(e);
    case NOT:
      if (isValue(e[0]))
        return typed(e, type_t::BOOL);
      if (isConstraint(e[0]))
        return typed(e, type_t::CONSTRAINT);
      return fail(e, "Invalid operation for type");
    case UNARY_MINUS:
      if (!isValue(e[0]))
        return fail(e, "Invalid operation for type");
      return typed(e, type_t::INT);
    case RATE:
      if (!isCost(e[0]))
        return fail(e, "Can only apply rate to cost variables");
      return typed(e, type_t::RATE);
    case POSTINCREMENT:
    case PREINCREMENT:
    case POSTDECREMENT:
    case PREDECREMENT:
      if (!isLeftValue(e[0]))
        return fail(e[0], "Left hand side value expected");
      if (!isInteger(e[0]))
        return fail(e, "Integer expected");
      return typed(e, type_t::INT);
    case ASSIGN:
      // Compatibility is tested before the left value, so an incompatible assignment to a non-left
      // value reports only "Incompatible types".
      if (!areAssignmentCompatible(e[0].getType(), e[1].getType())) {
        return fail(e, "Incompatible types");
      }
      if (!isLeftValue(e[0]))
        return fail(e[0], "Left hand side value expected");
      return typed(e, e[0].getType());
    case ASSPLUS:
      // Has its own rule because, unlike the other compound assignments, it also accepts a cost
      // variable on the left.
      return addAndAssign(e);
    case ARRAY:
      return arrayElement(e);
    case INLINEIF:
      if (!isValue(e[0]))
        return fail(e, "First argument of inline if must be an integer");
      if (!areEquivalent(e[1].getType(), e[2].getType())) {
        return fail(e, "Incompatible arguments to inline if");
      }
      return typed(e, e[1].getType());
    case COMMA:
      // For example, in (x = 1, y) both operands must pass fitsComma, and the node takes the type
      // of y.
      for (uint32_t i = 0; i < 2; ++i) {
        if (!fitsComma(e[i]))
          return fail(e[i], "Incompatible type for comma expression");
      }
      return typed(e, e[1].getType());
    case FUNCALL:
      if (!hasBase(e[0].getType(), type_t::FUNCTION)) {
        return fail(e[0], "Function name expected");
      }
      // Problems with the arguments are reported but do not refuse the call.
      checker.checkFunctionCall(e);
      return true;
    case FORALL:
    case EXISTS:
      return quantifier(e);
    default:
      // Reached by the compound assignments other than ASSIGN and ASSPLUS, which are matched
      // above.
      if (isAssignmentKind(kind))
        return compoundAssignment(e);
      // Identifiers, constants, lists, fields, synchronisations, deadlock and
      // queries keep the type they have.
      return true;
    }
  }

private:
  bool fail(const expression_t &at, const char *message) {
    checker.handleError(at, message);
    return false;
  }

  static bool typed(expression_t &e, const type_t &type) {
    e.setType(type);
    return true;
  }

  // An empty type from typeOfBinaryNonValue means that no rule exists for this operator on these
  // operands.
  bool binary(expression_t &e, const type_t &valueResult) {
    if (isValue(e[0]) && isValue(e[1]))
      return typed(e, valueResult);
    type_t t = typeOfBinaryNonValue(e[0], e.getKind(), e[1]);
    if (t.empty())
      return fail(e, "Invalid operands to binary operator");
    return typed(e, t);
  }

  // The tests run in order: two values, then two records whose field frames are equal, then
  // scalars, which must have identical types; anything else falls back to the general binary rule.
  bool equality(expression_t &e) {
    const expression_t &l = e[0];
    const expression_t &r = e[1];
    if (isValue(l) && isValue(r))
      return typed(e, type_t::BOOL);
    if (isRecord(l) && isRecord(r) && l.getType().getFrame() == r.getType().getFrame()) {
      return typed(e, type_t::BOOL);
    }
    if (hasBase(l.getType(), type_t::SCALAR) || hasBase(r.getType(), type_t::SCALAR)) {
      if (l.getType() == r.getType())
        return typed(e, type_t::BOOL);
      return fail(e, "Scalars can only be compared to scalars of the same scalarset");
    }
    return binary(e, type_t::BOOL);
  }

  // Unlike ASSIGN, both sides must be plain values; e.g. a record on the left is refused here.
  bool compoundAssignment(expression_t &e) {
    if (!isValue(e[0]) || !isValue(e[1])) {
      return fail(e, "Non-integer types must use regular assignment operator");
    }
    if (!isLeftValue(e[0]))
      return fail(e[0], "Left hand side value expected");
    return typed(e, e[0].getType());
  }

  // Always answers true and takes the type of the left operand, even after reporting a message.
  bool addAndAssign(expression_t &e) {
    // Its messages do not refuse the node: the model is refused through
    // them all the same, and the callers go on with their own checks.
    if ((!isInteger(e[0]) && !isCost(e[0])) || !isInteger(e[1])) {
      checker.handleError(e, "Increment operator can only be used for integer and cost variables.");
    } else if (!isLeftValue(e[0])) {
      checker.handleError(e[0], "Left hand side value expected");
    }
    return typed(e, e[0].getType());
  }

  bool arrayElement(expression_t &e) {
    const type_t arrayType = e[0].getType();
    if (!hasBase(arrayType, type_t::ARRAY))
      return fail(e[0], "Array expected");
    const type_t size = arrayType.getArraySize();
    const type_t index = e[1].getType();
    if (hasBase(size, type_t::INT) && isValueType(index)) {
      // A constant index is checked against the bounds; anything that does
      // not evaluate is accepted as it is.
      const Interpreter &interpreter = checker.constants();
      // With int[0,3], an index of 4 or -1 fails; the upper bound is evaluated only when the lower
      // one was, and a bound that does not evaluate lets any index through.
      if (const auto value = interpreter.tryEvaluateInt(e[1])) {
        const auto bounds = size.getRange();
        const auto lower = interpreter.tryEvaluateInt(bounds.first);
        const auto upper = lower ? interpreter.tryEvaluateInt(bounds.second) : std::nullopt;
        if (upper && (*value < *lower || *value > *upper))
          return fail(e[1], "Array index out of range");
      }
    } else if (isIntegralType(size) && isIntegralType(index)) {
      if (size != index)
        return fail(e[1], "Incompatible type");
    } else if (!isValueType(index)) {
      // A clock, a record, a channel or an array cannot select an element.
      return fail(e[1], "Incompatible type");
    }
    // The element type becomes the type of the whole selection.
    return typed(e, arrayType.getSub());
  }

  static bool fitsComma(const expression_t &e) {
    return isValue(e) || isIntegral(e) || isClock(e) || isRecord(e) || isVoid(e) || isCost(e);
  }

  // Only FORALL may yield an invariant or a guard. An unrecognised body leaves the result empty
  // and refuses the node; a side effect is reported without refusing it, so both messages can
  // appear together.
  bool quantifier(expression_t &e) {
    symbol_t bound = e[0].getSymbol();
    if (!bound.empty() && !bound.getType().empty())
      checker.checkType(bound.getType(), false);
    const expression_t &body = e[1];
    type_t result;
    if (isValue(body)) {
      result = type_t::BOOL;
    } else if (e.getKind() == FORALL && isInvariant(body)) {
      result = type_t::INVARIANT;
    } else if (e.getKind() == FORALL && isGuard(body)) {
      result = type_t::GUARD;
    } else if (isConstraint(body)) {
      result = type_t::CONSTRAINT;
    } else {
      checker.handleError(body, "Boolean expected");
    }
    if (!checker.isSideEffectFree(body)) {
      checker.handleError(body, "Expression must be side effect free");
    }
    if (result.empty())
      return false;
    return typed(e, result);
  }

  TypeChecker &checker;
};

} // namespace

// An empty root counts as checked. Empty operands are skipped, and the answer is the one given for
// the root.
bool TypeChecker::checkExpression(expression_t root) {
  if (root.empty())
    return true;
  // Post-order over an explicit stack: labels may hold very long chains.
  struct Pending {
    expression_t node;
    uint32_t next; // the next operand to check
    bool failed;   // an operand failed
  };
  NodeRules rules(*this);
  std::vector<Pending> stack;
  stack.push_back({root, 0, false});
  for (;;) {
    // The top is fetched again each round because push_back may move the stack's storage.
    Pending &top = stack.back();
    if (top.next < top.node.getSize()) {
      expression_t operand = top.node[top.next++];
      if (!operand.empty())
        stack.push_back({operand, 0, false});
      continue;
    }
    // A node with a failed operand is not passed to the rules, so only the innermost error is
    // reported.
    const bool ok = !top.failed && rules.apply(top.node);
    stack.pop_back();
    if (stack.empty())
      return ok;
    if (!ok)
      stack.back().failed = true;
  }
}

} // namespace ZOLT
