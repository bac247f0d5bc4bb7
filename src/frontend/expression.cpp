/*
 * Implements the shared expression nodes behind the expression_t handle: factories build a node
 * and its sub-expression array through make, accessors read the node's fields, and arity decides
 * how many sub-expression slots a node has. Building, releasing, indexing, comparing and cloning
 * all take the slot count from arity, so it must agree with the array make allocated for the node.
 * Releasing, getSymbol and equal walk the tree without recursing on its depth, so long chains do
 * not exhaust the call stack.
 */
#include "frontend/expression.h"

#include "frontend/refcount.h"

#include <cassert>
#include <utility>

namespace ZOLT {

using namespace Constants;

// One node shared by every handle that points to it; nodes are created only through make.
struct expression_t::expression_data {
  // Number of handles holding the node; once the node is dead, release uses it to store the index
  // of the slot it is taking apart.
  int32_t count;
  position_t position;
  int32_t kind;
  int32_t value;
  symbol_t symbol;
  type_t type;
  expression_t *sub; // getSize() handles, or null
};

namespace {

// Number of sub-expressions of a kind; LIST and FUNCALL keep it in the value.
uint32_t arity(int32_t kind, int32_t value) {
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
  case AND:
  case OR:
  case MIN:
  case MAX:
  case LT:
  case LE:
  case EQ:
  case NEQ:
  case GE:
  case GT:
  case FORALL:
  case EXISTS:
  case ASSIGN:
  case ASSPLUS:
  case ASSMINUS:
  case ASSDIV:
  case ASSMOD:
  case ASSMULT:
  case ASSAND:
  case ASSOR:
  case ASSXOR:
  case ASSLSHIFT:
  case ASSRSHIFT:
  case LEADSTO:
  case ARRAY:
  case COMMA:
    return 2;
  case RATE:
  case NOT:
  case EF:
  case EG:
  case AF:
  case AG:
  case POSTINCREMENT:
  case PREINCREMENT:
  case POSTDECREMENT:
  case PREDECREMENT:
  case UNARY_MINUS:
  case DOT:
  case SYNC:
    return 1;
  case INLINEIF:
    return 3;
  case LIST:
  case FUNCALL:
    // A negative value gives zero slots rather than wrapping to a huge unsigned count.
    return value < 0 ? 0 : uint32_t(value);
  default: // IDENTIFIER, CONSTANT, DEADLOCK and unknown codes
    return 0;
  }
}

} // namespace

// --- handle -----------------------------------------------------------------

expression_t::expression_t(const expression_t &other) noexcept : data(other.data) {
  refcount::retain(data);
}

expression_t::~expression_t() { release(data); }

expression_t &expression_t::operator=(const expression_t &other) noexcept {
  refcount::assign(data, other.data, release);
  return *this;
}

expression_t &expression_t::operator=(expression_t &&other) noexcept {
  refcount::moveAssign(data, other.data, release);
  return *this;
}

void expression_t::release(expression_data *root) noexcept {
  if (!root || --root->count > 0)
    return;
  // Free the dead subtree without recursion (a chain of 200,000 terms must
  // not exhaust the call stack) and without a stack of our own (releasing
  // runs in destructors, also after an allocation failure, so it must not
  // allocate). The walk keeps its path in the dead nodes themselves: while a
  // child is taken apart, its slot in the parent holds the grandparent and
  // the parent's count, free once the node is dead, the slot's index.
  // Children leave their slots before their node is deleted, so deleting a
  // node never re-enters this function for a child.
  expression_data *parent = nullptr;
  expression_data *node = root;
  uint32_t k = 0; // the next slot of node to look at
  // Example: releasing the last handle of A in a chain A→B→C, each held once. A stores null in its
  // slot and descends to B. B stores A and descends to C. C has no slots and is deleted. B resumes
  // after slot 0, has nothing left, and is deleted. A does the same, and the walk returns.
  for (;;) {
    expression_data *dying = nullptr;
    for (const uint32_t n = node->sub ? arity(node->kind, node->value) : 0; k < n; ++k) {
      expression_data *child = node->sub[k].data;
      // A child still held elsewhere only loses this reference. Its slot is cleared so that the
      // delete[] below does not release it a second time.
      if (child && --child->count == 0) {
        dying = child;
        break;
      }
      node->sub[k].data = nullptr;
    }
    if (dying) {
      // The dying child's slot now links back to the grandparent, and the dead node's count stores
      // k, so the walk can come back and resume at slot k + 1.
      node->sub[k].data = parent;
      node->count = static_cast<int32_t>(k);
      parent = node;
      node = dying;
      k = 0;
      continue;
    }
    // Every slot of node is now null, so node is finished. The walk returns to the parent, sets
    // the borrowed slot back to null and continues after it.
    expression_data *up = parent;
    if (up) {
      k = static_cast<uint32_t>(up->count);
      parent = up->sub[k].data;
      up->sub[k].data = nullptr;
      ++k;
    }
    // The array's destructors see only null handles, so they return at once without releasing
    // anything.
    delete[] node->sub;
    delete node; // releases the type, then the symbol
    if (!up)
      return;
    node = up;
  }
}

