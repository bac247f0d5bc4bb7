#ifndef ZARVIK_FRONTEND_REFCOUNT_H
#define ZARVIK_FRONTEND_REFCOUNT_H

// Not base::Handle: these handles are classes of their own over nodes complete only in .cpp files.
//
// The reference counting behind the front end's handles (type_t, symbol_t,
// frame_t, expression_t). Each handle is one pointer to a node that has a
// public `int32_t count`; these functions keep that count. Only the source
// files that define a node include this header, where the node is complete.
// Single-threaded: counts are plain integers.

namespace ZOLT {
namespace refcount {

/// Takes one reference to `node` (null allowed).
template <class Node> void retain(Node *node) noexcept {
  if (node)
    ++node->count;
}

/// Drops one reference to `node` (null allowed); dropping the last one
/// deletes the node.
template <class Node> void release(Node *node) noexcept {
  if (node && --node->count == 0)
    delete node;
}

/// Copy assignment of a handle: `slot` takes a reference to `node`, then
/// `drop` lets go of the node it held. Taking the new reference first keeps
/// self-assignment, and assignment of a node that only the old node kept
/// alive, safe. `drop` releases one reference (a handle whose nodes own
/// trees passes its own, non-recursive release).
template <class Node, class Drop = void (*)(Node *) noexcept>
void assign(Node *&slot, Node *node, Drop drop = &release<Node>) noexcept {
  retain(node);
  Node *old = slot;
  slot = node;
  drop(old);
}

/// Move assignment of a handle: `slot` takes over the reference `from`
/// held, and `from` is left empty; then `drop` lets go of the node `slot`
/// held. Moving a handle onto itself changes nothing.
template <class Node, class Drop = void (*)(Node *) noexcept>
void moveAssign(Node *&slot, Node *&from, Drop drop = &release<Node>) noexcept {
  if (&slot == &from)
    return;
  Node *old = slot;
  slot = from;
  from = nullptr;
  drop(old);
}

} // namespace refcount
} // namespace ZOLT

#endif
