#include "base/format.h"

#include <cassert>
#include <cstdio>

namespace base {

void formatBounded(char *buffer, size_t size, const char *format, va_list args) noexcept {
  assert(buffer && size >= 1 && format);
  // vsnprintf leaves the buffer unspecified when it fails (an encoding
  // error); a message must never show what was there before.
  if (std::vsnprintf(buffer, size, format, args) < 0)
    buffer[0] = '\0';
  buffer[size - 1] = '\0';
}

} // namespace base
