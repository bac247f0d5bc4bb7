#ifndef ZARVIK_TESTS_FRONTEND_XMLREADER_FIXTURE_H
#define ZARVIK_TESTS_FRONTEND_XMLREADER_FIXTURE_H

// Reading small XML documents through the recording builder and looking at
// what came out: the callbacks, the diagnostics and the exception, if any.

#include "frontend/errorhandler.h"
#include "frontend/xmlreader.h"
#include "frontend/recording_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace xmltest {

using ZOLT::testing::RecordingBuilder;

/// A recording builder that throws ZOLT::TypeException with `failText` from
/// the one callback the reader makes itself whose logged text is exactly
/// `failCall` (for example "procEdgeBegin(a,b,1)"), after logging it.
class SelectiveBuilder : public RecordingBuilder {
public:
  std::string failCall;

  void procBegin(const char *name, uint32_t n, uint32_t m) override {
    RecordingBuilder::procBegin(name, n, m);
    check();
  }
  void procEnd() override {
    RecordingBuilder::procEnd();
    check();
  }
  void procState(const char *name, bool hasInvariant) override {
    RecordingBuilder::procState(name, hasInvariant);
    check();
  }
  void procStateCommit(const char *name) override {
    RecordingBuilder::procStateCommit(name);
    check();
  }
  void procStateUrgent(const char *name) override {
    RecordingBuilder::procStateUrgent(name);
    check();
  }
  void procStateInit(const char *name) override {
    RecordingBuilder::procStateInit(name);
    check();
  }
  void procEdgeBegin(const char *from, const char *to, bool control) override {
    RecordingBuilder::procEdgeBegin(from, to, control);
    check();
  }

private:
  void check() {
    if (log.back().call == failCall)
      throw ZOLT::TypeException("%s", failText.c_str());
  }
};

/// What reading one document gave.
struct Reading {
  int result = 0;                  // readXmlFromMemory's result, when it returned
  bool runtimeError = false;       // ended by a std::runtime_error
  std::string thrown;              // what() of the exception that ended it; empty if none
  std::vector<std::string> calls;  // the builder's log
  std::vector<std::string> errors; // "message @ path" of each error, in order
  std::vector<diagnostic_t> diagnostics;
  bool pathLeftInstalled = false; // the handler still had a path afterwards
};

inline std::vector<std::string> describe(const std::vector<diagnostic_t> &list) {
  std::vector<std::string> result;
  for (const diagnostic_t &d : list)
    result.push_back(d.message + " @ " + d.path);
  return result;
}

/// Reads `text` into `builder` with a fresh handler (or `errors`, when
/// given) and the new syntax.
inline Reading read(const std::string &text, RecordingBuilder &builder,
                    ErrorHandler *errors = nullptr) {
  ErrorHandler own;
  ErrorHandler &handler = errors ? *errors : own;
  Reading reading;
  try {
    reading.result = ZOLT::readXmlFromMemory(text.c_str(), &builder, &handler, true);
  } catch (const std::runtime_error &e) {
    reading.runtimeError = true;
    reading.thrown = e.what();
  } catch (const std::exception &e) {
    reading.thrown = e.what();
  }
  reading.calls = builder.calls();
  reading.diagnostics = handler.getErrors();
  reading.errors = describe(handler.getErrors());
  reading.pathLeftInstalled = handler.getCurrentPath() != nullptr;
  return reading;
}

inline Reading read(const std::string &text) {
  RecordingBuilder builder;
  return read(text, builder);
}

/// Checks that `reading` ended with the std::runtime_error `message` and
/// left no element path installed in the handler.
inline void expectEndedBy(const Reading &reading, const std::string &message) {
  EXPECT_TRUE(reading.runtimeError);
  EXPECT_EQ(message, reading.thrown);
  EXPECT_FALSE(reading.pathLeftInstalled);
}

/// The calls of `reading` that the reader makes itself or that end a text
/// (declarations and expressions left out), for tests about the walk.
inline std::vector<std::string> walk(const Reading &reading) {
  static const char *const kept[] = {"procBegin(",     "procEnd(",          "procState",
                                     "procEdgeBegin(", "procEdgeEnd(",      "procGuard(",
                                     "procSync(",      "procUpdate(",       "procSelect(",
                                     "process(",       "instantiationEnd(", "modelEnd("};
  std::vector<std::string> result;
  for (const std::string &call : reading.calls)
    for (const char *prefix : kept)
      if (call.compare(0, std::string(prefix).size(), prefix) == 0) {
        result.push_back(call);
        break;
      }
  return result;
}

} // namespace xmltest

#endif
