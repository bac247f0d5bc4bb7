#ifndef ZARVIK_COMPILER_SYMBOL_H
#define ZARVIK_COMPILER_SYMBOL_H

// The compile-time tree of declarations.
//
// While a system is compiled, a tree of `Symbol`s mirrors its declarations:
// the root stands for the global declarations, its children for the global
// names, a process's children for its template's parameters and local names,
// a record's children for its fields, an array's one child for its element
// type, a function's first child for its result ("return value"), followed
// by its parameters and locals. Each `Symbol` ties a front-end symbol to the
// cells of the `VariableTable` that hold it: its offset relative to its
// parent, its size in cells and, for arrays, its index range. The compiler
// sets offsets, sizes and ranges; building the tree sets none of them.
//
// Ownership: a `Symbol` holds a counted reference to its first child and to
// its next sibling, so a tree lives as long as its root. The parent link and
// `declaration` are plain pointers, never owned. Destroying a `Symbol`
// releases its sibling chain without recursion on the chain's length, so a
// scope of hundreds of thousands of names is released safely.
//
// Lookup: every `Symbol` keeps an index from the front-end symbols of its
// children to the first child (in order) that records each, so that name
// resolution costs one hashed step per scope rather than a walk over
// every sibling; a generated model may declare hundreds of thousands of
// names in one scope. The front-end symbol is therefore set only through
// `setSymbol`, which keeps the parent's index in step.

#include "base/handle.h"
#include "base/object.h"
#include "frontend/expression.h"
#include "frontend/symbols.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace compiler {

class Symbol : public base::Object {
public:
  /// Empty for the element child of an array.
  std::string name;
  ZOLT::type_t type;
  bool hasInitialiser = false;
  /// The declaration's initialiser, or the argument bound to a process
  /// parameter; possibly empty.
  ZOLT::expression_t initialiser;
  /// A process (or function) parameter that receives an argument.
  bool bound = false;
  /// The type carries the reference prefix: the cell holds a cell number.
  bool reference = false;
  /// Index range of an array, set by the compiler.
  int32_t lower = 0;
  int32_t upper = 0;
  /// Number of cells, set by the compiler.
  int32_t size = 0;
  /// Position of the front-end symbol in the frame it came from.
  int32_t frameIndex = 0;
  /// Cell offset relative to the parent.
  int32_t offset = 0;
  /// The front-end record behind the symbol (a `ZOLT::variable_t`,
  /// `ZOLT::instance_t`, `ZOLT::function_t` or `ZOLT::location_t`), or null;
  /// not owned.
  void *declaration = nullptr;
  base::Handle<Symbol> firstChild;
  base::Handle<Symbol> next;
  /// Not counted; null at the root.
  Symbol *parent = nullptr;

  Symbol() = default;
  Symbol(std::string name, ZOLT::type_t type);
  /// Releases the sibling chain iteratively, then the children.
  ~Symbol() override;
  Symbol(const Symbol &) = delete;
  Symbol &operator=(const Symbol &) = delete;

  /// Appends a new child with that name and type at the end of the children
  /// and sets its parent. Returns it (owned by this symbol).
  Symbol *addChild(const std::string &name, const ZOLT::type_t &type);

  /// Builds the subtree for one front-end name under this symbol, by the
  /// base of `type`: scalars (int, bool, clock, channel, location, scalar)
  /// one child; an array a child with one unnamed element child (the
  /// array's const and meta prefixes passed down); a record a child with one
  /// child per field (prefixes passed down, `frameIndex` and `symbol` set);
  /// a process (declaration: its `ZOLT::instance_t`) a child with one member
  /// per symbol of its template's frame, parameters that the instance binds
  /// marked `bound` with the argument as initialiser; a function
  /// (declaration: its `ZOLT::function_t`) a child with a "return value"
  /// child of the result type. A void type makes a child but answers null;
  /// any other base makes nothing and answers null. A child made with a
  /// declaration whose type, past its array levels, is int, bool, scalar or
  /// record gets `hasInitialiser` and the variable record's initialiser.
  /// Returns the new child or null; offsets, sizes and ranges stay 0.
  Symbol *addSymbol(const std::string &name, const ZOLT::type_t &type, void *declaration);

  /// `addSymbol` for each symbol of `frame` in order, with its user data as
  /// declaration; each resulting child gets its `frameIndex` and `symbol`.
  void addFrame(const ZOLT::frame_t &frame);

  /// The front-end symbol, empty where none is recorded.
  const ZOLT::symbol_t &getSymbol() const { return symbol; }

  /// Records `s` (possibly empty) as the front-end symbol and updates the
  /// parent's index, so that `find` keeps answering the first child in
  /// order for the old and the new symbol alike.
  void setSymbol(ZOLT::symbol_t s);

  /// The first child whose front-end symbol is `s` (by identity), searched
  /// here, then in the parent and so up to the root; null when none has it
  /// or when `s` is empty. One hashed look-up per scope passed.
  Symbol *find(const ZOLT::symbol_t &s);

  /// The first child whose `frameIndex` is `index`, or null.
  Symbol *findField(int32_t index);

  /// The absolute cell number: `offset` plus the parent's absolute offset.
  int32_t getOffset() const;

  /// Sets `offset` so that `getOffset` answers `cell`.
  void setOffset(int32_t cell);

  /// Without children `size`; with children the sum of their `size`
  /// fields, times (upper - lower + 1) when this symbol's type is an array.
  int32_t getSize() const;

  /// The first child (an array's element, a function's "return value"), or
  /// null.
  Symbol *getFirstChild() const { return firstChild.get(); }
  Symbol *getNext() const { return next.get(); }

private:
  /// Brings `childIndex` in line after `child` changed its front-end symbol
  /// from `old`. Expects `child` to be one of the children.
  void reindex(Symbol *child, const ZOLT::symbol_t &old);

  /// Empty where none is recorded; see `setSymbol`.
  ZOLT::symbol_t symbol;
  /// The last child, or null; kept so that appending is constant time.
  Symbol *lastChild = nullptr;
  /// For each non-empty front-end symbol among the children, the first
  /// child in order that records it. The children are owned through the
  /// sibling chain; these pointers are not counted.
  std::unordered_map<ZOLT::symbol_t, Symbol *, ZOLT::symbol_t::Hash> childIndex;
};

} // namespace compiler

#endif
