#ifndef ZARVIK_BASE_HANDLE_H
#define ZARVIK_BASE_HANDLE_H

#include <cassert>
#include <cstddef>
#include <utility>

namespace base {

/// A counted reference to a shared object: one pointer to a T that has a
/// public `count` and a `release()` (any base::Object does).
///
/// Copying or assigning a handle adds one to the object's `count`;
/// destroying it, or assigning it something else, calls `release()`.
/// Assignment takes the new reference before it releases the old one, so
/// assigning a handle to itself, or to an object that only the old object
/// kept alive, is safe. Moving transfers the reference without touching the
/// count. The empty handle holds null and may be copied, compared and tested.
/// `==` compares identity of the objects.
template <class T> class Handle {
public:
  Handle() = default;
  Handle(std::nullptr_t) {}

  /// Takes one reference to `object` (null allowed).
  explicit Handle(T *object) : object(object) { retain(object); }

  Handle(const Handle &other) : object(other.object) { retain(object); }
  Handle(Handle &&other) noexcept : object(other.object) { other.object = nullptr; }

  /// Converts from a handle of a derived class; takes its own reference.
  template <class U> Handle(const Handle<U> &other) : object(other.get()) { retain(object); }

  ~Handle() {
    if (object)
      object->release();
  }

  Handle &operator=(const Handle &other) { return assign(other.object); }
  Handle &operator=(T *other) { return assign(other); }
  Handle &operator=(Handle &&other) noexcept {
    if (this != &other) {
      T *old = object;
      object = other.object;
      other.object = nullptr;
      if (old)
        old->release();
    }
    return *this;
  }

  T *get() const { return object; }
  T &operator*() const {
    assert(object);
    return *object;
  }
  T *operator->() const {
    assert(object);
    return object;
  }
  explicit operator bool() const { return object != nullptr; }

  friend bool operator==(const Handle &a, const Handle &b) { return a.object == b.object; }
  friend bool operator!=(const Handle &a, const Handle &b) { return a.object != b.object; }
  friend bool operator==(const Handle &a, const T *b) { return a.object == b; }
  friend bool operator!=(const Handle &a, const T *b) { return a.object != b; }

private:
  static void retain(T *o) {
    if (o)
      o->count++;
  }
  Handle &assign(T *other) {
    retain(other); // first: `other` may live only through `object`
    T *old = object;
    object = other;
    if (old)
      old->release();
    return *this;
  }

  T *object = nullptr;
};

} // namespace base

#endif
