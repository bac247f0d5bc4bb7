#ifndef ZARVIK_BASE_DEBUG_OUTPUT_H
#define ZARVIK_BASE_DEBUG_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <streambuf>

// Debugging aids: printers of words, bit vectors and arrays with ANSI
// colours, the size form of a byte count, and a terminal progress spinner.
// Every printer writes to a stream; its FILE* overload writes the same text
// to a standard I/O file and flushes it. Arrays may be null only when their
// count is 0.

namespace base {

namespace io {

/// An unbuffered output stream buffer over a standard I/O file that it does
/// not own: every character goes to the file with putc, whose result is
/// returned. Destroying the buffer flushes the file and leaves it open.
class FileStreamBuffer : public std::streambuf {
public:
  explicit FileStreamBuffer(FILE *file) : file(file) {}
  ~FileStreamBuffer() override { fflush(file); }

protected:
  int_type overflow(int_type c) override;

private:
  FILE *file;
};

} // namespace io

/// 32 characters "0"/"1", lowest bit first, blue for the upper nibble of
/// each byte.
void printBits(std::ostream &out, uint32_t word);
void printBits(FILE *out, uint32_t word);

/// `word`'s bits as printBits, each in red where `other` differs.
void printBitsCompared(std::ostream &out, uint32_t word, uint32_t other);
void printBitsCompared(FILE *out, uint32_t word, uint32_t other);

/// Each of n words as printBits, separated by " ".
void printBitsArray(std::ostream &out, const uint32_t *words, size_t n);
void printBitsArray(FILE *out, const uint32_t *words, size_t n);

/// a against b, a newline, b against a, a newline.
void printBitsArraysCompared(std::ostream &out, const uint32_t *a, const uint32_t *b, size_t n);
void printBitsArraysCompared(FILE *out, const uint32_t *a, const uint32_t *b, size_t n);

/// "(n)[ v0 v1 ... ]".
void printIntArray(std::ostream &out, const int32_t *values, size_t n);
void printIntArray(FILE *out, const int32_t *values, size_t n);
void printDoubleArray(std::ostream &out, const double *values, size_t n);
void printDoubleArray(FILE *out, const double *values, size_t n);

/// "(nwords){ k0 k1 ... }": the indices of the set bits of a bit vector.
void printBitSet(std::ostream &out, const uint32_t *bits, size_t nwords);
void printBitSet(FILE *out, const uint32_t *bits, size_t nwords);

/// An n x n bit matrix (row after row in one bit vector): every bit followed
/// by " ", a newline after each row; written with the stream's base flags.
void printBitMatrix(std::ostream &out, const uint32_t *bits, size_t n);
void printBitMatrix(FILE *out, const uint32_t *bits, size_t n);

/// Two arrays of n pointers, each in brackets on its own line; entries that
/// differ from the other array's are red. Written with the stream's base
/// flags.
void printPointerArraysCompared(std::ostream &out, const void *const *a, const void *const *b,
                                size_t n);
void printPointerArraysCompared(FILE *out, const void *const *a, const void *const *b, size_t n);

/// A byte count: below 1000 as "<n>B"; otherwise divided by 1024 until below
/// 1000 and written with one decimal and the unit: "1.5kB", "2.0MB", ...
void printSize(std::ostream &out, uint64_t bytes);
void printSize(FILE *out, uint64_t bytes);

/// Writes the next of "|/-\" and a backspace to `out` and flushes it, unless
/// `out` is not a terminal or TERM was "dumb" at start-up.
void progressSpinner(FILE *out);

} // namespace base

#endif
