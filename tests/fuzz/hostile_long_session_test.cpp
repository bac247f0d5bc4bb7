// A working day of a client in one server process: 10,000 commands that
// load different models, check, simulate, set the start state and change
// options, with failed loads and failed checks among them. Every round must
// be answered exactly as the first one, as a fresh server answers it; the
// leak check of the sanitizer build runs when the test program ends. The
// resident memory of such a session is measured by tests/fuzz/long_session.sh.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fuzz/fuzz_server.h"
#include "fuzz/hostile_session.h"
#include "server/server.h"

namespace {

std::string answersTo(const std::string &input) {
  std::istringstream in(input);
  std::ostringstream out;
  EXPECT_EQ(runServer(in, out, fuzz::guardedLookup), 0);
  return out.str();
}

TEST(LongSession, TenThousandMixedCommandsAnswerEveryRoundAlike) {
  fuzz::resetServer();
  const fuzz::SessionRound round = fuzz::mixedRound();
  const std::string greeting = "ok\n.\n";
  const std::string once = answersTo(round.text);
  fuzz::resetServer();
  ASSERT_EQ(once.rfind(greeting, 0), 0u);
  const std::string roundAnswer = once.substr(greeting.size());
  // Each kind of answer is there: adopted models, a refused one, verdicts,
  // transition lists, failures that leave the server running.
  for (const char *part : {".\n1\n", ".\n0\n", "ok\nT\n", "ok\nF\n", "error\n"})
    EXPECT_NE(roundAnswer.find(part), std::string::npos) << part;

  const int rounds = (10000 + round.commands - 1) / round.commands;
  std::string session;
  for (int k = 0; k < rounds; ++k)
    session += round.text;
  const std::string answers = answersTo(session);
  fuzz::resetServer();
  ASSERT_EQ(answers.size(), greeting.size() + rounds * roundAnswer.size());
  for (int k = 0; k < rounds; ++k)
    ASSERT_EQ(
        answers.compare(greeting.size() + k * roundAnswer.size(), roundAnswer.size(), roundAnswer),
        0)
        << "round " << k;
}

} // namespace
