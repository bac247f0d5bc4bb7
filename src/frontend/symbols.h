#ifndef ZARVIK_FRONTEND_SYMBOLS_H
#define ZARVIK_FRONTEND_SYMBOLS_H

// Types, symbols and scopes of the model language, and integer ranges.
//
// `type_t`, `symbol_t` and `frame_t` are handles of one pointer to a shared,
// reference-counted node. Copying a handle shares the node and counts up;
// assignment takes the new reference before releasing the old one; the
// destructor releases; a node is freed when its count reaches 0 (the
// counting is in refcount.h). `==` is identity of the node. The empty
// (default) handle may be copied, compared and tested with `empty`; every
// other accessor expects a non-empty handle (checked by assert).
// Single-threaded: counts are plain integers.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace ZOLT {

class expression_t;
class symbol_t;
class frame_t;

/// A type: one of the predefined base types, refined by prefix flags
/// (`prefix::prefix_t`), an element or result type (`getSub`), a frame of
/// fields or parameters, an array size type and integer range bounds.
///
/// A type is classified by comparing `getBase()` with the predefined
/// constants below by identity; types are never compared structurally here.
class type_t {
public:
  struct type_data;

  constexpr type_t() noexcept : data(nullptr) {}
  type_t(const type_t &other) noexcept;
  type_t(type_t &&other) noexcept : data(other.data) { other.data = nullptr; }
  type_t &operator=(const type_t &other) noexcept;
  type_t &operator=(type_t &&other) noexcept;
  ~type_t();

  bool empty() const { return data == nullptr; }
  bool operator==(const type_t &other) const { return data == other.data; }
  bool operator!=(const type_t &other) const { return data != other.data; }

  /// The predefined type this type refines; a predefined type is its own base.
  type_t getBase() const;
  /// Element type of an array, result type of a function, named type of a
  /// type name; empty otherwise.
  type_t getSub() const;
  /// Index type of an array (an integer range type or a scalar set).
  type_t getArraySize() const;
  /// Bounds (lower, upper) of an integer or scalar-set type; empty otherwise.
  std::pair<expression_t, expression_t> getRange() const;
  /// The frame field under three names, by the caller's intent.
  frame_t getFrame() const;
  frame_t getParameters() const;
  frame_t getRecordFields() const;

  /// Levels of nesting: 0 for the empty handle, a predefined type and an
  /// integer or scalar-set type; otherwise one more than the deepest of the
  /// element or result type, the array size type, the named type and the
  /// types of the frame's symbols when this type was made (a symbol added
  /// to the frame later is not counted). Every walk over a type recurses
  /// about this deep; the builders refuse types deeper than kMaxDepth.
  int32_t getDepth() const;
  /// The deepest nesting a model may declare. Far beyond any real model,
  /// and low enough that the recursive walks over types (checking, sizing,
  /// printing, comparing, releasing) stay well inside the stack.
  static constexpr int32_t kMaxDepth = 1000;

  /// True when any of `bits` is set in the prefix word.
  bool hasPrefix(int32_t bits) const;
  /// A new type sharing every field of this one, with `bits` set (flag true)
  /// or cleared (flag false). This type is unchanged; the base is kept.
  type_t setPrefix(bool flag, int32_t bits) const;

  // Factories: a new type with prefix 0 and the named fields set.
  static type_t createInteger(expression_t lower, expression_t upper);   // base INT
  static type_t createScalarSet(expression_t lower, expression_t upper); // base SCALAR
  static type_t createRecord(frame_t fields);                            // base RECORD
  static type_t createFunction(frame_t parameters, type_t result);       // base FUNCTION
  static type_t createArray(type_t size, type_t element);                // base ARRAY
  static type_t createTypeName(type_t named);                            // base TYPENAME
  static type_t createTemplate(frame_t parameters);                      // base TEMPLATE
  static type_t createProcess(frame_t frame);                            // base PROCESS

  /// The text of the type: "null" for the empty handle; the base name
  /// ("int", "bool", "clock", "channel", "scalar", "invariant", "guard",
  /// "diff", "constraint", "struct { T name; ... }", otherwise "unknown")
  /// followed by "[size-type]" per array level, outermost first. Neither
  /// ranges nor prefix flags are printed.
  std::string toString() const;

  // The twenty-two predefined types. They exist before any dynamic
  // initialisation runs (constant-initialised) and are never freed, so
  // other static initialisers may use them.
  static const type_t UNKNOWN, VOID, CLOCK, INT, BOOL, LOCATION, CHANNEL, TEMPLATE, INSTANCE,
      FUNCTION, ARRAY, RECORD, PROCESS, TYPENAME, INVARIANT, INVARIANT_WR, GUARD, DIFF, CONSTRAINT,
      COST, RATE, SCALAR;

private:
  /// Adopts a node without counting: only for the constant-initialised
  /// predefined handles.
  constexpr type_t(type_data *node, std::nullptr_t) noexcept : data(node) {}
  explicit type_t(type_data *node) noexcept; // counts up
  type_data *data;
};

/// A named entry of a scope: name, type, owning frame and a pointer to the
/// record the name stands for (never owned). Made only by
/// `frame_t::addSymbol`.
///
/// Symbols are ordered by creation: a symbol made earlier is less (the
/// empty handle before all). Since the builders create symbols in
/// declaration order, sets and maps keyed by symbols (constants, the
/// constant valuation, change and dependency sets, instance arguments)
/// iterate in declaration order, the same in every run, where an order by
/// address would vary.
class symbol_t {
public:
  struct symbol_data;

