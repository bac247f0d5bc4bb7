// Reading XML model documents: a whole model, the structural errors that
// end the reading, the diagnostics that let it go on, names and paths.

#include "xmlreader_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

using namespace xmltest;
using Calls = std::vector<std::string>;

// A model with two templates, invariants, urgent and committed locations,
// transitions with every label kind, nails, an instantiation and a system
// line.
const char *const completeModel = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE nta PUBLIC '-//ZARVIK//DTD Model 1.0//EN' 'http://example.invalid/model-1_0.dtd'>
<nta>
  <declaration>clock x;
chan c;
const int MAX = 3;</declaration>
  <template>
    <name x="5" y="5">P</name>
    <parameter>const int id</parameter>
    <declaration>int[0,3] k;</declaration>
    <location id="id0" x="0" y="0">
      <name x="10" y="10"> idle </name>
      <label kind="invariant">x &lt;= 5</label>
      <label kind="comments">waits for work</label>
    </location>
    <location id="id1">
      <name>busy</name>
      <committed/>
    </location>
    <location id="id2">
      <name>hurry</name>
      <urgent/>
    </location>
    <init ref="id0"/>
    <transition>
      <source ref="id0"/>
      <target ref="id1"/>
      <label kind="select">i : int[0,3]</label>
      <label kind="guard"><![CDATA[x >= 1 && k < MAX]]></label>
      <label kind="synchronisation">c!</label>
      <label kind="assignment">x = 0, k = i</label>
      <nail x="1" y="2"/>
    </transition>
    <transition>
      <source ref="id1"/>
      <target ref="id2"/>
    </transition>
    <transition>
      <source ref="id2"/>
      <target ref="id0"/>
      <label kind="synchronisation">c?</label>
      <nail x="3" y="4"/>
      <nail x="5" y="6"/>
    </transition>
  </template>
  <template>
    <name>Q</name>
    <location id="id3"/>
    <init ref="id3"/>
  </template>
  <instantiation>P1 = P(1);</instantiation>
  <system>system P1, Q;</system>
</nta>
)";

// The builder records each callback as a text. The expected list shows that " idle " is trimmed to
// idle and that the comments label yields no call. procStateInit comes only after every location,
// and each typeName precedes the declaration it types.
TEST(XmlReader, ReadsACompleteModelIntoTheBuilder) {
  RecordingBuilder builder;
  ErrorHandler errors;
  // An ErrorHandler is passed so that warnings and the installed path can be checked after the
  // read.
  Reading reading = read(completeModel, builder, &errors);
  EXPECT_EQ("", reading.thrown);
  EXPECT_EQ(0, reading.result);
  EXPECT_EQ(Calls{}, reading.errors);
  EXPECT_FALSE(errors.hasWarnings());
  const Calls expected = {
      // global declarations
      "typeName(0,clock,0)", "declVar(x,0,0)", "declVarEnd()", "typeName(0,chan,0)",
      "declVar(c,0,0)", "declVarEnd()", "typeName(1,int,0)", "exprNar(3)", "declVar(MAX,0,1)",
      "declVarEnd()",
      // template P: parameters, head, local declarations
      "typeName(1,int,0)", "declParameter(id,0,0)", "declParameterEnd()", "procBegin(P,0,1)",
      "exprNar(0)", "exprNar(3)", "typeName(0,int,2)", "declVar(k,0,0)", "declVarEnd()",
      // locations: the invariant is parsed before its location is declared
      "exprId(x)", "exprNar(5)", "exprBinary(21)", "procState(idle,1)", "procState(busy,0)",
      "procStateCommit(busy)", "procState(hurry,0)", "procStateUrgent(hurry)",
      "procStateInit(idle)",
      // edges, every one controllable
      "procEdgeBegin(idle,busy,1)", "exprNar(0)", "exprNar(3)", "typeName(0,int,2)",
      "procSelect(i)", "exprId(x)", "exprNar(1)", "exprBinary(24)", "exprId(k)", "exprId(MAX)",
      "exprBinary(20)", "exprBinary(10)", "procGuard()", "exprId(c)", "procSync(1)", "exprId(x)",
      "exprNar(0)", "exprAssignment(40)", "exprId(k)", "exprId(i)", "exprAssignment(40)",
      "exprComma()", "procUpdate()", "procEdgeEnd(idle,busy)", "procEdgeBegin(busy,hurry,1)",
      "procEdgeEnd(busy,hurry)", "procEdgeBegin(hurry,idle,1)", "exprId(c)", "procSync(0)",
      "procEdgeEnd(hurry,idle)", "procEnd()",
      // template Q: a location without a name gets "_" and its id
      "procBegin(Q,0,0)", "procState(_id3,0)", "procStateInit(_id3)", "procEnd()",
      "instantiationBegin(P1,P)", "exprNar(1)", "exprArg(0)", "instantiationEnd(P1,P,1)",
      "process(P1)", "process(Q)", "modelEnd()"};
  // The whole sequence is compared, so reordering any callback, for example declaring a location
  // before its invariant, fails here.
  EXPECT_EQ(expected, reading.calls);
  // The handler holds a pointer to the reader's own Path, as setCurrentPath shows in the path
  // tests. The reader must therefore clear it before returning.
  EXPECT_EQ(nullptr, errors.getCurrentPath()) << "the reader's path must not outlive it";
}

