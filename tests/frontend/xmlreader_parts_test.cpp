// The parts of a template as the XML reader hands them to the builder:
// labels and invariants, location marks, ids and references, parameters;
// and what happens when a builder callback fails.

#include "xmlreader_fixture.h"

#include "frontend/abstractbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace xmltest;
using Calls = std::vector<std::string>;

// One template P around `body`, then a system line.
std::string templateP(const std::string &body) {
  return "<nta><declaration>clock x; chan c;</declaration><template><name>P</name>" + body +
         "</template><system>system P;</system></nta>";
}

// --- Labels and invariants ------------------------------------------------

struct LocationCase {
  const char *title;
  const char *location; // children of location "a"
  Calls walk;           // the walk up to and including the location's marks
  size_t errors;
};

const LocationCase locationCases[] = {
    {"no label", "", {"procState(_a,0)"}, 0},
    {"invariant", "<label kind=\"invariant\">x &lt;= 5</label>", {"procState(_a,1)"}, 0},
    {"comments only", "<label kind=\"comments\">note</label>", {"procState(_a,0)"}, 0},
    {"label without kind", "<label>x &lt;= 5</label>", {"procState(_a,0)"}, 0},
    {"kind in another case", "<label kind=\"Invariant\">x &lt;= 5</label>", {"procState(_a,0)"}, 0},
    {"empty invariant", "<label kind=\"invariant\"/>", {"procState(_a,0)"}, 0},
    {"blank invariant", "<label kind=\"invariant\">  </label>", {"procState(_a,0)"}, 0},
    {"invariant that does not parse",
     "<label kind=\"invariant\">x &lt;=</label>",
     {"procState(_a,0)"},
     1},
    {"comments after the invariant",
     "<label kind=\"invariant\">x &lt;= 5</label><label kind=\"comments\">n</label>",
     {"procState(_a,1)"},
     0},
    // An edge label inside a location is parsed all the same; keeping it off
    // the edges is the builder's business.
    {"guard inside a location",
     "<label kind=\"guard\">x &gt; 1</label>",
     {"procGuard()", "procState(_a,0)"},
     0},
    {"all four marks, written in order",
     "<urgent/><committed/><winning/><losing/>",
     {"procState(_a,0)", "procStateCommit(_a)", "procStateUrgent(_a)", "procStateWinning(_a)",
      "procStateLosing(_a)"},
     0},
    {"marks written with end tags",
     "<committed></committed><losing></losing>",
     {"procState(_a,0)", "procStateCommit(_a)", "procStateLosing(_a)"},
     0},
};

TEST(XmlReaderParts, LocationLabelsAndMarks) {
  for (const LocationCase &c : locationCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(templateP(std::string("<location id=\"a\">") + c.location +
                                     "</location><init ref=\"a\"/>"));
    EXPECT_EQ("", reading.thrown);
    Calls expected = {"procBegin(P,0,0)"};
    expected.insert(expected.end(), c.walk.begin(), c.walk.end());
    expected.insert(expected.end(), {"procStateInit(_a)", "procEnd()", "process(P)", "modelEnd()"});
    EXPECT_EQ(expected, walk(reading));
    EXPECT_EQ(c.errors, reading.errors.size());
  }
}

TEST(XmlReaderParts, InvariantIsParsedBeforeItsLocationIsDeclared) {
  Reading reading =
      read(templateP("<location id=\"a\"><name>s</name><label kind=\"invariant\">x &lt;= 5</label>"
                     "</location><init ref=\"a\"/>"));
  const Calls &calls = reading.calls;
  const auto state = std::find(calls.begin(), calls.end(), "procState(s,1)");
  ASSERT_NE(calls.end(), state);
  ASSERT_GE(state - calls.begin(), 3);
  EXPECT_EQ((Calls{"exprId(x)", "exprNar(5)", "exprBinary(21)"}), Calls(state - 3, state));
}

