#ifndef ZARVIK_TESTS_FUZZ_HOSTILE_FIXTURE_H
#define ZARVIK_TESTS_FUZZ_HOSTILE_FIXTURE_H

// What the tests of the server under exhaustion share: a fixture that runs
// the command loop over a text, under a memory budget or with one
// allocation failing, and the protocol texts they send.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "fuzz/allocation_budget.h"
#include "fuzz/fuzz_server.h"
#include "server/server.h"

namespace fuzz {
namespace hostile {

/// The first lines of the out-of-memory answer.
constexpr char kOutOfMemory[] = "error\nOut of memory. See \n";

/// One process P over one clock whose edge counts n up to `top`: with
/// E<> false the whole state space, top + 1 states, is explored.
inline std::string counterModel(int top) {
  return "<nta><declaration>clock x;\nint[0," + std::to_string(top) +
         "] n;</declaration>\n"
         "<template><name>P</name>\n"
         "<location id=\"id0\"><name>L0</name></location>\n"
         "<init ref=\"id0\"/>\n"
         "<transition><source ref=\"id0\"/><target ref=\"id0\"/>"
         "<label kind=\"guard\">n &lt; " +
         std::to_string(top) +
         " &amp;&amp; x &gt;= 1</label><label kind=\"assignment\">n = n + 1, x = 0</label>"
         "</transition></template>\n"
         "<system>system P;</system></nta>\n";
}

inline std::string load(const std::string &model) { return "newXMLSystem2\n" + model + ".\n"; }
inline std::string check(const std::string &query) { return "modelCheck\n" + query + "\n.\n"; }

/// An output stream buffer that appends to a string, so that answers can be
/// collected in room taken before a failure is armed: the test's own
/// buffer then never meets the failure meant for the server.
class AnswerBuffer : public std::streambuf {
public:
  explicit AnswerBuffer(std::string &text) : text(text) {}

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      text.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char *s, std::streamsize n) override {
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }

private:
  std::string &text;
};

/// The command lookup of serveFailing: fuzz::guardedLookup, with one
/// command run under a FailingAllocation.
struct FailingCommand {
  static inline int commandsSeen = 0;
  static inline int failingCommand = -1;
  static inline std::size_t failAt = 0;
  static inline bool failed = false;
  static inline std::function<void()> before;
  static inline CommandHandler handler = nullptr;

  static const CommandEntry *lookup(const char *word, std::size_t length) {
    static CommandEntry entry;
    const CommandEntry *found = fuzz::guardedLookup(word, length);
    if (found == nullptr || found->handler == nullptr)
      return found;
    entry = *found;
    handler = found->handler;
    entry.handler = run;
    return &entry;
  }
  static void run(std::istream &in, std::ostream &out) {
    if (commandsSeen++ != failingCommand)
      return handler(in, out);
    if (before)
      before();
    fuzz::FailingAllocation failing(failAt);
    struct Note {
      fuzz::FailingAllocation &failing;
      ~Note() { failed = failing.failed(); }
    } note{failing};
    handler(in, out);
  }
};

class HostileSessions : public ::testing::Test {
protected:
  void SetUp() override { fuzz::resetServer(); }
  void TearDown() override { fuzz::resetServer(); }

  /// The answers to `input` (greeting dropped), under a memory budget of
  /// `budget` bytes when not 0. Failures of classes the server must never
  /// raise abort (fuzz::guardedLookup).
  std::string serve(const std::string &input, std::size_t budget = 0) {
    return run(input, [&](std::istream &in, std::ostream &out) {
      if (budget == 0)
        return runServer(in, out, fuzz::guardedLookup);
      fuzz::BudgetScope scope(budget);
      return runServer(in, out, fuzz::guardedLookup);
    });
  }

  /// The answers to `input` with the `n`-th allocation of its command
  /// number `command` (counted from 0) failing; `failed` tells whether it
  /// came. `before` runs just before that command, nothing armed.
  template <class Before>
  std::string serveFailing(const std::string &input, int command, std::size_t n, bool &failed,
                           Before before) {
    FailingCommand::commandsSeen = 0;
    FailingCommand::failingCommand = command;
    FailingCommand::failAt = n;
    FailingCommand::failed = false;
    FailingCommand::before = before;
    const std::string answers = run(input, [](std::istream &in, std::ostream &out) {
      return runServer(in, out, FailingCommand::lookup);
    });
    failed = FailingCommand::failed;
    FailingCommand::before = nullptr;
    return answers;
  }

  int status = -1;

private:
  // The streams are made before `serveLoop` arms a budget or a failure;
  // answers longer than the room taken would meet it.
  template <class Loop> std::string run(const std::string &input, Loop serveLoop) {
    std::istringstream in(input);
    std::string answers;
    answers.reserve(std::size_t(1) << 20);
    AnswerBuffer buffer(answers);
    std::ostream out(&buffer);
    status = serveLoop(in, out);
    EXPECT_EQ(answers.rfind("ok\n.\n", 0), 0u);
    return answers.substr(5);
  }
};

} // namespace hostile
} // namespace fuzz

#endif
