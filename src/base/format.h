#ifndef ZARVIK_BASE_FORMAT_H
#define ZARVIK_BASE_FORMAT_H

#include <cstdarg>
#include <cstddef>

namespace base {

/// Formats `format` with `args` as vsnprintf does into `buffer` of `size`
/// bytes: the text is cut to at most size - 1 characters and always
/// NUL-terminated. When formatting fails the buffer holds the empty text.
/// Text that comes from outside the process must only ever be an argument of
/// "%s", never the format itself.
/// Expects: buffer != nullptr, size >= 1, format != nullptr.
void formatBounded(char *buffer, size_t size, const char *format, va_list args) noexcept;

/// formatBounded into a character array, sized by its type.
template <size_t N>
void formatBounded(char (&buffer)[N], const char *format, va_list args) noexcept {
  static_assert(N >= 1, "room for the terminator");
  formatBounded(buffer, N, format, args);
}

} // namespace base

#endif
