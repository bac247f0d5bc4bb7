#ifndef ZARVIK_TESTS_FRONTEND_GRAMMAR_SUPPORT_H
#define ZARVIK_TESTS_FRONTEND_GRAMMAR_SUPPORT_H

// Running texts through the parse entry points with a recording builder and
// reading what came out.

#include "frontend/errorhandler.h"
#include "frontend/parser.h"
#include "frontend/recording_builder.h"

#include <sstream>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {

/// "message@F.C-L.E" with the four position fields of a diagnostic.
inline std::string describe(const diagnostic_t& d) {
  std::ostringstream out;
  out << d.message << '@' << d.position.first_line << '.' << d.position.first_column << '-'
      << d.position.last_line << '.' << d.position.last_column;
  return out.str();
}

inline std::string describe(const position_t& p) {
  std::ostringstream out;
  out << p.first_line << '.' << p.first_column << '-' << p.last_line << '.' << p.last_column;
  return out.str();
}

/// The outcome of one parse.
struct ParseRun {
  int32_t result = 0;
  RecordingBuilder builder;
  ErrorHandler errors;

  std::vector<std::string> calls() const { return builder.calls(); }

  /// The error messages without positions.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const diagnostic_t& d : errors.getErrors()) {
      result.push_back(d.message);
    }
    return result;
  }

  /// The errors as "message@F.C-L.E".
  std::vector<std::string> diagnostics() const {
    std::vector<std::string> result;
    for (const diagnostic_t& d : errors.getErrors()) {
      result.push_back(describe(d));
    }
    return result;
  }
};

/// Parses `text` as `part` of a model.
inline void parseModel(ParseRun& run, const char* text, ModelPart part, bool newSyntax = true) {
  run.result = parseModelText(text, &run.builder, &run.errors, newSyntax, part);
}

/// Parses `text` as a query list.
inline void parseQueries(ParseRun& run, const char* text) {
  run.result = parsePropertyText(text, &run.builder, &run.errors);
}

} // namespace testing
} // namespace ZOLT

#endif
