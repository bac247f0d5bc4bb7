/*
 * Defines the node behind type_t handles and builds types from it. Twenty-two predefined nodes
 * live in a static array, each its own base, and back the named constants. Every node made by the
 * create functions or by setPrefix is heap-allocated with one of them as base, and is held through
 * reference counts kept by the handle's constructors, destructor and assignments. Composite types
 * record a depth one above their deepest component type. toString peels array layers first, then
 * names the type by its base.
 */
#include "frontend/symbols.h"

#include "frontend/refcount.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <initializer_list>

namespace ZOLT {

// A type node. `base` is a plain pointer: every base is a predefined node,
// and predefined nodes are never freed, so it needs no count.
struct type_t::type_data {
  // Handles referring to the node; a fresh node starts at 0, and the handle that wraps it makes
  // the first count.
  int32_t count;
  // Bit set read by hasPrefix and rebuilt by setPrefix.
  int32_t prefix;
  int32_t depth; // see getDepth
  type_data *base;
  // Result type of a function, element type of an array, or the type a type name stands for.
  type_t sub;
  // Record fields, function or template parameters, or a process frame; getParameters and
  // getRecordFields both read this one field.
  frame_t frame;
  // Array size, held as a type; toString prints it between brackets.
  type_t size;
  // Bounds of an integer or scalar-set range, returned as a pair by getRange.
  expression_t lower;
  expression_t upper;
};

namespace {

// Storage of the predefined nodes: constant-initialised (no code runs to
// make them) and never destroyed, so handles in other static objects may use
// them at any time of start-up and exit. Their counts start far from 0.
union PredefinedNode {
  type_t::type_data node;
  // Each node points its base at itself, so getBase of a predefined constant gives that constant
  // back, and copies made from it by setPrefix keep it as their base.
  constexpr explicit PredefinedNode(type_t::type_data *self)
      : node{INT32_MAX / 2, 0, 0, self, type_t(), frame_t(), type_t(), expression_t(),
             expression_t()} {}
  ~PredefinedNode() {}
};

// Each element is given its own node's address, which lets a constant initialiser make a node its
// own base.
PredefinedNode predefined[22] = {
    PredefinedNode(&predefined[0].node),  PredefinedNode(&predefined[1].node),
    PredefinedNode(&predefined[2].node),  PredefinedNode(&predefined[3].node),
    PredefinedNode(&predefined[4].node),  PredefinedNode(&predefined[5].node),
    PredefinedNode(&predefined[6].node),  PredefinedNode(&predefined[7].node),
    PredefinedNode(&predefined[8].node),  PredefinedNode(&predefined[9].node),
    PredefinedNode(&predefined[10].node), PredefinedNode(&predefined[11].node),
    PredefinedNode(&predefined[12].node), PredefinedNode(&predefined[13].node),
    PredefinedNode(&predefined[14].node), PredefinedNode(&predefined[15].node),
    PredefinedNode(&predefined[16].node), PredefinedNode(&predefined[17].node),
    PredefinedNode(&predefined[18].node), PredefinedNode(&predefined[19].node),
    PredefinedNode(&predefined[20].node), PredefinedNode(&predefined[21].node)};

} // namespace

// The constants take their nodes by index, UNKNOWN at 0 through SCALAR at 21; the create functions
// below use eight of them as bases.
const type_t type_t::UNKNOWN(&predefined[0].node, nullptr);
const type_t type_t::VOID(&predefined[1].node, nullptr);
const type_t type_t::CLOCK(&predefined[2].node, nullptr);
const type_t type_t::INT(&predefined[3].node, nullptr);
const type_t type_t::BOOL(&predefined[4].node, nullptr);
const type_t type_t::LOCATION(&predefined[5].node, nullptr);
const type_t type_t::CHANNEL(&predefined[6].node, nullptr);
const type_t type_t::TEMPLATE(&predefined[7].node, nullptr);
const type_t type_t::INSTANCE(&predefined[8].node, nullptr);
const type_t type_t::FUNCTION(&predefined[9].node, nullptr);
const type_t type_t::ARRAY(&predefined[10].node, nullptr);
const type_t type_t::RECORD(&predefined[11].node, nullptr);
const type_t type_t::PROCESS(&predefined[12].node, nullptr);
const type_t type_t::TYPENAME(&predefined[13].node, nullptr);
const type_t type_t::INVARIANT(&predefined[14].node, nullptr);
const type_t type_t::INVARIANT_WR(&predefined[15].node, nullptr);
const type_t type_t::GUARD(&predefined[16].node, nullptr);
const type_t type_t::DIFF(&predefined[17].node, nullptr);
const type_t type_t::CONSTRAINT(&predefined[18].node, nullptr);
const type_t type_t::COST(&predefined[19].node, nullptr);
const type_t type_t::RATE(&predefined[20].node, nullptr);
const type_t type_t::SCALAR(&predefined[21].node, nullptr);

type_t::type_t(type_data *node) noexcept : data(node) { refcount::retain(data); }
type_t::type_t(const type_t &other) noexcept : data(other.data) { refcount::retain(data); }
type_t::~type_t() { refcount::release(data); }

type_t &type_t::operator=(const type_t &other) noexcept {
  refcount::assign(data, other.data);
  return *this;
}

type_t &type_t::operator=(type_t &&other) noexcept {
  refcount::moveAssign(data, other.data);
  return *this;
}

// Returns a new handle on the base node; for a predefined constant that node is the constant's
// own, so INT.getBase() == INT.
type_t type_t::getBase() const {
  assert(data);
  return type_t(data->base);
}

type_t type_t::getSub() const {
  assert(data);
  return data->sub;
}

type_t type_t::getArraySize() const {
  assert(data);
  return data->size;
}

std::pair<expression_t, expression_t> type_t::getRange() const {
  assert(data);
  return std::make_pair(data->lower, data->upper);
}

frame_t type_t::getFrame() const {
  assert(data);
  return data->frame;
}

// Functions, templates, records and processes keep their lists in the one frame field, so both
// names read it.
frame_t type_t::getParameters() const { return getFrame(); }
frame_t type_t::getRecordFields() const { return getFrame(); }

// True if any of `bits` is set: with prefix 0b101, hasPrefix(0b110) is true and hasPrefix(0b010)
// is false.
bool type_t::hasPrefix(int32_t bits) const {
  assert(data);
  return (data->prefix & bits) != 0;
}

// Leaves this type unchanged and returns a new node with `bits` set or cleared, the same base and
// the same sub, frame, size and bounds; prefix 0b101 with setPrefix(false, 0b100) gives 0b001.
type_t type_t::setPrefix(bool flag, int32_t bits) const {
  assert(data);
  type_data *copy = new type_data(*data);
  copy->count = 0; // counted by the handle made below
  copy->prefix = flag ? (copy->prefix | bits) : (copy->prefix & ~bits);
  return type_t(copy);
}

// An empty handle, each predefined constant and each integer or scalar-set type have depth 0.
int32_t type_t::getDepth() const { return data ? data->depth : 0; }

namespace {
// A node with count 0, no prefix, depth 0 and empty members; the caller fills it in and wraps it
// in a handle, which takes the first count.
type_t::type_data *newNode(type_t::type_data *base) {
  return new type_t::type_data{
      0, 0, 0, base, type_t(), frame_t(), type_t(), expression_t(), expression_t()};
}

// One level more than the deepest of `types` and of the types of the
// symbols of `frame`, saturating so that a sum never overflows.
int32_t depthAbove(std::initializer_list<const type_t *> types, const frame_t &frame) {
  int32_t deepest = 0;
  for (const type_t *t : types)
    deepest = std::max(deepest, t->getDepth());
  // An empty frame contributes nothing, and getSize is asked only of a non-empty one.
  for (int32_t i = 0, n = frame.empty() ? 0 : frame.getSize(); i < n; ++i)
    deepest = std::max(deepest, frame[i].getType().getDepth());
  // At INT32_MAX the depth stays put, so deep nesting cannot wrap around to a negative depth.
  return deepest < INT32_MAX ? deepest + 1 : deepest;
}
} // namespace

// Integer and scalar-set types keep depth 0: their bounds are expressions, not types, and add no
// depth.
type_t type_t::createInteger(expression_t lower, expression_t upper) {
  type_data *node = newNode(INT.data);
  node->lower = std::move(lower);
  node->upper = std::move(upper);
  return type_t(node);
}

type_t type_t::createScalarSet(expression_t lower, expression_t upper) {
  type_data *node = newNode(SCALAR.data);
  node->lower = std::move(lower);
  node->upper = std::move(upper);
  return type_t(node);
}

type_t type_t::createRecord(frame_t fields) {
  type_data *node = newNode(RECORD.data);
  node->frame = std::move(fields);
  // Depth is taken from node->frame, since `fields` has been moved out by now.
  node->depth = depthAbove({}, node->frame);
  return type_t(node);
}

type_t type_t::createFunction(frame_t parameters, type_t result) {
  type_data *node = newNode(FUNCTION.data);
  node->frame = std::move(parameters);
  node->sub = std::move(result);
  node->depth = depthAbove({&node->sub}, node->frame);
  return type_t(node);
}

type_t type_t::createArray(type_t size, type_t element) {
  type_data *node = newNode(ARRAY.data);
  node->size = std::move(size);
  node->sub = std::move(element);
  // Both size and element count: an array of int sized by int has depth 1, and an array of that
  // has depth 2.
  node->depth = depthAbove({&node->size, &node->sub}, frame_t());
  return type_t(node);
}

type_t type_t::createTypeName(type_t named) {
  type_data *node = newNode(TYPENAME.data);
  node->sub = std::move(named);
  node->depth = depthAbove({&node->sub}, frame_t());
  return type_t(node);
}

type_t type_t::createTemplate(frame_t parameters) {
  type_data *node = newNode(TEMPLATE.data);
  node->frame = std::move(parameters);
  node->depth = depthAbove({}, node->frame);
  return type_t(node);
}

type_t type_t::createProcess(frame_t frame) {
  type_data *node = newNode(PROCESS.data);
  node->frame = std::move(frame);
  node->depth = depthAbove({}, node->frame);
  return type_t(node);
}

// Writes an array as its element text followed by one bracketed size per layer, outermost first,
// and names the base types it knows; any other base gives "unknown".
std::string type_t::toString() const {
  if (!data)
    return "null";
  std::string suffix;
  type_t t = *this;
  // Peels array layers: an array sized by int of arrays sized by bool of int leaves the suffix
  // "[int][bool]" and t as int, so the result is "int[int][bool]".
  while (t.getBase() == ARRAY) {
    suffix += "[" + t.getArraySize().toString() + "]";
    t = t.getSub();
    // An array whose element type is empty stops here, with "null" before its suffix.
    if (t.empty())
      return "null" + suffix;
  }
  type_t base = t.getBase();
  std::string text;
  if (base == INT)
    text = "int";
  else if (base == SCALAR)
    text = "scalar";
  else if (base == BOOL)
    text = "bool";
  else if (base == CLOCK)
    text = "clock";
  else if (base == CHANNEL)
    text = "channel";
  else if (base == INVARIANT)
    text = "invariant";
  else if (base == GUARD)
    text = "guard";
  else if (base == DIFF)
    text = "diff";
  else if (base == CONSTRAINT)
    text = "constraint";
  else if (base == RECORD) {
    text = "struct { ";
    frame_t fields = t.getRecordFields();
    // Each field is written as its type, a space, its name and "; ", so a record holding an int x
    // reads "struct { int x; }".
    for (int32_t i = 0; !fields.empty() && i < fields.getSize(); ++i) {
      symbol_t field = fields[i];
      text += field.getType().toString() + " " + field.getName() + "; ";
    }
    text += "}";
  } else
    text = "unknown";
  return text + suffix;
}

} // namespace ZOLT
