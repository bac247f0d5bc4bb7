/*
 * Writes a token position as line.column, adding an end column or end line.column only when the
 * span covers more than one column or line.
 */
#include "frontend/scanner.h"

#include <ostream>

std::ostream &operator<<(std::ostream &out, const position_t &p) {
  out << p.first_line << '.' << p.first_column;
  if (p.first_line != p.last_line) {
    out << '-' << p.last_line << '.' << (p.last_column - 1);
  } else if (p.first_column < p.last_column - 1) {
    out << '-' << (p.last_column - 1);
  }
  return out;
}
