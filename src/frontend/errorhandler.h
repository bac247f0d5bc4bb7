#ifndef ZARVIK_FRONTEND_ERRORHANDLER_H
#define ZARVIK_FRONTEND_ERRORHANDLER_H

#include "frontend/position.h"

#include <exception>
#include <iosfwd>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define ZOLT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ZOLT_PRINTF(fmt, args)
#endif

namespace ZOLT {

/// Source of the document path of the element being processed. The path is
/// asked for at the moment a diagnostic is made, so it names the element or
/// label being processed then.
class XPath {
public:
  virtual ~XPath() {}
  virtual std::string getPath() = 0;
};

/// Error found while building a system or an expression. The parser and the
/// XML reader catch it and report `what()` as a diagnostic.
class TypeException : public std::exception {
public:
  /// Formats the message printf-style; a longer result is cut to 255
  /// characters. Expects: format is not null.
  explicit TypeException(const char *format, ...) ZOLT_PRINTF(2, 3);
  const char *what() const noexcept override { return message; }

private:
  char message[256]; // always NUL-terminated
};

/// Writes "TypeException: " followed by `what()`.
std::ostream &operator<<(std::ostream &out, const TypeException &e);

} // namespace ZOLT

/// One error or warning: where it was found and what it says.
struct diagnostic_t {
  position_t position; // the handler's current position when made
  std::string path;    // the document path; empty when none was installed
  std::string message; // at most 255 characters
};

/// Writes the one-line text form: the message, " at ", the path, " ", then
/// "line F pos C-(E-1)" (one line, C < E - 1), "line F pos C" (one line,
/// otherwise) or "line F pos C to line L pos (E-1)" (several lines). Absent
/// (-1) fields are written as they are.
std::ostream &operator<<(std::ostream &out, const diagnostic_t &d);

/// Collects the errors and warnings of building and checking a model or a
/// query, in the order of reporting.
///
/// The handler does not own the installed path: whoever installs one keeps
/// it alive while reports can be made, or installs another (or null) first.
class ErrorHandler {
public:
  /// Empty lists, no path, position absent in all four fields.
  ErrorHandler() = default;

  /// Installs `path` (may be null; not owned) and resets the current
  /// position to absent. A caller sets the path first, the position second.
  void setCurrentPath(ZOLT::XPath *path);

  /// Replaces the current position.
  void setCurrentPosition(int32_t first_line, int32_t first_column, int32_t last_line,
                          int32_t last_column);
  void setCurrentPosition(const position_t &position);

  const position_t &getCurrentPosition() const { return currentPosition; }
  ZOLT::XPath *getCurrentPath() const { return currentPath; }

  /// Records an error: the message formatted printf-style (cut to 255
  /// characters), the current position, and the path the installed XPath
  /// gives now (empty without one). Never throws on its own; should
  /// `getPath` throw, the diagnostic stays recorded with an empty path and
  /// the exception passes on.
  void handleError(const char *format, ...) ZOLT_PRINTF(2, 3);

  /// As `handleError`, into the warnings.
  void handleWarning(const char *format, ...) ZOLT_PRINTF(2, 3);

  const std::vector<diagnostic_t> &getErrors() const { return errors; }
  const std::vector<diagnostic_t> &getWarnings() const { return warnings; }
  bool hasErrors() const { return !errors.empty(); }
  bool hasWarnings() const { return !warnings.empty(); }

  /// Empties both lists; the installed path and the position stay.
  void clear();

private:
  void record(std::vector<diagnostic_t> &list, const char *message);

  std::vector<diagnostic_t> errors;
  std::vector<diagnostic_t> warnings;
  ZOLT::XPath *currentPath = nullptr;
  position_t currentPosition;
};

namespace ZOLT {
using ::diagnostic_t;
using ::ErrorHandler;
} // namespace ZOLT

#endif