TEST(XmlReader, FileEntryPointReadsTheSameModel) {
  const std::string fileName = ::testing::TempDir() + "xmlreader_test_model.xml";
  {
    // The stream is scoped so the file is flushed and closed before it is read back.
    std::ofstream out(fileName);
    out << completeModel;
  }
  RecordingBuilder fromMemory;
  // The memory read gives the reference call sequence that the file read must reproduce.
  read(completeModel, fromMemory);

  RecordingBuilder fromFile;
  ErrorHandler errors;
  EXPECT_EQ(0, ZOLT::readXmlFromFile(fileName.c_str(), &fromFile, &errors, true));
  EXPECT_FALSE(errors.hasErrors());
  EXPECT_EQ(fromMemory.calls(), fromFile.calls());
  std::remove(fileName.c_str());

  RecordingBuilder none;
  // A missing file yields -1 with no callbacks and no report. A caller must therefore test the
  // result, since the handler stays empty.
  EXPECT_EQ(-1, ZOLT::readXmlFromFile((fileName + ".missing").c_str(), &none, &errors, true));
  EXPECT_TRUE(none.calls().empty());
  EXPECT_FALSE(errors.hasErrors());
}

TEST(XmlReader, EmptyTextIsNoModel) {
  RecordingBuilder builder;
  ErrorHandler errors;
  // Empty text fails the same way as a missing file: -1, no builder calls, no errors and no
  // warnings.
  EXPECT_EQ(-1, ZOLT::readXmlFromMemory("", &builder, &errors, true));
  EXPECT_TRUE(builder.calls().empty());
  EXPECT_FALSE(errors.hasErrors());
  EXPECT_FALSE(errors.hasWarnings());
}

// Documents that break the element structure end the reading with a
// std::runtime_error.
struct StructuralCase {
  const char *title;
  const char *document;
  // The exact message that expectEndedBy requires of the exception that ended the reading.
  const char *error;
};

// A template around a transition body, with locations a and b declared.
#define TEMPLATE_WITH(transitionBody)                                                              \
  "<nta><template><name>P</name><location id=\"a\"/><location id=\"b\"/><init ref=\"a\"/>"         \
  "<transition>" transitionBody "</transition></template><system>system P;</system></nta>"

