/*
 * Implements reference-counted symbol and frame handles over nodes defined here. A frame node owns
 * its symbols through counted handles and keeps a map from name to position for lookup. A symbol's
 * pointer to its frame and a frame's pointer to its parent are not counted. So no cycle of counts
 * forms, but a frame reached that way must be kept alive by some other handle. Every new symbol
 * takes the next number from one counter shared by the whole process, and that number alone orders
 * symbols.
 */
#include "frontend/symbols.h"

#include "frontend/refcount.h"

#include <cassert>
#include <map>
#include <vector>

namespace ZOLT {

struct symbol_t::symbol_data {
  // Number of handles that point to this node. The node is deleted when the last handle lets go.
  int32_t count;
  frame_t::frame_data *frame; // owner; not counted
  type_t type;
  void *user; // never owned
  std::string name;
  uint64_t serial; // creation order, for a run-independent order
};

struct frame_t::frame_data {
  // A frame starts at 0 and is raised to 1 by the handle that `createFrame` returns.
  int32_t count = 0;
  bool hasParent = false;
  frame_data *parent = nullptr; // not counted
  std::vector<symbol_t> symbols;
  // Maps a name to its position in `symbols`. A later symbol with the same name overwrites the
  // entry, and unnamed symbols are never entered.
  std::map<std::string, int32_t> index;
};

namespace {
// Never reset. Each call to `addSymbol` takes one value, so serials grow by one in creation order
// across all frames.
uint64_t nextSerial = 0;
}

// --- symbol_t ---------------------------------------------------------------

symbol_t::symbol_t(symbol_data *node) noexcept : data(node) { refcount::retain(data); }
symbol_t::symbol_t(const symbol_t &other) noexcept : data(other.data) { refcount::retain(data); }
symbol_t::~symbol_t() { refcount::release(data); }

symbol_t &symbol_t::operator=(const symbol_t &other) noexcept {
  refcount::assign(data, other.data);
  return *this;
}

symbol_t &symbol_t::operator=(symbol_t &&other) noexcept {
  refcount::moveAssign(data, other.data);
  return *this;
}

// An empty handle sorts before every non-empty one, and two empty handles are equal. With a empty
// and b non-empty, a<b is true because `!data` holds, and b<a is false because `other.data` is
// null.
bool symbol_t::operator<(const symbol_t &other) const {
  if (!other.data)
    return false;
  return !data || data->serial < other.data->serial;
}

std::string symbol_t::getName() const {
  assert(data);
  return data->name;
}

type_t symbol_t::getType() const {
  assert(data);
  return data->type;
}

void symbol_t::setType(type_t type) {
  assert(data);
  data->type = std::move(type);
}

void *symbol_t::getData() {
  assert(data);
  return data->user;
}

const void *symbol_t::getData() const {
  assert(data);
  return data->user;
}

void symbol_t::setData(void *value) {
  assert(data);
  data->user = value;
}

// Builds a new counted handle from the uncounted owner pointer, so the owning frame must still
// exist when this is called.
frame_t symbol_t::getFrame() const {
  assert(data);
  return frame_t(data->frame);
}

// --- frame_t ----------------------------------------------------------------

frame_t::frame_t(frame_data *node) noexcept : data(node) { refcount::retain(data); }
frame_t::frame_t(const frame_t &other) noexcept : data(other.data) { refcount::retain(data); }
frame_t::~frame_t() { refcount::release(data); }

frame_t &frame_t::operator=(const frame_t &other) noexcept {
  refcount::assign(data, other.data);
  return *this;
}

frame_t &frame_t::operator=(frame_t &&other) noexcept {
  refcount::moveAssign(data, other.data);
  return *this;
}

// The new node has count 0, and the handle constructor retains it, so the result holds the only
// reference (count 1).
frame_t frame_t::createFrame() { return frame_t(new frame_data()); }

// The child does not retain its parent. The parent frame has to be kept alive by another handle
// for as long as the child's scope chain is used.
frame_t frame_t::createFrame(const frame_t &parent) {
  assert(parent.data);
  frame_data *node = new frame_data();
  node->hasParent = true;
  node->parent = parent.data;
  return frame_t(node);
}

symbol_t frame_t::addSymbol(const std::string &name, type_t type, void *userData) {
  assert(data);
  // The node starts at count 0. The local handle raises it to 1, and the frame's copy in the
  // vector raises it to 2.
  symbol_t symbol(
      new symbol_t::symbol_data{0, data, std::move(type), userData, name, nextSerial++});
  data->symbols.push_back(symbol);
  // Adding "x" twice keeps both symbols, but the index now points to position 1. From then on,
  // `indexOf` and `resolve` find the second one.
  if (!name.empty())
    data->index[name] = int32_t(data->symbols.size() - 1);
  return symbol;
}

// The symbol nodes are shared, not copied, so `getFrame` on an added symbol still answers its
// original frame.
void frame_t::addAll(const frame_t &other) {
  assert(data);
  if (!other.data)
    return;
  // Read the size once: adding a frame to itself appends its symbols once.
  const size_t n = other.data->symbols.size();
  for (size_t i = 0; i < n; ++i) {
    symbol_t symbol = other.data->symbols[i];
    data->symbols.push_back(symbol);
    if (!symbol.data->name.empty())
      data->index[symbol.data->name] = int32_t(data->symbols.size() - 1);
  }
}

int32_t frame_t::getSize() const {
  assert(data);
  return int32_t(data->symbols.size());
}

symbol_t frame_t::operator[](int32_t index) const {
  assert(data);
  assert(index >= 0 && size_t(index) < data->symbols.size());
  return data->symbols[size_t(index)];
}

int32_t frame_t::indexOf(const std::string &name) const {
  assert(data);
  auto it = data->index.find(name);
  // Answers -1 for a name not in this frame. Parent frames are not searched, unlike `resolve`.
  return it == data->index.end() ? -1 : it->second;
}

bool frame_t::resolve(const std::string &name, symbol_t &out) const {
  assert(data);
  // Iterative: scope chains follow the nesting of blocks in a text.
  for (const frame_data *f = data; f; f = f->hasParent ? f->parent : nullptr) {
    auto it = f->index.find(name);
    if (it != f->index.end()) {
      // `out` is assigned only when the name is found. On failure it keeps its earlier value.
      out = f->symbols[size_t(it->second)];
      return true;
    }
  }
  return false;
}

bool frame_t::hasParent() const {
  assert(data);
  return data->hasParent;
}

// A root frame throws NoParentException, so callers that are unsure should check `hasParent`
// first.
frame_t frame_t::getParent() const {
  assert(data);
  if (!data->hasParent)
    throw NoParentException();
  return frame_t(data->parent);
}

} // namespace ZOLT
