// Printing of expressions in the model language's own spelling.

#include "frontend/expression.h"

#include <ostream>

namespace ZOLT {

using namespace Constants;

namespace {

// Gives the text, with spaces around it, for each binary operator kind, and null for every other
// kind. A null makes `body` fall through to its own switch. `old` changes only the spelling of
// plain assignment.
const char *operatorText(int32_t kind, bool old) {
  switch (kind) {
  case PLUS:
    return " + ";
  case MINUS:
    return " - ";
  case MULT:
    return " * ";
  case DIV:
    return " / ";
  case MOD:
    return " % ";
  case BIT_AND:
    return " & ";
  case BIT_OR:
    return " | ";
  case BIT_XOR:
    return " ^ ";
  case BIT_LSHIFT:
    return " << ";
  case BIT_RSHIFT:
    return " >> ";
  case AND:
    return " && ";
  case OR:
    return " || ";
  case MIN:
    return " <? ";
  case MAX:
    return " >? ";
  case LT:
    return " < ";
  case LE:
    return " <= ";
  case EQ:
    return " == ";
  case NEQ:
    return " != ";
  case GE:
    return " >= ";
  case GT:
    return " > ";
  case ASSIGN:
    return old ? " := " : " = ";
  case ASSPLUS:
    return " += ";
  case ASSMINUS:
    return " -= ";
  case ASSDIV:
    return " /= ";
  case ASSMOD:
    return " %= ";
  case ASSMULT:
    return " *= ";
  case ASSAND:
    return " &= ";
  case ASSOR:
    return " |= ";
  case ASSXOR:
    return " ^= ";
  case ASSLSHIFT:
    return " <<= ";
  case ASSRSHIFT:
    return " >>= ";
  default:
    return nullptr;
  }
}

// One piece of output still to produce: a text, or an expression with the
// decision whether it goes in parentheses.
struct Item {
  const char *text;         // when not null
  std::string owned;        // a text made on the fly (names, numbers)
  const expression_t *expr; // when text is null and owned unused
  // Tells `expand` whether to wrap `expr` in parentheses. It is set by `lower` or `notHigher` from
  // the parent's precedence.
  bool paren;
};

// Builds the text with an explicit stack of items, so that the depth of the
// tree does not reach the call stack.
class Printer {
public:
  explicit Printer(bool old) : old(old) {}

  // The stack is last-in first-out, and `expand` pushes a node's pieces in reverse. So each node's
  // first piece is popped next, and the text comes out left to right without recursion.
  std::string print(const expression_t &root) {
    stack.push_back(Item{nullptr, std::string(), &root, false});
    while (!stack.empty()) {
      // The item is moved out before `pop_back` destroys the slot, because `expand` may push onto
      // the stack and reallocate it.
      Item item = std::move(stack.back());
      stack.pop_back();
      if (item.text)
        out += item.text;
      else if (!item.expr)
        out += item.owned;
      else
        expand(*item.expr, item.paren);
    }
    // `out` is moved out, so the Printer is good for a single call. `toString` builds a fresh one
    // each time.
    return std::move(out);
  }

private:
  static int32_t precedence(const expression_t &e) {
    // An empty operand gets a fixed value without being asked its precedence. Since `expand` drops
    // empty expressions whole, its paren flag never shows.
    return e.empty() ? 110 : e.getPrecedence(); // an empty operand prints as nothing
  }

  void text(const char *t) { pieces.push_back(Item{t, std::string(), nullptr, false}); }
  void name(std::string t) { pieces.push_back(Item{nullptr, std::move(t), nullptr, false}); }
  void operand(const expression_t &e, bool paren = false) {
    pieces.push_back(Item{nullptr, std::string(), &e, paren});
  }
  // Operand in parentheses when its precedence is below p.
  void lower(const expression_t &e, int32_t p) { operand(e, precedence(e) < p); }
  // Operand in parentheses when its precedence is not above p.
  void notHigher(const expression_t &e, int32_t p) { operand(e, precedence(e) <= p); }

  // An empty expression adds nothing, not even the parentheses it was marked for.
  void expand(const expression_t &e, bool paren) {
    if (e.empty())
      return;
    // `body` only appends to `pieces` and never expands children itself, so reusing one vector is
    // sound. Each expand starts it empty.
    pieces.clear();
    if (paren)
      text("(");
    body(e);
    if (paren)
      text(")");
    // The pieces are pushed last first, so the opening parenthesis or the first piece ends up on
    // top of the stack.
    for (size_t i = pieces.size(); i-- > 0;)
      stack.push_back(std::move(pieces[i]));
  }