TEST(XmlReaderParts, TransitionLabelsByKind) {
  Reading reading = read(templateP(
      "<location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
      "<label kind=\"select\">i : int[0,1]</label><label kind=\"guard\"/>"
      "<label kind=\"comments\">x = 1</label><label kind=\"assignment\">x = 1</label>"
      "<label kind=\"synchronisation\">c!</label><label kind=\"invariant\">x</label>"
      "<nail x=\"1\" y=\"2\"></nail><nail x=\"3\" y=\"4\"/></transition>"));
  EXPECT_EQ(Calls{}, reading.errors);
  // The kind alone decides: an invariant label on a transition is parsed as
  // one, and leaves its expression for the builder to deal with.
  EXPECT_EQ((Calls{"procBegin(P,0,0)", "procState(_a,0)", "procStateInit(_a)",
                   "procEdgeBegin(_a,_a,1)", "procSelect(i)", "procUpdate()", "procSync(1)",
                   "procEdgeEnd(_a,_a)", "procEnd()", "process(P)", "modelEnd()"}),
            walk(reading));
  const auto invariant = std::find(reading.calls.begin(), reading.calls.end(), "procSync(1)") + 1;
  EXPECT_EQ("exprId(x)", *invariant);
}

// --- Ids and references ---------------------------------------------------

TEST(XmlReaderParts, IdsSpanTheDocumentAndTakeTheLatestName) {
  Reading reading =
      read("<nta><template><name>P</name><location id=\"a\"><name>s</name></location>"
           "<location id=\"a\"><name>t</name></location><init ref=\"a\"/></template>"
           "<template><name>Q</name><location id=\"b\"/><init ref=\"b\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/></transition></template>"
           "<system>system P;</system></nta>");
  EXPECT_EQ("", reading.thrown);
  EXPECT_EQ((Calls{"procBegin(P,0,0)", "procState(s,0)", "procState(t,0)", "procStateInit(t)",
                   "procEnd()", "procBegin(Q,0,0)", "procState(_b,0)", "procStateInit(_b)",
                   "procEdgeBegin(t,_b,1)", "procEdgeEnd(t,_b)", "procEnd()", "process(P)",
                   "modelEnd()"}),
            walk(reading));
}

TEST(XmlReaderParts, LocationWithoutIdIsDeclaredButCannotBeReferred) {
  Reading named = read(templateP("<location><name>s</name></location><location/>"
                                 "<init ref=\"\"/>"));
  EXPECT_EQ("Missing reference", named.thrown);
  EXPECT_EQ((Calls{"procBegin(P,0,0)", "procState(s,0)", "procState(_,0)"}), walk(named));
}

// --- Parameters ---------------------------------------------------------------