// Case order splits two kinds of failure. An unknown name, including a known name in another case,
// fails as an unknown tag, while a known element in the root's place fails as a missing nta. Text
// that is not XML, an empty root and a mismatched end tag all end with the same message. A
// transition needs source first and target second. A location of a later template cannot satisfy a
// reference.
const StructuralCase structuralCases[] = {
    {"another element as root", "<system>system P;</system>", "Missing nta element"},
    {"root named in another case", "<NTA><system>system P;</system></NTA>",
     "Unknown tag in XML file"},
    {"unknown element inside", "<nta><comment>x</comment><system>system P;</system></nta>",
     "Unknown tag in XML file"},
    {"known name in another case", "<nta><System>system P;</System></nta>",
     "Unknown tag in XML file"},
    {"not XML at all", "model", "Unexpected end of XML document"},
    {"no element at all", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n",
     "Unexpected end of XML document"},
    {"empty root", "<nta/>", "Unexpected end of XML document"},
    {"mismatched end tag", "<nta><declaration>int x;</template><system>system P;</system></nta>",
     "Unexpected end of XML document"},
    {"transition starting with its target", TEMPLATE_WITH("<target ref=\"a\"/><source ref=\"b\"/>"),
     "Missing source element"},
    {"transition without elements", TEMPLATE_WITH(""), "Missing source element"},
    {"transition without target",
     TEMPLATE_WITH("<source ref=\"a\"/><label kind=\"guard\">1</label>"), "Missing target element"},
    {"source naming an unknown id", TEMPLATE_WITH("<source ref=\"c\"/><target ref=\"b\"/>"),
     "Missing reference"},
    {"target without ref", TEMPLATE_WITH("<source ref=\"a\"/><target/>"), "Missing reference"},
    {"reference to a later template's location",
     "<nta><template><name>P</name><location id=\"a\"/><init ref=\"z\"/></template>"
     "<template><name>Q</name><location id=\"z\"/></template><system>system P;</system></nta>",
     "Missing reference"},
};

TEST(XmlReader, StructuralErrorsEndTheReading) {
  for (const StructuralCase &c : structuralCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    expectEndedBy(reading, c.error);
    // Besides the error, the builder must never have seen modelEnd(). An empty call list also
    // passes.
    EXPECT_TRUE(reading.calls.empty() || reading.calls.back() != "modelEnd()");
  }
}

// Documents whose problems are reported and read past.
struct DiagnosticCase {
  const char *title;
  const char *document;
  // Each report is written as its message, " @ ", then the path current when it was made.
  Calls errors; // "message @ path"
  Calls walk;   // the reader's own callbacks and the ends of texts
};

// Reports carry the path of the last element read, not of the missing one: "Missing system tag"
// lands on /nta/declaration, or on /nta when the root is empty. After imports nothing more is
// read, so the template and system make no calls. An empty template or transition makes no call. A
// template without init reports when its first transition opens, or when it ends if it has none. A
// bad or keyword template name still begins a procedure with an empty name.
const DiagnosticCase diagnosticCases[] = {
    {"only a system", "<nta><system>system P;</system></nta>", {}, {"process(P)", "modelEnd()"}},
    {"no system element",
     "<nta><declaration>int x;</declaration></nta>",
     {"Missing system tag @ /nta/declaration"},
     {"modelEnd()"}},
    {"nothing in the root", "<nta></nta>", {"Missing system tag @ /nta"}, {"modelEnd()"}},
    {"imports hides the rest",
     "<nta><imports/><declaration>int x;</declaration><template><name>P</name></template>"
     "<system>system P;</system></nta>",
     {"Missing system tag @ /nta/imports"},
     {"modelEnd()"}},
    {"empty template and empty transition are passed over",
     "<nta><template/><template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
     "<transition/></template><system>system P;</system></nta>",
     {},
     {"procBegin(P,0,0)", "procState(_a,0)", "procStateInit(_a)", "procEnd()", "process(P)",
      "modelEnd()"}},
    {"template without init",
     "<nta><template><name>P</name><location id=\"a\"><name>s</name></location>"
     "<transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
     "<system>system P;</system></nta>",
     {"Missing initial state @ /nta/template[1]/transition[1]"},
     {"procBegin(P,0,0)", "procState(s,0)", "procEdgeBegin(s,s,1)", "procEdgeEnd(s,s)", "procEnd()",
      "process(P)", "modelEnd()"}},
    {"last template without init",
     "<nta><template><name>P</name><location id=\"a\"/></template></nta>",
     {"Missing initial state @ /nta/template[1]", "Missing system tag @ /nta/template[1]"},
     {"procBegin(P,0,0)", "procState(_a,0)", "procEnd()", "modelEnd()"}},
    {"init without ref",
     "<nta><template><name>P</name><location id=\"a\"/><init/>"
     "<transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
     "<system>system P;</system></nta>",
     {"Missing initial state @ /nta/template[1]/init"},
     {"procBegin(P,0,0)", "procState(_a,0)", "procEdgeBegin(_a,_a,1)", "procEdgeEnd(_a,_a)",
      "procEnd()", "process(P)", "modelEnd()"}},
    {"bad template name",
     "<nta><template><name>1P</name></template><system>system P;</system></nta>",
     {"Invalid identifier @ /nta/template[1]/name", "Missing initial state @ /nta/system"},
     {"procBegin(,0,0)", "procEnd()", "process(P)", "modelEnd()"}},
    {"keyword as template name",
     "<nta><template><name>process</name></template><system>system P;</system></nta>",
     {"Keywords are not allowed here @ /nta/template[1]/name",
      "Missing initial state @ /nta/system"},
     {"procBegin(,0,0)", "procEnd()", "process(P)", "modelEnd()"}},
    {"empty instantiation and system elements are parsed as empty texts",
     "<nta><instantiation/><system/></nta>",
     {"syntax error, unexpected $end, expecting T_SYSTEM @ /nta/system"},
     {"modelEnd()"}},
};