expression_t expression_t::make(position_t pos, int32_t kind, int32_t value, uint32_t size) {
  // The sub-expression slots first: a node never exists without them, so a
  // failure leaves nothing behind.
  expression_t *sub = size > 0 ? new expression_t[size] : nullptr;
  expression_data *node;
  try {
    // The count starts at 1, and the handle returned below adopts that reference.
    node = new expression_data{1, pos, kind, value, symbol_t(), type_t(), sub};
  } catch (...) {
    delete[] sub;
    throw;
  }
  return expression_t(node);
}

// --- factories --------------------------------------------------------------

expression_t expression_t::createConstant(position_t pos, int32_t value) {
  expression_t e = make(pos, CONSTANT, value, 0);
  e.data->type = type_t::INT;
  return e;
}

expression_t expression_t::createIdentifier(position_t pos, symbol_t symbol) {
  expression_t e = make(pos, IDENTIFIER, 0, 0);
  // The type is read before the symbol is moved from; after the move the parameter may be empty.
  e.data->type = symbol.empty() ? type_t::UNKNOWN : symbol.getType();
  e.data->symbol = std::move(symbol);
  return e;
}

expression_t expression_t::createDeadlock(position_t pos) {
  expression_t e = make(pos, DEADLOCK, 0, 0);
  e.data->type = type_t::CONSTRAINT;
  return e;
}

expression_t expression_t::createUnary(position_t pos, int32_t kind, expression_t sub,
                                       type_t type) {
  // The value 0 is passed because fixed-arity kinds ignore it. LIST or FUNCALL would give arity 0
  // and fail the assert, so they must go through createNary.
  assert(arity(kind, 0) == 1);
  expression_t e = make(pos, kind, 0, 1);
  e.data->sub[0] = std::move(sub);
  e.data->type = std::move(type);
  return e;
}

expression_t expression_t::createBinary(position_t pos, int32_t kind, expression_t left,
                                        expression_t right, type_t type) {
  assert(arity(kind, 0) == 2);
  expression_t e = make(pos, kind, 0, 2);
  e.data->sub[0] = std::move(left);
  e.data->sub[1] = std::move(right);
  e.data->type = std::move(type);
  return e;
}

expression_t expression_t::createTernary(position_t pos, int32_t kind, expression_t first,
                                         expression_t second, expression_t third, type_t type) {
  assert(arity(kind, 0) == 3);
  expression_t e = make(pos, kind, 0, 3);
  e.data->sub[0] = std::move(first);
  e.data->sub[1] = std::move(second);
  e.data->sub[2] = std::move(third);
  e.data->type = std::move(type);
  return e;
}

expression_t expression_t::createNary(position_t pos, int32_t kind,
                                      const std::vector<expression_t> &subs, type_t type) {
  assert(kind == LIST || kind == FUNCALL);
  // The value and the slot count are both the element count, so arity(FUNCALL, value) agrees with
  // the array. For example, a callee with two arguments gives value 3.
  const int32_t n = int32_t(subs.size());
  expression_t e = make(pos, kind, n, uint32_t(n));
  for (int32_t i = 0; i < n; ++i)
    e.data->sub[i] = subs[size_t(i)];
  e.data->type = std::move(type);
  return e;
}

expression_t expression_t::createDot(position_t pos, expression_t record, int32_t index,
                                     type_t type) {
  // A DOT node always has one slot, whatever the index, because arity reads only its kind. A
  // negative index makes getSymbol return empty.
  expression_t e = make(pos, DOT, index, 1);
  e.data->sub[0] = std::move(record);
  e.data->type = std::move(type);
  return e;
}

expression_t expression_t::createSync(position_t pos, expression_t channel, int32_t direction) {
  expression_t e = make(pos, SYNC, direction, 1);
  e.data->sub[0] = std::move(channel);
  return e;
}

// --- accessors --------------------------------------------------------------

bool expression_t::operator<(const expression_t &other) const {
  assert(data && other.data);
  // std::less gives a total order over unrelated pointers, which the built-in < does not
  // guarantee.
  return std::less<expression_data *>()(data, other.data);
}

int32_t expression_t::getKind() const {
  assert(data);
  return data->kind;
}

position_t &expression_t::getPosition() {
  assert(data);
  return data->position;
}

const position_t &expression_t::getPosition() const {
  assert(data);
  return data->position;
}

int32_t expression_t::getValue() const {
  assert(data);
  return data->value;
}

type_t expression_t::getType() const {
  assert(data);
  return data->type;
}

void expression_t::setType(type_t type) {
  assert(data);
  data->type = std::move(type);
}

uint32_t expression_t::getSize() const { return data ? arity(data->kind, data->value) : 0; }

expression_t &expression_t::operator[](uint32_t index) {
  assert(index < getSize());
  return data->sub[index];
}

const expression_t &expression_t::operator[](uint32_t index) const {
  assert(index < getSize());
  return data->sub[index];
}

