/*
 * Builds the protocol text of one mixed session round, and holds the models that round loads.
 * Builder appends each command word and its body and counts the commands, so a caller can work out
 * how many rounds reach a target number of commands. mixedRound mixes adopted and refused loads,
 * checks, simulation steps, start states and option changes. Every refused step leaves the server
 * running, and the round ends with its options as it needs them to start, so the round can be
 * repeated.
 */
#include "fuzz/hostile_session.h"

namespace fuzz {

namespace {

// n runs from 0 to 5, and each step needs x >= 1 under the invariant x <= 3, so time must pass
// between steps; A[] P.n <= 5 holds by the declared range.
const char kCounter[] = "<nta><declaration>clock x;\nint[0,5] n;</declaration>\n"
                        "<template><name>P</name>\n"
                        "<location id=\"id0\"><name>L0</name>"
                        "<label kind=\"invariant\">x &lt;= 3</label></location>\n"
                        "<init ref=\"id0\"/>\n"
                        "<transition><source ref=\"id0\"/><target ref=\"id0\"/>"
                        "<label kind=\"guard\">n &lt; 5 &amp;&amp; x &gt;= 1</label>"
                        "<label kind=\"assignment\">n = n + 1, x = 0</label>"
                        "</transition></template>\n"
                        "<system>system P;</system></nta>\n";

// v is only ever assigned 1 (on the send over c) or 0 (on the way back), which the checks of v
// rely on.
const char kHandshake[] = "<nta><declaration>clock x, y;\nchan c;\nint v;</declaration>\n"
                          "<template><name>S</name>\n"
                          "<location id=\"id0\"><name>A</name>"
                          "<label kind=\"invariant\">x &lt;= 4</label></location>\n"
                          "<location id=\"id1\"><name>B</name></location>\n"
                          "<init ref=\"id0\"/>\n"
                          "<transition><source ref=\"id0\"/><target ref=\"id1\"/>"
                          "<label kind=\"guard\">x &gt;= 2</label>"
                          "<label kind=\"synchronisation\">c!</label>"
                          "<label kind=\"assignment\">v = 1</label></transition>\n"
                          "<transition><source ref=\"id1\"/><target ref=\"id0\"/>"
                          "<label kind=\"assignment\">x = 0, v = 0</label></transition>"
                          "</template>\n"
                          "<template><name>R</name>\n"
                          "<location id=\"id0\"><name>I</name></location>\n"
                          "<init ref=\"id0\"/>\n"
                          "<transition><source ref=\"id0\"/><target ref=\"id0\"/>"
                          "<label kind=\"synchronisation\">c?</label>"
                          "<label kind=\"assignment\">y = 0</label></transition>"
                          "</template>\n"
                          "<system>system S, R;</system></nta>\n";

// The declaration "int v = ;" has no initial value, so loading this model is refused.
const char kBroken[] = "<nta><declaration>clock x;\nint v = ;</declaration>\n"
                       "<template><name>P</name><location id=\"id0\"/>"
                       "<init ref=\"id0\"/></template>\n"
                       "<system>system P;</system></nta>\n";

struct Builder {
  SessionRound round;
  // The caller's rest must carry the command's own terminating "." lines; add writes only the
  // command word and its newline.
  void add(const std::string &command, const std::string &rest = "") {
    round.text += command + "\n" + rest;
    ++round.commands;
  }
  void load(const char *model) { add("newXMLSystem2", std::string(model) + ".\n"); }
  void check(const std::string &query) { add("modelCheck", query + "\n.\n"); }
};

} // namespace

const char *handshakeModel() { return kHandshake; }

SessionRound mixedRound() {
  Builder b;
  // The count starts at zero here whatever SessionRound's own initial value is.
  b.round.commands = 0;
  b.add("setOptions", "trace 1\norder 1\n.\n");
  b.load(kCounter);
  b.add("getInitialState");
  b.add("getTransitions", "0\n.\n.\n1\n.\n");
  b.check("E<> P.n == 3");
  b.add("startState", "0\n.\n1\n0\n-2\n.\n.\n2\n.\n");
  b.check("E<> P.n == 4");
  b.add("startState", "7\n.\n.\n0\n.\n"); // no location 7: refused
  b.check("A[] P.n <= 5");
  b.load(kBroken); // refused: the counter stays
  b.add("getInitialState");
  b.add("syntaxCheck", std::string(kHandshake) + ".\n");
  b.load(kHandshake);
  b.add("getTransitions", "0\n0\n.\n.\n0\n.\n");
  b.check("E<> S.B and v == 1");
  b.check("A[] not deadlock");
  // The representation 5 set here makes the next check be refused, and the setOptions after that
  // check puts representation 1 back, so the checks after it run.
  b.add("setOptions", "trace 0\norder 0\nrepresentation 5\n.\n");
  b.check("E<> S.B"); // refused: no such representation
  b.add("setOptions", "representation 1\nreuse 1\n.\n");
  b.check("E[] S.A");
  b.check("S.B --> S.A");
  b.check("E<> v == 2");
  b.check("E<> nosuchname"); // a query error
  // The round's first setOptions does not set reuse, so it is turned off here so that the next
  // round does not start its checks with reuse on.
  b.add("setOptions", "reuse 0\n.\n");
  b.add("version");
  return b.round;
}

} // namespace fuzz