TEST(XmlReader, ReportsAndReadsPastModelProblems) {
  for (const DiagnosticCase &c : diagnosticCases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    EXPECT_EQ("", reading.thrown);
    EXPECT_EQ(0, reading.result);
    EXPECT_EQ(c.errors, reading.errors);
    EXPECT_EQ(c.walk, walk(reading));
    // Even in readings that made reports, the reader's path must not stay installed in the
    // handler.
    EXPECT_FALSE(reading.pathLeftInstalled);
  }
}

TEST(XmlReader, ReaderResetsThePositionAndReportsWithoutOne) {
  ErrorHandler errors;
  // A stale position is set before reading.
  errors.setCurrentPosition(3, 7, 3, 12);
  RecordingBuilder builder;
  read("<nta><imports/><system>system P;</system></nta>", builder, &errors);
  ASSERT_EQ(1u, errors.getErrors().size());
  // The report on imports carries the default position, not 3,7,3,12. The reader's reports
  // therefore do not inherit a position left from earlier work.
  EXPECT_EQ(position_t{}, errors.getErrors()[0].position);
}

// Location names: each case is the text of the name element of location
// "id7", the name the builder gets and the report, if any.
struct NameCase {
  const char *nameElement;
  const char *name;
  const char *error;
};

// Surrounding white space, tabs and line breaks included, is trimmed. $ and # are accepted after
// the first character but not as the first. "select" and "Init" pass, while "init", "state",
// "deadlock" and "forall" are refused as keywords. An empty or refused name makes the builder get
// "_" followed by the location id.
const NameCase nameCases[] = {
    {"<name>idle</name>", "idle", nullptr},
    {"<name>  idle  </name>", "idle", nullptr},
    {"<name>\n\tidle_2$#x\n</name>", "idle_2$#x", nullptr},
    {"<name>_</name>", "_", nullptr},
    {"<name>select</name>", "select", nullptr}, // a keyword of the new syntax only
    {"<name>Init</name>", "Init", nullptr},
    {"<name>   </name>", "_id7", nullptr}, // white space alone is no text
    {"<name></name>", "_id7", nullptr},
    {"<name/>", "_id7", nullptr},
    {"", "_id7", nullptr},
    {"<name>1a</name>", "_id7", "Invalid identifier"},
    {"<name>a b</name>", "_id7", "Invalid identifier"},
    {"<name>a-b</name>", "_id7", "Invalid identifier"},
    {"<name>$a</name>", "_id7", "Invalid identifier"},
    {"<name>state</name>", "_id7", "Keywords are not allowed here"},
    {"<name>deadlock</name>", "_id7", "Keywords are not allowed here"},
    {"<name>init</name>", "_id7", "Keywords are not allowed here"},
    {"<name>forall</name>", "_id7", "Keywords are not allowed here"},
};

TEST(XmlReader, ChecksLocationNamesAndFallsBackOnTheId) {
  for (const NameCase &c : nameCases) {
    SCOPED_TRACE(c.nameElement);
    // Only the name element varies. The location is the only one, so its id is used for init and
    // for both ends of the one transition.
    const std::string document =
        std::string("<nta><template><name>P</name><location id=\"id7\">") + c.nameElement +
        "</location><init ref=\"id7\"/><transition><source ref=\"id7\"/><target ref=\"id7\"/>"
        "</transition></template><system>system P;</system></nta>";
    Reading reading = read(document);
    const std::string name = c.name;
    EXPECT_EQ(
        (Calls{"procBegin(P,0,0)", "procState(" + name + ",0)", "procStateInit(" + name + ")",
               "procEdgeBegin(" + name + "," + name + ",1)",
               "procEdgeEnd(" + name + "," + name + ")", "procEnd()", "process(P)", "modelEnd()"}),
        walk(reading));
    if (c.error)
      EXPECT_EQ(Calls{std::string(c.error) + " @ /nta/template[1]/location[1]/name"},
                reading.errors);
    else
      EXPECT_EQ(Calls{}, reading.errors);
  }
}

