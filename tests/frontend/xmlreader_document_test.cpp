// What the reader makes of the XML around the model: comments, processing
// instructions and CDATA sections inside a text, constructs of many
// megabytes, reports of the XML library that do not stop it, and faults
// after the system text.

#include "xmlreader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace xmltest;
using Calls = std::vector<std::string>;

// A one-location model with the global declaration text `decl` (as written
// in the document) and the prolog `prolog` before the root element.
std::string model(const std::string &decl, const std::string &prolog = "") {
  return prolog + "<nta><declaration>" + decl +
         "</declaration><template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
         "</template><system>system P;</system></nta>\n";
}

// The variables the reading declared, in order.
Calls variables(const Reading &reading) {
  Calls names;
  for (const std::string &call : reading.calls)
    if (call.compare(0, 8, "declVar(") == 0)
      names.push_back(call.substr(8, call.find(',') - 8));
  return names;
}

// --- Markup inside a text ---------------------------------------------------

struct JoinedCase {
  const char *title;
  const char *decl;
  Calls variables;
};

const JoinedCase joinedCases[] = {
    {"comment between declarations", "int v;<!-- note -->int w;", {"v", "w"}},
    {"comment first", "<!-- note -->int v; int w;", {"v", "w"}},
    {"comment last", "int v; int w;<!-- note -->", {"v", "w"}},
    {"comment alone", "<!-- int v; -->", {}},
    {"processing instruction between", "int v;<?editor fold?>int w;", {"v", "w"}},
    {"CDATA section between", "int v;<![CDATA[int w = 1 < 2;]]>int u;", {"v", "w", "u"}},
    {"comment inside a word joins it", "int v<!-- x -->w;", {"vw"}},
};

TEST(XmlReaderDocument, MarkupInsideATextLeavesTheTextWhole) {
  for (const JoinedCase &c : joinedCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(model(c.decl));
    EXPECT_EQ("", reading.thrown);
    EXPECT_EQ(Calls{}, reading.errors);
    EXPECT_EQ(c.variables, variables(reading));
  }
}

TEST(XmlReaderDocument, ACommentKeepsItsLineBreaksInTheText) {
  // The error is on the sixth line of the declaration as written.
  Reading reading = read(model("int v;\n<!-- one\ntwo\nthree\n-->\nint w = ;"));
  EXPECT_EQ("", reading.thrown);
  ASSERT_EQ(1u, reading.diagnostics.size());
  EXPECT_EQ(6, reading.diagnostics[0].position.first_line);
  EXPECT_EQ("/nta/declaration", reading.diagnostics[0].path);
}

TEST(XmlReaderDocument, ALabelStartingWithACommentIsParsed) {
  Reading reading = read("<nta><declaration>int v;</declaration><template><name>P</name>"
                         "<location id=\"a\"/><init ref=\"a\"/><transition><source ref=\"a\"/>"
                         "<target ref=\"a\"/><label kind=\"guard\"><!-- why -->v == 1</label>"
                         "</transition></template><system>system P;</system></nta>");
  EXPECT_EQ("", reading.thrown);
  const Calls walked = walk(reading);
  EXPECT_NE(std::find(walked.begin(), walked.end(), "procGuard()"), walked.end());
}

// --- Constructs of many megabytes --------------------------------------------

// Each would once be rescanned at every few hundred bytes the reader fed
// its parser, so that a document of 20 MB took minutes. Read linearly, each
// takes well under a second; a return of the fault shows as a timeout.
struct LargeCase {
  const char *title;
  std::string document;
};

std::string filler() { return std::string(20u << 20, 'x'); }

std::vector<LargeCase> largeCases() {
  const std::string big = filler();
  return {
      {"comment before the root", model("int v;", "<!--" + big + "-->\n")},
      {"instruction before the root", model("int v;", "<?note " + big + "?>\n")},
      {"comment in the document type", model("int v;", "<!DOCTYPE nta [<!--" + big + "-->]>\n")},
      {"instruction in the document type",
       model("int v;", "<!DOCTYPE nta [<?note " + big + "?>]>\n")},
      {"comment in the declaration", model("int v;<!--" + big + "-->")},
      {"instruction in the declaration", model("int v;<?note " + big + "?>")},
      {"CDATA section in the declaration", model("<![CDATA[int v; /*" + big + "*/]]>")},
      {"CDATA section full of '>'",
       model("<![CDATA[int v;\n" + std::string(20u << 20, '>').replace(0, 2, "/*") + "*/]]>")},
  };
}

TEST(XmlReaderDocument, ConstructsOfTwentyMegabytesAreRead) {
  for (const LargeCase &c : largeCases()) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    EXPECT_EQ("", reading.thrown);
    EXPECT_EQ(Calls{}, reading.errors);
    EXPECT_EQ(Calls{"v"}, variables(reading));
  }
}

// --- Reports of the XML library -----------------------------------------------

struct ReportCase {
  const char *title;
  std::string document;
  const char *thrown;
};

const ReportCase reportCases[] = {
    {"an XML version the library does not know", model("int v;", "<?xml version=\"1.1\"?>\n"),
     "XML document error at line 1: Unsupported version '1.1'"},
    {"an element with an undefined namespace prefix",
     "<nta><declaration>int v;</declaration>\n<x:template/><system>system P;</system></nta>",
     "XML document error at line 2: Namespace prefix x on template is not defined"},
    {"a relative namespace name", "<nta xmlns=\"model\"><system>system P;</system></nta>",
     "XML document error at line 1: xmlns: URI model is not absolute"},
};

TEST(XmlReaderDocument, AReportThatDoesNotStopTheLibraryRefusesTheDocument) {
  for (const ReportCase &c : reportCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    expectEndedBy(reading, c.thrown);
    EXPECT_EQ(Calls{}, reading.calls);
  }
}

// --- Faults ------------------------------------------------------------------------

struct FaultCase {
  const char *title;
  std::string document;
  bool modelEnd; // whether the walk reached the end of the model first
};

const FaultCase faultCases[] = {
    {"an unclosed tag after the root", model("int v;") + "<broken", true},
    {"text after the root", model("int v;") + "text", true},
    {"a mismatched end tag after the system text", "<nta><system>system P;</system></template>",
     true},
    {"a bare ampersand in the system text", "<nta><system>system P; & </system></nta>", true},
    {"a bare ampersand in a declaration",
     "<nta><declaration>int v; & int w;</declaration><system>system P;</system></nta>", false},
    {"a document cut inside a template",
     "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/>", false},
};

TEST(XmlReaderDocument, ADocumentThatIsNotWellFormedEndsTheReadingWhereverItsFaultLies) {
  for (const FaultCase &c : faultCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    expectEndedBy(reading, "Unexpected end of XML document");
    EXPECT_EQ(c.modelEnd, !reading.calls.empty() && reading.calls.back() == "modelEnd()");
  }
}

} // namespace
