/*
 * Tests the server loop and its helpers. It checks how each exception class becomes an error
 * answer and whether the loop then goes on. It also checks which words the built table knows, the
 * state helpers with no system, and the version text. Finally it drives runServer through a test
 * table whose handlers fail on request, with a global counter and the unread input showing which
 * commands actually ran.
 */
#include "server/server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/exceptions.h"
#include "server/commands.h"
#include "server/options.h"
#include "server/state.h"
#include "server/version.h"
#include "server/word_table.h"

namespace {

// answerException writes the error answer and returns whether the loop keeps reading commands;
// that result is passed back through goOn.
std::string answerTo(const std::exception_ptr &error, bool &goOn) {
  std::ostringstream out;
  goOn = answerException(error, out);
  return out.str();
}

// goOn is set to the opposite of the expected value before each call, so each check proves that
// answerException wrote it.
TEST(AnswerException, ByClass) {
  bool goOn = false;
  EXPECT_EQ(answerTo(std::make_exception_ptr(ProtocolError("%s: Unknown command", "x.y")), goOn),
            "error\nx.y: Unknown command\n.\n");
  EXPECT_TRUE(goOn);

  goOn = false;
  EXPECT_EQ(answerTo(std::make_exception_ptr(InputError("bad query. 1.0")), goOn),
            "error\nbad query. 1.0\n.\n");
  EXPECT_TRUE(goOn);

  goOn = false;
  EXPECT_EQ(answerTo(std::make_exception_ptr(CheckRefused("too far: %d", 7)), goOn),
            "error\ntoo far: 7\n.\n");
  EXPECT_TRUE(goOn);

  goOn = false;
  // Running out of memory is not fatal. The answer is a fixed message around the page macro.
  EXPECT_EQ(answerTo(std::make_exception_ptr(std::bad_alloc()), goOn),
            "error\nOut of memory. See \n" ZARVIK_OUT_OF_MEMORY_PAGE
            "\nfor more information.\n.\n");
  EXPECT_TRUE(goOn);

  // These exceptions, including a plain std::runtime_error, are all fatal. Their message gets the
  // prefix "CAUGHT EXCEPTION: " and goOn becomes false.
  const std::exception_ptr fatal[] = {
      std::make_exception_ptr(Bug("Invalid property type")),
      std::make_exception_ptr(SystemException("Invalid property type")),
      std::make_exception_ptr(InvalidOptionsException("Invalid property type")),
      std::make_exception_ptr(RuntimeError("Invalid property type")),
      std::make_exception_ptr(CannotEvaluateExpression("Invalid property type")),
      std::make_exception_ptr(std::runtime_error("Invalid property type")),
  };
  for (const std::exception_ptr &error : fatal) {
    goOn = true;
    EXPECT_EQ(answerTo(error, goOn), "error\nCAUGHT EXCEPTION: Invalid property type\n.\n");
    EXPECT_FALSE(goOn);
  }
}

// std::bad_array_new_length derives from std::bad_alloc, so it takes the out-of-memory answer too.
// Only the start is compared.
TEST(AnswerException, DerivedAllocationFailureIsOutOfMemory) {
  bool goOn = false;
  const std::string answer = answerTo(std::make_exception_ptr(std::bad_array_new_length()), goOn);
  EXPECT_EQ(answer.rfind("error\nOut of memory. See \n", 0), 0u);
  EXPECT_TRUE(goOn);
}

// No built word has id 9. "quit" is found but has no handler; runServer ends on it, as the quit
// test below shows.
TEST(LookupCommand, BuiltCommandsOnly) {
  const struct {
    const char *word;
    int32_t id;
    bool hasHandler;
  } built[] = {{"newXMLSystem2", 0, true},  {"syntaxCheck", 1, true}, {"getInitialState", 2, true},
               {"getTransitions", 3, true}, {"modelCheck", 4, true},  {"setOptions", 5, true},
               {"startState", 6, true},     {"quit", 7, false},       {"version", 8, true},
               {"getOptionsInfo", 10, true}};
  for (const auto &b : built) {
    const CommandEntry *e = lookupCommand(b.word, std::strlen(b.word));
    ASSERT_NE(e, nullptr) << b.word;
    EXPECT_EQ(e->id, b.id);
    EXPECT_STREQ(e->word, b.word);
    EXPECT_EQ(e->handler != nullptr, b.hasHandler);
  }
  // Matching is exact and case-sensitive, so a trailing blank, a CR, a prefix, a repeat or a
  // change of case all miss.
  const char *const unknown[] = {"quit ",          "quit\r",          "Quit",      "qui", "",
                                 "versionversion", "getOptionsInfoX", "setoptions"};
  for (const char *word : unknown)
    EXPECT_EQ(lookupCommand(word, std::strlen(word)), nullptr) << word;
  // Only `length` characters are compared.
  EXPECT_NE(lookupCommand("quitting", 4), nullptr);
  // Three characters of "quit" make "qui", which is no command.
  EXPECT_EQ(lookupCommand("quit", 3), nullptr);
}

// With no system, ensureModelChecker throws and leaves both pointers null. Both release functions
// then have nothing to release and must not fail.
TEST(State, NoModelCheckerWithoutSystem) {
  ASSERT_EQ(currentSystem, nullptr);
  try {
    ensureModelChecker();
    FAIL() << "ensureModelChecker did not throw";
  } catch (const ProtocolError &e) {
    EXPECT_STREQ(e.what(), "No system received");
  }
  EXPECT_EQ(currentModelChecker, nullptr);
  EXPECT_EQ(currentStartState, nullptr);
  releaseModelChecker(); // nothing to drop
  releaseModelCheckerAtExit();
  EXPECT_EQ(currentModelChecker, nullptr);
}

TEST(Version, TextFromBuildSettings) {
  EXPECT_EQ(versionText(), "ZARVIK version " ZARVIK_RELEASE_NAME ", " ZARVIK_BUILD_MONTH
                           " " ZARVIK_BUILD_YEAR " -- server.");
  std::istringstream in;
  std::ostringstream out;
  handleVersion(in, out);
  std::string escaped = versionText();
  // Builds the expected escaping by inserting a second dot at each dot and stepping past both. The
  // text ends in "server.", so the answer ends in " -- server...\n", which is 14 characters.
  for (std::string::size_type i = 0; (i = escaped.find('.', i)) != std::string::npos; i += 2)
    escaped.insert(i, 1, '.');
  EXPECT_EQ(out.str(), "ok\n" + escaped + ".\n");
  EXPECT_EQ(out.str().substr(out.str().size() - 14), " -- server...\n");
}

// A command table for driving the loop through every kind of answer: the
// built commands plus a few whose handlers write and fail on request.
int reached = 0;

// Writes part of an answer before failing fatally, to show that the partial output stays ahead of
// the error.
void partThenBug(std::istream &, std::ostream &out) {
  out << "ok\npartial\n";
  throw Bug("Not implemented");
}
void inputError(std::istream &, std::ostream &out) {
  out << "ok\n";
  throw InputError("no.");
}
void outOfMemory(std::istream &, std::ostream &) { throw std::bad_alloc(); }
void reach(std::istream &, std::ostream &out) {
  ++reached;
  out << "reached\n";
}

// Probe words are searched before the built table; none of them is a built word, so every built
// command stays reachable.
const CommandEntry *probeLookup(const char *word, std::size_t length) {
  static const CommandEntry probes[] = {{"fatal", 90, partThenBug},
                                        {"input", 91, inputError},
                                        {"memory", 92, outOfMemory},
                                        {"reach", 93, reach}};
  const CommandEntry *probe = findByName(probes, &CommandEntry::word, word, length);
  return probe ? probe : lookupCommand(word, length);
}

// status is runServer's result. output includes the greeting, and rest is the input the loop never
// read.
struct Session {
  int status;
  std::string output;
  std::string rest;
};

Session serve(const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out;
  Session run;
  run.status = runServer(in, out, probeLookup);
  run.output = out.str();
  run.rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

// Empty input gives only the greeting and status 0.
TEST(RunServer, GreetsAndEndsAtEndOfInput) {
  const Session run = serve("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "ok\n.\n");
}

// quit writes nothing and stops reading at once. The second "reach" stays unread, so the counter
// is 1.
TEST(RunServer, QuitEndsAtOnceWithoutAnswer) {
  reached = 0;
  const Session run = serve("reach\nquit\nreach\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "ok\n.\nreached\n");
  EXPECT_EQ(run.rest, "reach\n");
  EXPECT_EQ(reached, 1);
}

// The empty line is passed over with no answer. The final "reach" runs without a newline. Each
// failure writes "error" after whatever the handler had already written.
TEST(RunServer, NonFatalFailuresGoOn) {
  reached = 0;
  const Session run = serve("input\n\nmemory\nnope\nreach");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "ok\n.\n"
            "ok\nerror\nno.\n.\n"
            "error\nOut of memory. See \n" ZARVIK_OUT_OF_MEMORY_PAGE "\nfor more information.\n.\n"
            "error\nnope: Unknown command\n.\n"
            "reached\n");
  EXPECT_EQ(reached, 1);
}

// After a fatal failure the partial answer, then the error, are written; status becomes 1 and the
// rest of the input is left unread.
TEST(RunServer, FatalFailureAnswersAfterPartialAnswerAndStops) {
  reached = 0;
  const Session run = serve("reach\nfatal\nreach\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "ok\n.\nreached\n"
                        "ok\npartial\nerror\nCAUGHT EXCEPTION: Not implemented\n"
                        ".\n");
  EXPECT_EQ(run.rest, "reach\n");
  EXPECT_EQ(reached, 1);
}

TEST(RunServer, LongLinesAreOneUnknownCommand) {
  reached = 0;
  // 18 characters are looked up whole; of a longer line the first 18 are
  // reported and the rest is never read as a command.
  const Session run = serve("reachreachreachrea\n"
                            "reach" +
                            std::string(30, ' ') +
                            "reach\n"
                            "reach\n");
  EXPECT_EQ(run.status, 0);
  // "reach" plus 13 blanks is 18 characters, the cut. The remaining 17 blanks and "reach" are
  // dropped, and only the third line reaches the handler.
  EXPECT_EQ(run.output, "ok\n.\n"
                        "error\nreachreachreachrea: Unknown command\n.\n"
                        "error\nreach" +
                            std::string(13, ' ') +
                            ": Unknown command\n.\n"
                            "reached\n");
  EXPECT_EQ(reached, 1);
}

TEST(RunServer, SetOptionsFailureKeepsStep) {
  serverOptions = ServerOptions();
  // setOptions reads its whole block. "order 2" is applied before "trace 7" fails, "reach" inside
  // the block never runs, and quit after the dot is read as the next command.
  const Session run = serve("setOptions\norder 2\ntrace 7\nreach\n.\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "ok\n.\nerror\nInvalid setting for trace option\n.\n");
  EXPECT_EQ(serverOptions.order, 2);
  EXPECT_EQ(serverOptions.trace, 0);
  // This is not a fixture test, so the global options are reset by hand.
  serverOptions = ServerOptions();
}

} // namespace