TEST(XmlReader, NameCheckWantsAnIdentifier) {
  // Unreachable through libxml2, which never hands out white space alone as
  // text, but part of the check all the same.
  ErrorHandler errors;
  // Without a path installed, reports end in an empty path, hence "Identifier expected @ ".
  EXPECT_EQ("", ZOLT::checkXmlName("", errors));
  EXPECT_EQ("", ZOLT::checkXmlName(" \t\n", errors));
  // A control character after a letter yields an empty result with "Invalid identifier", not
  // "Identifier expected".
  EXPECT_EQ("", ZOLT::checkXmlName("a\x01", errors));
  // Trimming covers \r as well, and a valid name adds no report: four calls make three reports.
  EXPECT_EQ("a", ZOLT::checkXmlName(" a\r\n", errors));
  EXPECT_EQ((Calls{"Identifier expected @ ", "Identifier expected @ ", "Invalid identifier @ "}),
            describe(errors.getErrors()));
}

// Paths in diagnostics: a syntax error in each kind of text names the element
// that holds the text, with the positions inside that text.
TEST(XmlReader, DiagnosticsCarryTheElementPath) {
  // One syntax error is placed in each kind of text. Template P is free of errors, so every report
  // but the last three lies inside template Q, the instantiation and the system.
  const char *document =
      "<nta><declaration>int a b;</declaration>"
      "<template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
      "<transition><source ref=\"a\"/><target ref=\"a\"/></transition></template>"
      "<template><name>Q</name><parameter>int</parameter><declaration>\nint ;</declaration>"
      "<location id=\"b\"/><location id=\"c\"/>"
      "<location id=\"d\"><label kind=\"comments\">x</label><label kind=\"invariant\">x "
      "&lt;</label></location>"
      "<init ref=\"b\"/>"
      "<transition><source ref=\"b\"/><target ref=\"c\"/><label "
      "kind=\"guard\">1</label></transition>"
      "<transition><source ref=\"c\"/><target ref=\"d\"/><label kind=\"guard\">x &gt;</label>"
      "<label kind=\"synchronisation\">c</label><nail x=\"1\" y=\"1\"/></transition></template>"
      "<instantiation>P1 = ;</instantiation><system>system P1 Q;</system></nta>";
  Reading reading = read(document);
  EXPECT_EQ("", reading.thrown);
  Calls paths;
  for (const diagnostic_t &d : reading.diagnostics)
    paths.push_back(d.path);
  // The invariant is label[2] of location[3] because the comments label before it counts as
  // label[1]. The unfinished guard and the plain "c" synchronisation are labels 1 and 2 of
  // transition[2]. The system text reports twice.
  EXPECT_EQ(
      (Calls{"/nta/declaration", "/nta/template[2]/parameter", "/nta/template[2]/declaration",
             "/nta/template[2]/location[3]/label[2]", "/nta/template[2]/transition[2]/label[1]",
             "/nta/template[2]/transition[2]/label[2]", "/nta/instantiation", "/nta/system",
             "/nta/system"}),
      paths);
  // This assertion stops the test before the indexing below if there are fewer than nine reports.
  // The path comparison above still runs first, showing which reports differ.
  ASSERT_EQ(9u, reading.diagnostics.size());
  // "int a b;": b is the unexpected identifier, columns 7 to 8.
  EXPECT_EQ((position_t{1, 7, 1, 8}), reading.diagnostics[0].position);
  // The template declaration starts with a line break: line 2.
  EXPECT_EQ(2, reading.diagnostics[2].position.first_line);
  // Lines count within the label's text, not within the document.
  EXPECT_EQ(1, reading.diagnostics[4].position.first_line);
  EXPECT_EQ("syntax error, unexpected $end", reading.diagnostics[4].message);
}

} // namespace
