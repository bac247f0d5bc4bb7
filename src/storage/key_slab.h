// Fixed-size records for the keys of one state set, cut from chunks so that
// a key costs no allocation of its own.
#ifndef ZARVIK_STORAGE_KEY_SLAB_H
#define ZARVIK_STORAGE_KEY_SLAB_H

#include <cstddef>
#include <vector>

namespace storage {

/// Records of one size (a multiple of 8 bytes, at least 8), 8-byte aligned.
/// Freed records wait on a free list threaded through their first word and
/// are reused last-in first-out. Chunks grow from 4 records to 4096, so a
/// set with few keys stays small. Destroying the slab frees every chunk.
class KeySlab {
public:
  /// Expects: recordBytes >= 8.
  explicit KeySlab(size_t recordBytes) : recordBytes((recordBytes + 7) & ~size_t(7)) {}
  ~KeySlab() {
    for (char *c : chunks)
      ::operator delete(c);
  }
  KeySlab(const KeySlab &) = delete;
  KeySlab &operator=(const KeySlab &) = delete;

  /// An uninitialised record. Throws std::bad_alloc.
  void *allocate() {
    if (freeList) {
      void *r = freeList;
      freeList = *static_cast<void **>(freeList);
      return r;
    }
    if (cut == end)
      grow();
    void *r = cut;
    cut += recordBytes;
    return r;
  }
  /// Gives a record back. Expects: it came from allocate of this slab.
  void free(void *record) {
    *static_cast<void **>(record) = freeList;
    freeList = record;
  }
  size_t getRecordBytes() const { return recordBytes; }
  /// Frees every chunk and takes a new record size.
  /// Expects: no record handed out is still in use.
  void reset(size_t bytes) {
    for (char *c : chunks)
      ::operator delete(c);
    chunks.clear();
    cut = end = nullptr;
    freeList = nullptr;
    recordBytes = (bytes + 7) & ~size_t(7);
  }
  /// Bytes held in chunks.
  size_t getChunkBytes() const {
    size_t total = 0;
    for (size_t n = 0; n < chunks.size(); ++n)
      total += chunkRecords(n) * recordBytes;
    return total;
  }

private:
  static size_t chunkRecords(size_t n) { return n >= 10 ? 4096 : size_t(4) << n; }
  void grow() {
    chunks.reserve(chunks.size() + 1);
    size_t records = chunkRecords(chunks.size());
    char *c = static_cast<char *>(::operator new(records *recordBytes));
    chunks.push_back(c);
    cut = c;
    end = c + records * recordBytes;
  }

  size_t recordBytes;
  std::vector<char *> chunks;
  char *cut = nullptr;
  char *end = nullptr;
  void *freeList = nullptr;
};

} // namespace storage

#endif