  constexpr symbol_t() noexcept : data(nullptr) {}
  symbol_t(const symbol_t &other) noexcept;
  symbol_t(symbol_t &&other) noexcept : data(other.data) { other.data = nullptr; }
  symbol_t &operator=(const symbol_t &other) noexcept;
  symbol_t &operator=(symbol_t &&other) noexcept;
  ~symbol_t();

  bool empty() const { return data == nullptr; }
  bool operator==(const symbol_t &other) const { return data == other.data; }
  bool operator!=(const symbol_t &other) const { return data != other.data; }
  /// Creation order; the empty handle comes first.
  bool operator<(const symbol_t &other) const;
  /// Hashes by identity, consistent with `==`, for unordered containers
  /// keyed by symbols (whose order of iteration is then unspecified).
  struct Hash {
    std::size_t operator()(const symbol_t &s) const noexcept {
      return std::hash<const void *>()(s.data);
    }
  };

  std::string getName() const;
  type_t getType() const;
  void setType(type_t type);
  void *getData();
  const void *getData() const;
  void setData(void *value);
  /// The frame that made the symbol. The symbol does not keep it alive: the
  /// caller keeps the frame alive while it uses this.
  frame_t getFrame() const;

private:
  friend class frame_t;
  explicit symbol_t(symbol_data *node) noexcept; // counts up
  symbol_data *data;
};

/// A scope: symbols in order of addition, an index by name and an optional
/// parent for lookup. A frame does not keep its parent alive: the creator
/// keeps a parent alive as long as its children are used.
class frame_t {
public:
  struct frame_data;

  constexpr frame_t() noexcept : data(nullptr) {}
  frame_t(const frame_t &other) noexcept;
  frame_t(frame_t &&other) noexcept : data(other.data) { other.data = nullptr; }
  frame_t &operator=(const frame_t &other) noexcept;
  frame_t &operator=(frame_t &&other) noexcept;
  ~frame_t();

  bool empty() const { return data == nullptr; }
  bool operator==(const frame_t &other) const { return data == other.data; }
  bool operator!=(const frame_t &other) const { return data != other.data; }

  /// A new frame without parent.
  static frame_t createFrame();
  /// A new frame whose parent is `parent` (not kept alive by the child).
  /// Expects: parent non-empty.
  static frame_t createFrame(const frame_t &parent);

  /// Appends a new symbol owned by this frame. A non-empty name is indexed,
  /// replacing an earlier entry of the same name (the earlier symbol stays
  /// listed but is no longer found by name); an empty name is never indexed.
  symbol_t addSymbol(const std::string &name, type_t type, void *userData = nullptr);
  /// Appends every symbol of `other` in order, sharing them (their owner
  /// stays `other`), and indexes their non-empty names. An empty `other`
  /// adds nothing.
  void addAll(const frame_t &other);

  int32_t getSize() const;
  /// Expects: 0 <= index < getSize().
  symbol_t operator[](int32_t index) const;
  /// Position of the symbol the name index holds here; -1 when none.
  int32_t indexOf(const std::string &name) const;
  /// Innermost, most recently added symbol of that name in this frame or
  /// its ancestors, stored into `out` (true); false and `out` unchanged when
  /// there is none.
  bool resolve(const std::string &name, symbol_t &out) const;

  bool hasParent() const;
  /// Throws NoParentException when the frame has no parent.
  frame_t getParent() const;

private:
  friend class type_t;
  friend class symbol_t;
  explicit frame_t(frame_data *node) noexcept; // counts up
  frame_data *data;
};

/// Raised by `frame_t::getParent` on a frame without parent.
class NoParentException : public std::exception {
public:
  const char *what() const noexcept override { return "NoParentException"; }
};

/// A closed interval of integers; empty when upper < lower.
struct range_t {
  int32_t lower;
  int32_t upper;

  /// The empty range (INT32_MAX, INT32_MIN).
  range_t() : lower(INT32_MAX), upper(INT32_MIN) {}
  explicit range_t(int32_t value) : lower(value), upper(value) {}
  range_t(int32_t l, int32_t u) : lower(l), upper(u) {}

  bool operator==(const range_t &o) const { return lower == o.lower && upper == o.upper; }
  bool operator!=(const range_t &o) const { return !(*this == o); }

  /// (larger lower bound, smaller upper bound).
  range_t intersect(const range_t &o) const {
    return range_t(lower > o.lower ? lower : o.lower, upper < o.upper ? upper : o.upper);
  }
  /// (smaller lower bound, larger upper bound).
  range_t join(const range_t &o) const {
    return range_t(lower < o.lower ? lower : o.lower, upper > o.upper ? upper : o.upper);
  }
  /// This lower bound is at most the other's; upper bounds are not looked at.
  bool lowerNotAbove(const range_t &o) const { return lower <= o.lower; }
  bool contains(int32_t v) const { return lower <= v && v <= upper; }
  bool isEmpty() const { return upper < lower; }
  /// Number of values: 0 when empty, else upper - lower + 1 taken modulo
  /// 2^32, so the full range INT32_MIN .. INT32_MAX also answers 0.
  uint32_t size() const { return isEmpty() ? 0u : uint32_t(int64_t(upper) - int64_t(lower) + 1); }
};

} // namespace ZOLT

#include "frontend/expression.h"

#endif
