#ifndef ZARVIK_TESTS_FRONTEND_GRAMMAR_SUPPORT_H
#define ZARVIK_TESTS_FRONTEND_GRAMMAR_SUPPORT_H

// Running texts through the parse entry points with a recording builder and
// reading what came out; the diagnostic texts serve every parsing test.

#include "frontend/errorhandler.h"
#include "frontend/parser.h"
#include "frontend/recording_builder.h"

#include <sstream>
#include <string>
#include <vector>

namespace ZOLT {
namespace testing {

/// "message@F.C-L.E" with the four position fields of a diagnostic.
inline std::string describe(const diagnostic_t &d) {
  std::ostringstream out;
  out << d.message << '@' << d.position.first_line << '.' << d.position.first_column << '-'
      << d.position.last_line << '.' << d.position.last_column;
  return out.str();
}

/// The messages of the errors in `errors`, without positions.
inline std::vector<std::string> messagesOf(const ErrorHandler &errors) {
  std::vector<std::string> out;
  for (const diagnostic_t &d : errors.getErrors())
    out.push_back(d.message);
  return out;
}

/// The errors in `errors` as "message@F.C-L.E".
inline std::vector<std::string> diagnosticsOf(const ErrorHandler &errors) {
  std::vector<std::string> out;
  for (const diagnostic_t &d : errors.getErrors())
    out.push_back(describe(d));
  return out;
}

inline std::string describe(const position_t &p) {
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

  /// The span of the first callback logged as `call`, as "F.C-L.E".
  std::string spanOf(const std::string &call) const { return describe(builder.positionOf(call)); }

  std::vector<std::string> messages() const { return messagesOf(errors); }
  std::vector<std::string> diagnostics() const { return diagnosticsOf(errors); }
};

/// Parses `text` as `part` of a model.
inline void parseModel(ParseRun &run, const char *text, ModelPart part, bool newSyntax = true) {
  run.result = parseModelText(text, &run.builder, &run.errors, newSyntax, part);
}

/// Parses `text` as a query list.
inline void parseQueries(ParseRun &run, const char *text) {
  run.result = parsePropertyText(text, &run.builder, &run.errors);
}

} // namespace testing
} // namespace ZOLT

#endif