  void body(const expression_t &e) {
    const int32_t kind = e.getKind();
    const int32_t p = e.getPrecedence();
    if (const char *op = operatorText(kind, old)) {
      // The left operand takes parentheses only when its precedence is lower, the right one also
      // when it is equal. So (a - b) - c prints "a - b - c", while a - (b - c) prints "a - (b -
      // c)".
      lower(e[0], p);
      text(op);
      notHigher(e[1], p);
      return;
    }
    switch (kind) {
    case RATE:
      operand(e[0]);
      text("'");
      break;
    case NOT:
      text("!");
      lower(e[0], p);
      break;
    case UNARY_MINUS:
      text("-");
      lower(e[0], p);
      break;
    case FORALL:
    case EXISTS: {
      text(kind == FORALL ? "forall (" : "exists (");
      // Child 0 holds the bound variable. If it or its symbol is empty, the name and type print as
      // empty strings, giving "forall (:) body".
      symbol_t bound = e[0].empty() ? symbol_t() : e[0].getSymbol();
      name(bound.empty() ? std::string() : bound.getName());
      text(":");
      name(bound.empty() ? std::string() : bound.getType().toString());
      text(") ");
      operand(e[1]);
      break;
    }
    case EF:
      text("E<> ");
      operand(e[0]);
      break;
    case EG:
      text("E[] ");
      operand(e[0]);
      break;
    case AF:
      text("A<> ");
      operand(e[0]);
      break;
    case AG:
      text("A[] ");
      operand(e[0]);
      break;
    case LEADSTO:
      operand(e[0]);
      text(" --> ");
      operand(e[1]);
      break;
    // An identifier without a symbol prints as nothing.
    case IDENTIFIER: {
      symbol_t s = e.getSymbol();
      if (!s.empty())
        name(s.getName());
      break;
    }
    case CONSTANT:
      name(std::to_string(e.getValue()));
      break;
    case ARRAY:
      lower(e[0], p);
      text("[");
      operand(e[1]);
      text("]");
      break;
    case POSTINCREMENT:
    case POSTDECREMENT:
      lower(e[0], p);
      text(kind == POSTINCREMENT ? "++" : "--");
      break;
    case PREINCREMENT:
    case PREDECREMENT:
      text(kind == PREINCREMENT ? "++" : "--");
      lower(e[0], p);
      break;
    case LIST:
      text("{ ");
      for (uint32_t i = 0; i < e.getSize(); ++i) {
        if (i > 0)
          text(", ");
        operand(e[i]);
      }
      text(" }");
      break;
    // `getValue` is the field's position among the record's fields. The whole access prints as
    // nothing when the type is empty, is neither a record nor a process, has no fields, or the
    // position is out of range. Position 2 of a two-field record is one such case.
    case DOT: {
      const expression_t &record = e[0];
      type_t type = record.empty() ? type_t() : record.getType();
      if (type.empty())
        break;
      type_t base = type.getBase();
      if (base != type_t::RECORD && base != type_t::PROCESS)
        break;
      frame_t fields = type.getRecordFields();
      if (fields.empty() || e.getValue() < 0 || e.getValue() >= fields.getSize())
        break;
      lower(record, p);
      text(".");
      name(fields[e.getValue()].getName());
      break;
    }
    // All three parts use `notHigher`, so a nested conditional in any position goes in
    // parentheses.
    case INLINEIF:
      notHigher(e[0], p);
      text(" ? ");
      notHigher(e[1], p);
      text(" : ");
      notHigher(e[2], p);
      break;
    case COMMA:
      operand(e[0]);
      text(", ");
      operand(e[1]);
      break;
    case SYNC:
      operand(e[0]);
      // Any other value prints the channel with no suffix.
      if (e.getValue() == SYNC_SEND)
        text("!");
      else if (e.getValue() == SYNC_RECV)
        text("?");
      break;
    case DEADLOCK:
      text("deadlock");
      break;
    case FUNCALL:
      operand(e[0]);
      text("(");
      // Child 0 is the function and the arguments start at 1, so the comma test is `i > 1`. A call
      // with no arguments prints "f()".
      for (uint32_t i = 1; i < e.getSize(); ++i) {
        if (i > 1)
          text(", ");
        operand(e[i]);
      }
      text(")");
      break;
    // Any kind not handled here prints as nothing.
    default:
      break;
    }
  }

  const bool old;
  std::string out;
  // Items still to be written. The top item is always the next one to produce output.
  std::vector<Item> stack;
  std::vector<Item> pieces; // the items of the node being expanded, in order
};

} // namespace

// An empty expression gives an empty string without building a Printer.
std::string expression_t::toString(bool old) const {
  if (empty())
    return std::string();
  return Printer(old).print(*this);
}

// Streams always use the current spelling, with `old` set to false, so plain assignment prints as
// " = ".
std::ostream &operator<<(std::ostream &out, const expression_t &e) {
  return out << e.toString(false);
}

} // namespace ZOLT
