#ifndef ZARVIK_TESTS_TYPECHECKER_XML_FIXTURE_H
#define ZARVIK_TESTS_TYPECHECKER_XML_FIXTURE_H

// XML model documents assembled from their texts, loaded through the
// checked entry point, and their diagnostics in a form easy to compare.

#include "frontend/errorhandler.h"
#include "frontend/system.h"
#include "typechecker/entrypoints.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ZOLT {
namespace testing {

/// The text with the XML special characters escaped.
inline std::string xmlText(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

/// A location element "id<N>" named `name`, with an invariant when given.
inline std::string location(int id, const std::string &name, const std::string &invariant = "") {
  std::string xml = "<location id=\"id" + std::to_string(id) + "\"><name>" + name + "</name>";
  if (!invariant.empty())
    xml += "<label kind=\"invariant\">" + xmlText(invariant) + "</label>";
  return xml + "</location>\n";
}

/// A transition between the locations "id<from>" and "id<to>" with labels
/// given as (kind, text) pairs, in order.
inline std::string
transition(int from, int to,
           std::initializer_list<std::pair<const char *, std::string>> labels = {}) {
  std::string xml = "<transition><source ref=\"id" + std::to_string(from) + "\"/><target ref=\"id" +
                    std::to_string(to) + "\"/>";
  for (const auto &label : labels) {
    xml += std::string("<label kind=\"") + label.first + "\">" + xmlText(label.second) + "</label>";
  }
  return xml + "</transition>\n";
}

/// A template with its parameter and declaration texts (omitted when
/// empty), its locations, which must include "id0" (the initial location),
/// and its transitions.
inline std::string templ(const std::string &name, const std::string &parameters,
                         const std::string &declaration, const std::string &locations,
                         const std::string &transitions = "") {
  std::string xml = "<template><name>" + name + "</name>\n";
  if (!parameters.empty())
    xml += "<parameter>" + xmlText(parameters) + "</parameter>\n";
  if (!declaration.empty())
    xml += "<declaration>" + xmlText(declaration) + "</declaration>\n";
  return xml + locations + "<init ref=\"id0\"/>\n" + transitions + "</template>\n";
}

/// A whole document: global declarations, templates, instantiation and
/// system texts.
inline std::string document(const std::string &declaration, const std::string &templates,
                            const std::string &instantiation, const std::string &systemLine) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n";
  if (!declaration.empty())
    xml += "<declaration>" + xmlText(declaration) + "</declaration>\n";
  xml += templates;
  if (!instantiation.empty()) {
    xml += "<instantiation>" + xmlText(instantiation) + "</instantiation>\n";
  }
  return xml + "<system>" + xmlText(systemLine) + "</system>\n</nta>\n";
}

/// One diagnostic as "path|first line:first column-last line:last column|message".
inline std::string describe(const diagnostic_t &d) {
  std::ostringstream out;
  out << d.path << '|' << d.position.first_line << ':' << d.position.first_column << '-'
      << d.position.last_line << ':' << d.position.last_column << '|' << d.message;
  return out.str();
}

inline std::vector<std::string> describe(const std::vector<diagnostic_t> &list) {
  std::vector<std::string> out;
  for (const diagnostic_t &d : list)
    out.push_back(describe(d));
  return out;
}

inline std::vector<std::string> messagesOf(const std::vector<diagnostic_t> &list) {
  std::vector<std::string> out;
  for (const diagnostic_t &d : list)
    out.push_back(d.message);
  return out;
}

/// A document loaded into a fresh system with a fresh handler.
class XmlModel : public ::testing::Test {
protected:
  /// Loads `xml`; returns the entry point's result.
  int load(const std::string &xml) {
    result = loadXmlModelFromMemory(xml.c_str(), &errors, &system, true);
    return result;
  }

  /// A document with the global declarations `declaration` and one
  /// parameterless template P (one location) with process P.
  int loadDeclarations(const std::string &declaration) {
    return load(document(declaration, templ("P", "", "", location(0, "A")), "", "system P;"));
  }

  std::vector<std::string> errorList() const { return describe(errors.getErrors()); }
  std::vector<std::string> warningList() const { return describe(errors.getWarnings()); }

  template_t &firstTemplate() { return system.getTemplates().front(); }

  symbol_t global(const std::string &name) {
    symbol_t s;
    EXPECT_TRUE(system.getGlobals().frame.resolve(name, s)) << name;
    return s;
  }

  variable_t &globalVariable(const std::string &name) {
    for (variable_t &v : system.getGlobals().variables) {
      if (v.symbol.getName() == name)
        return v;
    }
    ADD_FAILURE() << "no variable " << name;
    return system.getGlobals().variables.front();
  }

  function_t &globalFunction(const std::string &name) {
    for (function_t &f : system.getGlobals().functions) {
      if (f.symbol.getName() == name)
        return f;
    }
    ADD_FAILURE() << "no function " << name;
    return system.getGlobals().functions.front();
  }

  TimedAutomataSystem system;
  ErrorHandler errors;
  int result = 0;
};

/// A row of a table of small models: the texts that differ and the
/// diagnostics expected.
struct ModelCase {
  std::string text;
  std::vector<std::string> expected;
};

/// Loads, for each row, a document whose global declarations are `prefix`
/// followed by the row's text, with one parameterless template P (one
/// location) and process P, into a fresh system; expects the load to
/// succeed with exactly the row's errors, in order, and no warning.
inline void expectDeclarationDiagnostics(const std::vector<ModelCase> &table,
                                         const std::string &prefix = "") {
  for (const ModelCase &row : table) {
    TimedAutomataSystem system;
    ErrorHandler errors;
    const std::string xml =
        document(prefix + row.text, templ("P", "", "", location(0, "A")), "", "system P;");
    EXPECT_EQ(loadXmlModelFromMemory(xml.c_str(), &errors, &system, true), 0) << row.text;
    EXPECT_EQ(describe(errors.getErrors()), row.expected) << row.text;
    EXPECT_TRUE(errors.getWarnings().empty()) << row.text;
  }
}

} // namespace testing
} // namespace ZOLT

#endif
