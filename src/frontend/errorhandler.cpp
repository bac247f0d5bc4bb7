/*
 * Formats type-exception and diagnostic messages through base::formatBounded, files errors and
 * warnings with the handler's current span and path, and prints a diagnostic as its message, path
 * and span. setCurrentPath clears the span, so a caller sets the path before the position of a
 * report.
 */
#include "frontend/errorhandler.h"

#include "base/format.h"

#include <cstdarg>
#include <ostream>

namespace ZOLT {

TypeException::TypeException(const char *format, ...) {
  va_list args;
  va_start(args, format);
  base::formatBounded(message, format, args);
  va_end(args);
}

std::ostream &operator<<(std::ostream &out, const TypeException &e) {
  return out << "TypeException: " << e.what();
}

} // namespace ZOLT

std::ostream &operator<<(std::ostream &out, const diagnostic_t &d) {
  const position_t &p = d.position;
  out << d.message << " at " << d.path << " ";
  if (p.first_line == p.last_line) {
    // Compare in 64 bits: the last column may be INT32_MIN in a hand-made span.
    if (int64_t(p.first_column) < int64_t(p.last_column) - 1)
      out << "line " << p.first_line << " pos " << p.first_column << "-"
          << int64_t(p.last_column) - 1;
    else
      out << "line " << p.first_line << " pos " << p.first_column;
  } else {
    out << "line " << p.first_line << " pos " << p.first_column << " to line " << p.last_line
        << " pos " << int64_t(p.last_column) - 1;
  }
  return out;
}

void ErrorHandler::setCurrentPath(ZOLT::XPath *path) {
  currentPath = path;
  // Clears the span so that a report under the new path never carries a span left from the old
  // one.
  currentPosition = position_t();
}

void ErrorHandler::setCurrentPosition(int32_t first_line, int32_t first_column, int32_t last_line,
                                      int32_t last_column) {
  currentPosition = position_t{first_line, first_column, last_line, last_column};
}

void ErrorHandler::setCurrentPosition(const position_t &position) { currentPosition = position; }

void ErrorHandler::record(std::vector<diagnostic_t> &list, const char *message) {
  list.push_back(diagnostic_t{currentPosition, std::string(), message});
  if (currentPath) {
    // Taken after appending: a path that throws leaves the report in place.
    std::string path = currentPath->getPath();
    list.back().path = std::move(path);
  }
}

void ErrorHandler::handleError(const char *format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  base::formatBounded(buffer, format, args);
  va_end(args);
  record(errors, buffer);
}

void ErrorHandler::handleWarning(const char *format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  base::formatBounded(buffer, format, args);
  va_end(args);
  record(warnings, buffer);
}

void ErrorHandler::clear() {
  // Leaves the current path and position as they were.
  errors.clear();
  warnings.clear();
}