TEST(XmlReaderParts, ParameterCountReachesProcBegin) {
  const std::pair<const char *, const char *> cases[] = {
      {"", "procBegin(P,0,0)"},
      {"<parameter/>", "procBegin(P,0,0)"},
      {"<parameter>  </parameter>", "procBegin(P,0,0)"},
      {"<parameter>int a, int &amp;b[2]</parameter>", "procBegin(P,0,2)"},
      // A parse that fails passes -1 on as an unsigned count.
      {"<parameter>int</parameter>", "procBegin(P,0,4294967295)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    Reading reading =
        read(templateP(std::string(c.first) + "<location id=\"a\"/><init ref=\"a\"/>"));
    EXPECT_EQ("", reading.thrown);
    const Calls w = walk(reading);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(c.second, w.front());
  }
}

// --- Builder errors -------------------------------------------------------

// Two templates; the first has locations a and b, an edge a->b with labels
// and an edge b->a.
const char *const twoTemplates =
    "<nta><declaration>clock x; chan c;</declaration>"
    "<template><name>P</name><location id=\"a\"><name>a</name><committed/></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 1</label>"
    "<label kind=\"synchronisation\">c!</label><nail x=\"1\" y=\"1\"/></transition>"
    "<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"assignment\">x = 0</label>"
    "</transition></template>"
    "<template><name>Q</name><location id=\"q\"/><init ref=\"q\"/></template>"
    "<system>system P, Q;</system></nta>";

const Calls secondTemplate = {"procBegin(Q,0,0)", "procState(_q,0)", "procStateInit(_q)",
                              "procEnd()",        "process(P)",      "process(Q)",
                              "modelEnd()"};

Calls concat(Calls a, const Calls &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct GuardCase {
  const char *failCall;
  Calls walk;
  const char *errorPath;
};

const GuardCase guardCases[] = {
    // A refused edge: the rest of that transition is skipped (its labels
    // never reach the builder, no procEdgeEnd), and the next one is read.
    {"procEdgeBegin(a,b,1)",
     concat({"procBegin(P,0,0)", "procState(a,0)", "procStateCommit(a)", "procState(b,0)",
             "procStateInit(a)", "procEdgeBegin(a,b,1)", "procEdgeBegin(b,a,1)", "procUpdate()",
             "procEdgeEnd(b,a)", "procEnd()"},
            secondTemplate),
     "/nta/template[1]/transition[1]/label[1]"},
    {"procEdgeBegin(b,a,1)",
     concat({"procBegin(P,0,0)", "procState(a,0)", "procStateCommit(a)", "procState(b,0)",
             "procStateInit(a)", "procEdgeBegin(a,b,1)", "procGuard()", "procSync(1)",
             "procEdgeEnd(a,b)", "procEdgeBegin(b,a,1)", "procEnd()"},
            secondTemplate),
     "/nta/template[1]/transition[2]/label[1]"},
    // A refused location counts as read; its marks are not made. The report
    // carries the path of the element after it.
    {"procState(a,0)",
     concat({"procBegin(P,0,0)", "procState(a,0)", "procState(b,0)", "procStateInit(a)",
             "procEdgeBegin(a,b,1)", "procGuard()", "procSync(1)", "procEdgeEnd(a,b)",
             "procEdgeBegin(b,a,1)", "procUpdate()", "procEdgeEnd(b,a)", "procEnd()"},
            secondTemplate),
     "/nta/template[1]/location[2]"},
    {"procState(b,0)",
     concat({"procBegin(P,0,0)", "procState(a,0)", "procStateCommit(a)", "procState(b,0)",
             "procStateInit(a)", "procEdgeBegin(a,b,1)", "procGuard()", "procSync(1)",
             "procEdgeEnd(a,b)", "procEdgeBegin(b,a,1)", "procUpdate()", "procEdgeEnd(b,a)",
             "procEnd()"},
            secondTemplate),
     "/nta/template[1]/init"},
    // A refused initial location is reported; the template goes on.
    {"procStateInit(a)",
     concat({"procBegin(P,0,0)", "procState(a,0)", "procStateCommit(a)", "procState(b,0)",
             "procStateInit(a)", "procEdgeBegin(a,b,1)", "procGuard()", "procSync(1)",
             "procEdgeEnd(a,b)", "procEdgeBegin(b,a,1)", "procUpdate()", "procEdgeEnd(b,a)",
             "procEnd()"},
            secondTemplate),
     "/nta/template[1]/init"},
    // A refused template is given up, without procEnd; the next is read.
    {"procBegin(P,0,0)", concat({"procBegin(P,0,0)"}, secondTemplate),
     "/nta/template[1]/location[1]"},
};

TEST(XmlReaderParts, BuilderErrorsAreReportedAndReadingGoesOn) {
  for (const GuardCase &c : guardCases) {
    SCOPED_TRACE(c.failCall);
    SelectiveBuilder builder;
    builder.failCall = c.failCall;
    builder.failText = "refused by the builder";
    Reading reading = read(twoTemplates, builder);
    EXPECT_EQ("", reading.thrown);
    EXPECT_EQ(c.walk, walk(reading));
    EXPECT_EQ(Calls{std::string("refused by the builder @ ") + c.errorPath}, reading.errors);
  }
}

TEST(XmlReaderParts, OtherBuilderExceptionsPassThrough) {
  // A builder that supports nothing: the reader's first own callback ends
  // the reading; the template guard does not catch it.
  class Refusing : public ZOLT::AbstractBuilder {};
  Refusing builder;
  ErrorHandler errors;
  try {
    ZOLT::readXmlFromMemory("<nta><template><name>P</name><location id=\"a\"/></template>"
                            "<system>system P;</system></nta>",
                            &builder, &errors, true);
    FAIL() << "expected NotSupportedException";
  } catch (const ZOLT::NotSupportedException &e) {
    EXPECT_STREQ("procBegin is not supported", e.what());
  }
  EXPECT_EQ(nullptr, errors.getCurrentPath());
  EXPECT_FALSE(errors.hasErrors());
}

} // namespace
