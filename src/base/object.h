#ifndef ZARVIK_BASE_OBJECT_H
#define ZARVIK_BASE_OBJECT_H

#include <cassert>
#include <cstdint>

namespace base {

/// Root of every object shared by reference.
///
/// An object is born with `count` 0: nobody owns it yet. Every holder adds
/// one to `count` in place when it keeps a pointer (a handle does it when it
/// is copied or assigned) and calls `release` when it lets go. The release
/// that brings the count to 0 destroys the object, so a holder must not touch
/// the object after releasing its last reference. An object that nobody ever
/// took a reference to is never destroyed this way: its creator deletes it.
///
/// Single-threaded: the count is a plain integer.
class Object {
public:
  int32_t count = 0;

  Object() = default;
  Object(const Object &) : count(0) {} // a copy has its own holders
  Object &operator=(const Object &) { return *this; }
  virtual ~Object() = default;

  /// Deletes the object through its virtual destructor.
  virtual void destroy() { delete this; }

  /// Takes one reference away; at 0 the object is destroyed.
  /// Expects: count > 0.
  void release() {
    assert(count > 0);
    if (--count == 0)
      destroy();
  }
};

} // namespace base

#endif
