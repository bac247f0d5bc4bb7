// Every allocation point of a command failing once: a small check, one with
// a trace, the deadlock atom, a liveness and a leads-to check, and the
// simulation's transition list. Each run must answer as it would without
// the failure or with the out-of-memory error, never with another verdict;
// the server must then answer a further check as a fresh server does; and
// nothing may be left behind: no state in use (the system's own count of
// its blocks) and, in the sanitizer build, nothing the leak checker finds.

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <sstream>
#include <cstdint>
#include <string>

#include "base/handle.h"
#include "checker/model_checker.h"
#include "fuzz/fuzz_server.h"
#include "fuzz/hostile_fixture.h"
#include "fuzz/hostile_session.h"
#include "model/system.h"
#include "server/options.h"
#include "server/server.h"
#include "server/state.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZARVIK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVIK_LEAK_CHECK 1
#endif
#endif
#ifdef ZARVIK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace fuzz::hostile;

struct FailureCase {
  const char *name;
  const char *options; // option lines of a "setOptions" block
  std::string before;  // checks after the load, none failing
  std::string command; // the command whose allocations fail in turn
  /// Bits of a bit-state passed list when not 0 (no option sets them; the
  /// default 2^27 would make each run clear 16 MB).
  int32_t passedBits = 0;
};

// The number of checks in `commands` (checks only).
int checkCount(const std::string &commands) {
  int count = 0;
  for (std::size_t at = commands.find("modelCheck\n"); at != std::string::npos;
       at = commands.find("modelCheck\n", at + 1))
    ++count;
  return count;
}

class AllocationFailures : public HostileSessions,
                           public ::testing::WithParamInterface<FailureCase> {
protected:
  /// A server as freshly started, with the case's passed-list size.
  static void restart(const FailureCase &c) {
    fuzz::resetServer();
    if (c.passedBits != 0)
      serverOptions.passedListSize = c.passedBits;
  }

  static std::string setUp(const FailureCase &c) {
    return "setOptions\n" + std::string(c.options) + ".\n" + load(fuzz::handshakeModel()) +
           c.before;
  }
};

TEST_P(AllocationFailures, EachFailingOnceIsAnsweredAndLeavesNothingBehind) {
  const FailureCase &c = GetParam();
  // A universal property that holds: its answer carries no trace, so it is
  // the same whether or not the check before it left an exploration to reuse.
  const std::string next = check("A[] v <= 1");
  const std::string session = setUp(c) + c.command + next;
  const std::string ready = serve(setUp(c));
  restart(c);
  const std::string nextAlone = serve(setUp(c) + next).substr(ready.size());
  ASSERT_EQ(nextAlone.rfind("ok\n", 0), 0u) << nextAlone;
  restart(c);
  const std::string whole = serve(session);
  ASSERT_EQ(whole.rfind(ready, 0), 0u);
  ASSERT_EQ(whole.substr(whole.size() - nextAlone.size()), nextAlone);
  std::ostringstream outOfMemoryAnswer;
  answerException(std::make_exception_ptr(std::bad_alloc()), outOfMemoryAnswer);
  const std::string withFailure = ready + outOfMemoryAnswer.str() + nextAlone;

  bool failed = true;
  std::size_t n = 1;
  std::size_t outOfMemory = 0;
  for (; failed; ++n) {
    restart(c);
    base::Handle<model::System> system;
    // Setting the options and loading are commands 0 and 1.
    const std::string answers = serveFailing(session, 2 + checkCount(c.before), n, failed, [&] {
      ASSERT_NE(currentModelChecker, nullptr);
      system = currentModelChecker->getSystem();
    });
    ASSERT_EQ(status, 0);
    if (answers != whole) {
      ASSERT_EQ(answers, withFailure) << "allocation " << n << " failed";
      ++outOfMemory;
    }
    restart(c);
    ASSERT_TRUE(system);
    ASSERT_EQ(system->stateBlockCount(), system->freeStateCount())
        << "a state is still in use after allocation " << n << " failed";
    ASSERT_EQ(system->count, 1) << "the system is still held after allocation " << n << " failed";
  }
  // The last run met no failure: every allocation point of the command was
  // tried, and most of them end the command.
  EXPECT_GT(n, 20u);
  EXPECT_GT(outOfMemory, n / 2);
#ifdef ZARVIK_LEAK_CHECK
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AllocationFailures,
    ::testing::Values(
        FailureCase{"Reachability", "trace 0\norder 0\n", "", check("E<> S.B and v == 1")},
        FailureCase{"ReachabilityTraceDepthFirst", "trace 1\norder 1\n", "",
                    check("E<> S.B and v == 1")},
        FailureCase{"ShortestTrace", "trace 2\norder 0\n", "", check("E<> R.I and v == 1")},
        // The stored exploration is continued, with the states the reduction
        // forgot made again.
        FailureCase{"Reuse", "trace 1\nreuse 1\nreduction 2\n", check("E<> S.B"),
                    check("E<> R.I and v == 1")},
        FailureCase{"BitState", "representation 2\n", "", check("A[] v <= 1"), 1 << 16},
        FailureCase{"ConvexHull", "representation 3\ntrace 1\n", "", check("E<> S.B")},
        FailureCase{"DeadlockAtom", "trace 1\norder 0\n", "", check("A[] not deadlock")},
        FailureCase{"Liveness", "trace 1\norder 0\n", "", check("E[] S.A")},
        FailureCase{"Inevitable", "trace 1\norder 0\n", "", check("A<> S.B")},
        FailureCase{"LeadsTo", "trace 0\norder 0\n", "", check("S.B --> S.A")},
        FailureCase{"Transitions", "trace 0\norder 0\n", "", "getTransitions\n0\n0\n.\n.\n0\n.\n"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

} // namespace
