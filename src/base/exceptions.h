#ifndef ZARVIK_BASE_EXCEPTIONS_H
#define ZARVIK_BASE_EXCEPTIONS_H

#include <exception>

// The server's failures. Each class derives directly from std::exception and
// carries a 256-byte message; `what` returns it. The command loop answers
// them by class.
//
// All but InputError format their message printf-style with
// base::formatBounded (base/format.h) into 256 bytes: the result is cut to
// at most 255 characters, always NUL-terminated, and empty when formatting
// fails. Text that comes from outside the process must only ever be an
// argument of "%s", never the format itself.
//
// No constructor throws.

#define ZARVIK_FORMATTED_EXCEPTION(Name)                                                           \
  class Name : public std::exception {                                                             \
  public:                                                                                          \
    explicit Name(const char *format, ...) __attribute__((format(printf, 2, 3)));                  \
    const char *what() const noexcept override { return message; }                                 \
                                                                                                   \
  private:                                                                                         \
    char message[256];                                                                             \
  }

/// An internal inconsistency ("Not implemented", "Invalid property type").
ZARVIK_FORMATTED_EXCEPTION(Bug);
/// A violation of the server protocol ("%s: Unknown command").
ZARVIK_FORMATTED_EXCEPTION(ProtocolError);
/// A system that cannot be prepared for the requested check.
ZARVIK_FORMATTED_EXCEPTION(SystemException);
/// Contradictory options.
ZARVIK_FORMATTED_EXCEPTION(InvalidOptionsException);
/// A limit of the run-time model exceeded, or a variable entered twice into
/// a global table.
ZARVIK_FORMATTED_EXCEPTION(RuntimeError);
/// An expression that cannot be evaluated in a state.
ZARVIK_FORMATTED_EXCEPTION(CannotEvaluateExpression);
/// A check or simulation step that met something it cannot compute soundly
/// (a clock bound beyond what a zone holds, an evaluation that outran its
/// step budget). Unlike CannotEvaluateExpression, which only makes one test
/// false, it ends the whole command: giving an answer would risk a wrong
/// verdict. The server answers it like a query error and goes on.
ZARVIK_FORMATTED_EXCEPTION(CheckRefused);

#undef ZARVIK_FORMATTED_EXCEPTION

/// An error in a received query. The text is copied, never formatted: it
/// usually quotes what the client sent. At most 255 characters are kept.
class InputError : public std::exception {
public:
  explicit InputError(const char *text);
  const char *what() const noexcept override { return message; }

private:
  char message[256];
};

#endif
