#ifndef ZARVIK_FRONTEND_POSITION_H
#define ZARVIK_FRONTEND_POSITION_H

#include <cstdint>

/// Source span of a construct inside the text handed to the parser.
///
/// Lines and columns are counted by the scanner within that text (for a text
/// taken from an XML element they are relative to the element's text). The
/// last column is one past the last character. -1 in a field means the value
/// is absent; a default-constructed position is absent in all four fields.
///
/// An aggregate, so `position_t{3, 7, 3, 12}` names a span and the parser may
/// use it as its location type.
struct position_t {
  int32_t first_line = -1;
  int32_t first_column = -1;
  int32_t last_line = -1;
  int32_t last_column = -1;
};

inline bool operator==(const position_t &a, const position_t &b) {
  return a.first_line == b.first_line && a.first_column == b.first_column &&
         a.last_line == b.last_line && a.last_column == b.last_column;
}
inline bool operator!=(const position_t &a, const position_t &b) { return !(a == b); }

namespace ZOLT {
using ::position_t;
}

#endif
