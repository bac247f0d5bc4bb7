#ifndef ZARVIK_TESTS_SERVER_SERVER_FIXTURE_H
#define ZARVIK_TESTS_SERVER_SERVER_FIXTURE_H

// Runs protocol input through the server in this process and leaves the
// server's shared state (model, model checker, options) as it found it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontend/system.h"
#include "server/options.h"
#include "server/server.h"
#include "server/state.h"

namespace servertest {

/// The one-clock model of the worked example: P goes from L0 to L1 when
/// x > 2, setting v to 1.
inline const char *const kM1 =
    "<nta><declaration>clock x;\nint v;</declaration>\n"
    "<template><name>P</name>\n"
    "<location id=\"id0\"><name>L0</name></location>\n"
    "<location id=\"id1\"><name>L1</name></location>\n"
    "<init ref=\"id0\"/>\n"
    "<transition><source ref=\"id0\"/><target ref=\"id1\"/>"
    "<label kind=\"guard\">x &gt; 2</label><label kind=\"assignment\">v = 1</label>"
    "</transition></template>\n"
    "<system>system P;</system></nta>\n";

/// "newXMLSystem2" with `model` as its block.
inline std::string load(const std::string &model) { return "newXMLSystem2\n" + model + ".\n"; }

class ServerTest : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  /// The server's answers to `input`, without the greeting.
  std::string serve(const std::string &input) {
    std::istringstream in(input);
    std::ostringstream out;
    status = runServer(in, out);
    std::string answer = out.str();
    EXPECT_EQ(answer.rfind("ok\n.\n", 0), 0u);
    return answer.substr(answer.size() < 5 ? answer.size() : 5);
  }

  int status = -1;

private:
  static void reset() {
    releaseModelChecker();
    delete currentSystem;
    currentSystem = nullptr;
    serverOptions = ServerOptions();
    zoneFormat = 1;
  }
};

} // namespace servertest

#endif