symbol_t expression_t::getSymbol() const {
  assert(data);
  // Follows one operand per step: iterative over long chains.
  const expression_data *node = data;
  for (;;) {
    switch (node->kind) {
    case IDENTIFIER:
      return node->symbol;
    case ARRAY:
    case PREINCREMENT:
    case PREDECREMENT:
    case SYNC:
    case ASSIGN:
    case ASSPLUS:
    case ASSMINUS:
    case ASSDIV:
    case ASSMOD:
    case ASSMULT:
    case ASSAND:
    case ASSOR:
    case ASSXOR:
    case ASSLSHIFT:
    case ASSRSHIFT:
      // Each step moves to a single operand. An empty operand handle ends the walk through the
      // null check after the switch.
      node = node->sub[0].data;
      break;
    case INLINEIF:
    case COMMA:
      node = node->sub[1].data;
      break;
    // The field's symbol comes from the record expression's type. Example: for s.b, where s has
    // the record fields (a, b), value 1 yields b. An empty record or type, no fields, or an index
    // out of range yields empty.
    case DOT: {
      const expression_t &record = node->sub[0];
      if (record.empty() || record.data->type.empty())
        return symbol_t();
      frame_t fields = record.data->type.getRecordFields();
      if (fields.empty() || node->value < 0 || node->value >= fields.getSize())
        return symbol_t();
      return fields[node->value];
    }
    default:
      return symbol_t();
    }
    // Reached only when the followed slot held an empty handle.
    if (!node)
      return symbol_t();
  }
}

int32_t expression_t::getPrecedence() const {
  assert(data);
  // MULT (80) ranks above PLUS (70), which ranks above LT (50), EQ (40), AND (25) and ASSIGN (10).
  // The temporal operators and LIST get -1; SYNC and unknown kinds get 0.
  switch (data->kind) {
  case PLUS:
  case MINUS:
    return 70;
  case MULT:
  case DIV:
  case MOD:
    return 80;
  case BIT_AND:
    return 37;
  case BIT_OR:
    return 30;
  case BIT_XOR:
    return 35;
  case BIT_LSHIFT:
  case BIT_RSHIFT:
    return 60;
  case AND:
    return 25;
  case OR:
    return 20;
  case MIN:
  case MAX:
    return 55;
  case RATE:
    return 100;
  case LT:
  case LE:
  case GE:
  case GT:
    return 50;
  case EQ:
  case NEQ:
    return 40;
  case NOT:
    return 90;
  case FORALL:
  case EXISTS:
    return 13;
  case ASSIGN:
  case ASSPLUS:
  case ASSMINUS:
  case ASSDIV:
  case ASSMOD:
  case ASSMULT:
  case ASSAND:
  case ASSOR:
  case ASSXOR:
  case ASSLSHIFT:
  case ASSRSHIFT:
    return 10;
  case EF:
  case EG:
  case AF:
  case AG:
  case LEADSTO:
    return -1;
  case IDENTIFIER:
  case CONSTANT:
  case DEADLOCK:
  case FUNCALL:
    return 110;
  case ARRAY:
  case POSTINCREMENT:
  case PREINCREMENT:
  case POSTDECREMENT:
  case PREDECREMENT:
  case DOT:
    return 100;
  case UNARY_MINUS:
    return 90;
  case LIST:
    return -1;
  case INLINEIF:
    return 15;
  case COMMA:
    return 5;
  case SYNC:
    return 0;
  default:
    return 0;
  }
}

bool expression_t::equal(const expression_t &other) const {
  // Pairs still to compare; an explicit stack keeps deep trees off the
  // call stack.
  std::vector<std::pair<const expression_data *, const expression_data *>> todo{{data, other.data}};
  while (!todo.empty()) {
    auto [a, b] = todo.back();
    todo.pop_back();
    // The same node, or two empty handles: equal without looking further.
    if (a == b)
      continue;
    if (!a || !b)
      return false;
    const uint32_t n = arity(a->kind, a->value);
    // Arity is checked before any child is indexed, so two lists of different lengths never read
    // past the shorter array.
    if (n != arity(b->kind, b->value) || a->kind != b->kind || a->value != b->value ||
        a->symbol != b->symbol)
      return false;
    // Pushed in reverse so that sub-expression 0 is popped and compared first.
    for (uint32_t i = n; i-- > 0;)
      todo.emplace_back(a->sub[i].data, b->sub[i].data);
  }
  return true;
}

expression_t expression_t::clone() const {
  assert(data);
  const uint32_t n = arity(data->kind, data->value);
  // The children are shared, not copied. setType on a shared child is seen through both trees,
  // while reassigning a slot of the clone leaves the original's slot as it was.
  expression_t e = make(data->position, data->kind, data->value, n);
  e.data->symbol = data->symbol;
  e.data->type = data->type;
  for (uint32_t i = 0; i < n; ++i)
    e.data->sub[i] = data->sub[i];
  return e;
}

} // namespace ZOLT
