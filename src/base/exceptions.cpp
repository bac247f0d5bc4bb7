/*
 * Builds the messages of the server's exception classes. Each class passed to the macro gets a
 * printf-style constructor that formats into its own message array through base::formatBounded,
 * which takes the bound from the array's type. InputError copies its text unformatted.
 */
#include "base/exceptions.h"

#include "base/format.h"

#include <cstdarg>
#include <cstring>

#define ZARVIK_FORMATTED_EXCEPTION_CTOR(Name)                                                      \
  Name::Name(const char *format, ...) {                                                            \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    base::formatBounded(message, format, args);                                                    \
    va_end(args);                                                                                  \
  }

ZARVIK_FORMATTED_EXCEPTION_CTOR(Bug)
ZARVIK_FORMATTED_EXCEPTION_CTOR(ProtocolError)
ZARVIK_FORMATTED_EXCEPTION_CTOR(SystemException)
ZARVIK_FORMATTED_EXCEPTION_CTOR(InvalidOptionsException)
ZARVIK_FORMATTED_EXCEPTION_CTOR(RuntimeError)
ZARVIK_FORMATTED_EXCEPTION_CTOR(CannotEvaluateExpression)
ZARVIK_FORMATTED_EXCEPTION_CTOR(CheckRefused)

InputError::InputError(const char *text) {
  // A null text gives an empty message. strncpy writes no terminator for texts of 255 or more
  // characters, so the next line adds it; a 300-character text keeps its first 255.
  strncpy(message, text ? text : "", sizeof message - 1);
  message[sizeof message - 1] = '\0';
}
