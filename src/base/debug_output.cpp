/*
 * Prints words, bit vectors, arrays, pointer arrays and byte counts as debugging text, and draws a
 * terminal progress spinner. Each printer has a stream form that does the work and a FILE* form
 * that wraps the file through toFile and calls the stream form. Colours are escape strings written
 * into the stream before characters, and each coloured printer ends with PLAIN. The spinner's
 * position is one counter shared by all calls.
 */
#include "base/debug_output.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unistd.h>

namespace base {

namespace {

const char *const PLAIN = "\033[0;0m";
const char *const BLUE = "\033[0;34m";
const char *const RED = "\033[0;31m";
// The trailing space takes the place of the separating space that unchanged entries get in
// printPointerArraysCompared.
const char *const BOLD_RED = "\033[1;31m ";

// Decided once at start-up, like any terminal setting.
const bool dumbTerminal = [] {
  const char *term = getenv("TERM");
  // An unset TERM counts as not dumb.
  return term && strcmp(term, "dumb") == 0;
}();

// Only the low two bits are read, so wrapping around changes nothing.
unsigned spinnerStep = 0;

// Runs `print` on a stream over `out` and flushes `out`.
template <class Print> void toFile(FILE *out, Print print) {
  // The stream is declared after the buffer, so it is destroyed first; the buffer's destructor
  // then flushes `out`.
  io::FileStreamBuffer buffer(out);
  std::ostream stream(&buffer);
  print(stream);
}

// Bit k lives in word k / 32 at position k % 32; for example, k = 37 reads bit 5 of bits[1].
bool bitOf(const uint32_t *bits, size_t k) { return (bits[k >> 5] >> (k & 31)) & 1; }

} // namespace

namespace io {
FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
  // EOF asks for no output, so any non-EOF value reports success; otherwise putc's EOF on failure
  // tells the stream it failed.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  return putc(traits_type::to_char_type(c), file);
}
} // namespace io

void printBits(std::ostream &out, uint32_t word) {
  for (unsigned k = 0; k < 32; ++k) {
    // Bits 0-3 of each byte are plain and bits 4-7 are blue; for example, k = 12 gives 12 & 7 ==
    // 4, so blue starts there.
    if ((k & 7) == 0)
      out << PLAIN;
    if ((k & 7) == 4)
      out << BLUE;
    out << ((word >> k) & 1 ? '1' : '0');
  }
  out << PLAIN;
}

void printBitsCompared(std::ostream &out, uint32_t word, uint32_t other) {
  for (unsigned k = 0; k < 32; ++k) {
    // A differing bit overrides the nibble colour, and a colour is written again before every bit.
    if (((word ^ other) >> k) & 1)
      out << RED;
    else
      out << ((k & 4) ? BLUE : PLAIN);
    out << ((word >> k) & 1 ? '1' : '0');
  }
  out << PLAIN;
}

void printBitsArray(std::ostream &out, const uint32_t *words, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (i)
      out << " ";
    printBits(out, words[i]);
  }
}

void printBitsArraysCompared(std::ostream &out, const uint32_t *a, const uint32_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (i)
      out << " ";
    printBitsCompared(out, a[i], b[i]);
  }
  // The second line swaps the roles, so each array shows its own bits in red where the other
  // differs.
  out << "\n";
  for (size_t i = 0; i < n; ++i) {
    if (i)
      out << " ";
    printBitsCompared(out, b[i], a[i]);
  }
  out << "\n";
}

namespace {
template <class T> void printArray(std::ostream &out, const T *values, size_t n) {
  out << "(" << n << ")[";
  for (size_t i = 0; i < n; ++i)
    out << " " << values[i];
  out << " ]";
}
} // namespace

void printIntArray(std::ostream &out, const int32_t *values, size_t n) {
  printArray(out, values, n);
}

void printDoubleArray(std::ostream &out, const double *values, size_t n) {
  printArray(out, values, n);
}

void printBitSet(std::ostream &out, const uint32_t *bits, size_t nwords) {
  out << "(" << nwords << "){";
  // All 32 * nwords positions are scanned; nwords = 0 prints "(0){ }".
  for (size_t k = 0; k < 32 * nwords; ++k)
    if (bitOf(bits, k))
      out << " " << k;
  out << " }";
}

