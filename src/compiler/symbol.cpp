/*
 * Builds and keeps the compile-time `Symbol` tree. `addSymbol` makes one child per front-end name
 * and recurses on the type's base into array elements, record fields, process members and a
 * function's result. `addFrame` applies it to a whole frame, then records `frameIndex` and the
 * front-end symbol through `setSymbol`. `setSymbol` calls the parent's `reindex`, so that `find`
 * resolves a symbol with one hashed look-up per scope on the way to the root. Offsets are stored
 * relative to the parent and summed up the parent chain by `getOffset`; `setOffset` reverses that
 * sum.
 */
#include "compiler/symbol.h"

#include "frontend/constants.h"
#include "frontend/declarations.h"
#include "frontend/system.h"

#include <cassert>
#include <utility>

namespace compiler {

namespace {

// The prefixes an array or record passes on to its elements and fields.
constexpr int32_t kInheritedPrefixes = ZOLT::prefix::CONSTANT | ZOLT::prefix::META;

// Only ever sets prefixes, never clears them: an element that is constant stays constant under a
// non-constant array.
ZOLT::type_t inheritPrefixes(const ZOLT::type_t &from, ZOLT::type_t to) {
  if (from.hasPrefix(ZOLT::prefix::CONSTANT))
    to = to.setPrefix(true, ZOLT::prefix::CONSTANT);
  if (from.hasPrefix(ZOLT::prefix::META))
    to = to.setPrefix(true, ZOLT::prefix::META);
  return to;
}

// Bases that make a leaf child with no subtree under it.
bool isScalarBase(const ZOLT::type_t &base) {
  return base == ZOLT::type_t::INT || base == ZOLT::type_t::BOOL || base == ZOLT::type_t::CLOCK ||
         base == ZOLT::type_t::CHANNEL || base == ZOLT::type_t::LOCATION ||
         base == ZOLT::type_t::SCALAR;
}

} // namespace

Symbol::Symbol(std::string name, ZOLT::type_t type)
    : name(std::move(name)), type(std::move(type)) {}

Symbol::~Symbol() {
  // Unlink the sibling chain one node at a time: each node is destroyed
  // with an empty `next`, so no destructor runs inside another one along
  // the chain.
  base::Handle<Symbol> rest = std::move(next);
  // A count of 1 means only `rest` holds the node; a node held elsewhere ends the loop, and
  // releasing `rest` then only drops its count.
  while (rest && rest->count == 1) {
    // `next` is taken out before the node is freed, so the freed node has an empty `next` and its
    // destructor does not recurse. For a chain a→b→c: b loses its link to c and is freed, then c
    // is freed.
    base::Handle<Symbol> after = std::move(rest->next);
    rest = std::move(after);
  }
}

Symbol *Symbol::addChild(const std::string &childName, const ZOLT::type_t &childType) {
  base::Handle<Symbol> child(new Symbol(childName, childType));
  child->parent = this;
  Symbol *raw = child.get();
  // Children keep the order of the calls; the "first child" rule of `find` relies on that order.
  if (lastChild)
    lastChild->next = std::move(child);
  else
    firstChild = std::move(child);
  lastChild = raw;
  return raw;
}

Symbol *Symbol::addSymbol(const std::string &childName, const ZOLT::type_t &childType,
                          void *childDeclaration) {
  const ZOLT::type_t base = childType.getBase();
  Symbol *child = nullptr;
  if (isScalarBase(base)) {
    child = addChild(childName, childType);
    child->reference = childType.hasPrefix(ZOLT::prefix::REFERENCE);
    child->declaration = childDeclaration;
  } else if (base == ZOLT::type_t::ARRAY) {
    child = addChild(childName, childType);
    child->reference = childType.hasPrefix(ZOLT::prefix::REFERENCE);
    child->declaration = childDeclaration;
    // The unnamed element child records no symbol, so `find` never answers it. For int[2][3] this
    // gives int[3], whose own element child is int.
    child->addSymbol("", inheritPrefixes(childType, childType.getSub()), childDeclaration);
  } else if (base == ZOLT::type_t::RECORD) {
    child = addChild(childName, childType);
    child->reference = childType.hasPrefix(ZOLT::prefix::REFERENCE);
    child->declaration = childDeclaration;
    const ZOLT::frame_t fields = childType.getRecordFields();
    for (int32_t i = 0; i < fields.getSize(); ++i) {
      ZOLT::symbol_t field = fields[i];
      Symbol *f = child->addSymbol(field.getName(), inheritPrefixes(childType, field.getType()),
                                   field.getData());
      // A field of a base that `addSymbol` rejects comes back null and gets no index or symbol.
      if (f) {
        f->frameIndex = i;
        f->setSymbol(field);
      }
    }
  } else if (base == ZOLT::type_t::PROCESS) {
    child = addChild(childName, childType);
    child->declaration = childDeclaration;
    // The declaration is read as an `instance_t`; a null one, or one without a template, leaves
    // the process with no members.
    auto *instance = static_cast<ZOLT::instance_t *>(childDeclaration);
    if (instance && instance->templ) {
      const ZOLT::frame_t frame = instance->templ->frame;
      for (int32_t i = 0; i < frame.getSize(); ++i) {
        ZOLT::symbol_t member = frame[i];
        Symbol *m = child->addSymbol(member.getName(), member.getType(), member.getData());
        if (!m)
          continue;
        m->frameIndex = i;
        m->setSymbol(member);
        auto argument = instance->arguments.find(member);
        if (argument != instance->arguments.end()) {
          m->bound = true;
          m->hasInitialiser = true;
          // The argument expression stands in as the member's initialiser.
          m->initialiser = argument->second;
        }
      }
    }
    // Returns early so the variable-initialiser step below, which casts the declaration to
    // `variable_t`, is skipped for processes.
    return child;
  } else if (base == ZOLT::type_t::FUNCTION) {
    child = addChild(childName, childType);
    child->declaration = childDeclaration;
    // Added first, so `getFirstChild` gives the result. Its null declaration means it takes no
    // initialiser.
    child->addSymbol("return value", childType.getSub(), nullptr);
    return child;
  } else if (base == ZOLT::type_t::VOID) {
    addChild(childName, childType);
    // Answering null makes `addFrame` set no `frameIndex` or symbol on the void child.
    return nullptr;
  } else {
    return nullptr;
  }

  if (childDeclaration) {
    ZOLT::type_t inner = childType;
    while (inner.getBase() == ZOLT::type_t::ARRAY)
      inner = inner.getSub();
    const ZOLT::type_t innerBase = inner.getBase();
    // Clock, channel and location elements take no initialiser. For example, bool[4] looks through
    // to bool and takes one.
    if (innerBase == ZOLT::type_t::INT || innerBase == ZOLT::type_t::BOOL ||
        innerBase == ZOLT::type_t::SCALAR || innerBase == ZOLT::type_t::RECORD) {
      child->hasInitialiser = true;
      child->initialiser = static_cast<ZOLT::variable_t *>(childDeclaration)->initialiser;
    }
  }
  return child;
}

void Symbol::addFrame(const ZOLT::frame_t &frame) {
  for (int32_t i = 0; i < frame.getSize(); ++i) {
    ZOLT::symbol_t s = frame[i];
    Symbol *child = addSymbol(s.getName(), s.getType(), s.getData());
    if (child) {
      child->frameIndex = i;
      child->setSymbol(s);
    }
  }
}

void Symbol::setSymbol(ZOLT::symbol_t s) {
  ZOLT::symbol_t old = std::move(symbol);
  symbol = std::move(s);
  if (parent)
    parent->reindex(this, old);
}

void Symbol::reindex(Symbol *child, const ZOLT::symbol_t &old) {
  assert(child->parent == this);
  if (old == child->symbol)
    return;
  // The walks below run only when a child gives up a symbol it answers for,
  // or takes one that a later sibling has already: the compiler records
  // each front-end symbol once, on the child it has just appended, so
  // neither walk runs while it builds a tree.
  if (!old.empty()) {
    auto entry = childIndex.find(old);
    // The index is touched only if it pointed at this child. The walk from the first child then
    // finds the earliest remaining holder of `old`.
    if (entry != childIndex.end() && entry->second == child) {
      childIndex.erase(entry);
      for (Symbol *c = firstChild.get(); c; c = c->next.get()) {
        if (c->symbol == old) {
          childIndex.emplace(old, c);
          break;
        }
      }
    }
  }
  if (child->symbol.empty())
    return;
  auto entry = childIndex.emplace(child->symbol, child);
  // True when the symbol was newly inserted or already mapped to this child.
  if (entry.second || entry.first->second == child)
    return;
  // Another child has it already: the earlier of the two wins.
  for (Symbol *c = child->next.get(); c; c = c->next.get()) {
    if (c == entry.first->second) {
      entry.first->second = child;
      break;
    }
  }
}

Symbol *Symbol::find(const ZOLT::symbol_t &s) {
  // Unnamed children (array elements, "return value") record no symbol:
  // an empty handle must not find them.
  if (s.empty())
    return nullptr;
  // Inner scopes are searched first, so they shadow outer ones.
  for (Symbol *scope = this; scope; scope = scope->parent) {
    const auto entry = scope->childIndex.find(s);
    if (entry != scope->childIndex.end())
      return entry->second;
  }
  return nullptr;
}

Symbol *Symbol::findField(int32_t index) {
  for (Symbol *child = firstChild.get(); child; child = child->next.get()) {
    // `frameIndex` defaults to 0, so children that never had it set also match index 0.
    if (child->frameIndex == index)
      return child;
  }
  return nullptr;
}

int32_t Symbol::getOffset() const {
  int32_t cell = 0;
  // With a parent at absolute cell 10 and a child offset of 3, the answer is 13.
  for (const Symbol *s = this; s; s = s->parent)
    cell += s->offset;
  return cell;
}

void Symbol::setOffset(int32_t cell) { offset = parent ? cell - parent->getOffset() : cell; }

int32_t Symbol::getSize() const {
  if (!firstChild)
    return size;
  int32_t sum = 0;
  // Sums the children's own `size` fields, not their `getSize`. For an array over [0, 4] whose
  // element has size 2, the result is 2 × 5 = 10.
  for (const Symbol *child = firstChild.get(); child; child = child->next.get())
    sum += child->size;
  if (type.getBase() == ZOLT::type_t::ARRAY)
    sum *= upper - lower + 1;
  return sum;
}

} // namespace compiler