void printBitMatrix(std::ostream &out, const uint32_t *bits, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j)
      out << static_cast<unsigned>(bitOf(bits, i * n + j)) << " ";
    out << "\n";
  }
}

void printPointerArraysCompared(std::ostream &out, const void *const *a, const void *const *b,
                                size_t n) {
  auto row = [&](const void *const *x, const void *const *y) {
    out << "[";
    for (size_t i = 0; i < n; ++i) {
      auto value = reinterpret_cast<uintptr_t>(x[i]);
      if (x[i] != y[i])
        out << BOLD_RED << value << PLAIN;
      else
        out << " " << value;
    }
  };
  // The closing bracket is written here, after each of the two rows.
  row(a, b);
  out << " ]\n";
  row(b, a);
  out << " ]\n";
}

void printSize(std::ostream &out, uint64_t bytes) {
  static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
  if (bytes < 1000) {
    out << bytes << "B";
    return;
  }
  unsigned unit = 0;
  uint64_t rest = 0;
  // The loop stops at TB, so larger counts print above 999TB. For example, 1536 bytes gives rest
  // 512, bytes 1 and unit kB; the digit is (512 + 50) / 100 = 5, so the output is "1.5kB".
  while (bytes >= 1000 && unit < 4) {
    rest = bytes % 1024;
    bytes /= 1024;
    ++unit;
  }
  // One decimal from the rest in the next smaller unit. A rest of 950 and
  // more rounds up to the next whole unit.
  uint64_t digit = (rest + 50) / 100;
  // For example, 1000 bytes leaves bytes 0 and rest 1000, so the digit is 10 and the output
  // becomes "1.0kB".
  if (digit >= 10) {
    ++bytes;
    digit = 0;
  }
  out << bytes << "." << digit << units[unit];
}

void progressSpinner(FILE *out) {
  static const char steps[] = {'|', '/', '-', '\\'};
  // Returning here, before the counter advances, means no step is used up when nothing is drawn.
  if (dumbTerminal || !isatty(fileno(out)))
    return;
  // The backspace puts the cursor back on the character, so the next call overwrites it.
  fprintf(out, "%c\b", steps[spinnerStep++ & 3]);
  fflush(out);
}

// The FILE* counterparts.
void printBits(FILE *out, uint32_t word) {
  toFile(out, [&](std::ostream &s) { printBits(s, word); });
}
void printBitsCompared(FILE *out, uint32_t word, uint32_t other) {
  toFile(out, [&](std::ostream &s) { printBitsCompared(s, word, other); });
}
void printBitsArray(FILE *out, const uint32_t *words, size_t n) {
  toFile(out, [&](std::ostream &s) { printBitsArray(s, words, n); });
}
void printBitsArraysCompared(FILE *out, const uint32_t *a, const uint32_t *b, size_t n) {
  toFile(out, [&](std::ostream &s) { printBitsArraysCompared(s, a, b, n); });
}
void printIntArray(FILE *out, const int32_t *values, size_t n) {
  toFile(out, [&](std::ostream &s) { printIntArray(s, values, n); });
}
void printDoubleArray(FILE *out, const double *values, size_t n) {
  toFile(out, [&](std::ostream &s) { printDoubleArray(s, values, n); });
}
void printBitSet(FILE *out, const uint32_t *bits, size_t nwords) {
  toFile(out, [&](std::ostream &s) { printBitSet(s, bits, nwords); });
}
void printBitMatrix(FILE *out, const uint32_t *bits, size_t n) {
  toFile(out, [&](std::ostream &s) { printBitMatrix(s, bits, n); });
}
void printPointerArraysCompared(FILE *out, const void *const *a, const void *const *b, size_t n) {
  toFile(out, [&](std::ostream &s) { printPointerArraysCompared(s, a, b, n); });
}
void printSize(FILE *out, uint64_t bytes) {
  toFile(out, [&](std::ostream &s) { printSize(s, bytes); });
}

} // namespace base
