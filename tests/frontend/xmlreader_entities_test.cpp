// A document may declare no entities: one of a few hundred bytes whose
// entities each name the one before ten times would otherwise expand to
// gigabytes inside libxml2 before the reader sees a node. Nor may it refer
// to one: libxml2 reads an undeclared entity as nothing, and the text it
// stands in would be cut there. Document type declarations without
// entities, and the predefined entities and character references, are read
// as before.

#include "xmlreader_fixture.h"

#include "frontend/xmldocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

using namespace xmltest;
using Calls = std::vector<std::string>;

// An internal subset whose entity a<levels> expands to 10^(levels + 1)
// letters, each level naming the one below ten times.
std::string laughs(int levels) {
  std::string subset = "<!ENTITY a0 \"aaaaaaaaaa\">\n";
  for (int k = 1; k <= levels; ++k) {
    std::string body;
    for (int n = 0; n < 10; ++n)
      body += "&a" + std::to_string(k - 1) + ";";
    subset += "<!ENTITY a" + std::to_string(k) + " \"" + body + "\">\n";
  }
  return subset;
}

// A one-location model whose id, initial reference, declaration and guard
// texts are given.
std::string model(const std::string &prolog, const std::string &id, const std::string &decl,
                  const std::string &guard) {
  return prolog + "<nta><declaration>" + decl +
         "</declaration><template><name>P</name><location id=\"" + id + "\"/><init ref=\"" + id +
         "\"/><transition><source ref=\"" + id + "\"/><target ref=\"" + id +
         "\"/><label kind=\"guard\">" + guard +
         "</label></transition></template><system>system P;</system></nta>\n";
}

std::string doctype(const std::string &subset) { return "<!DOCTYPE nta [\n" + subset + "]>\n"; }

struct RefusedCase {
  const char *title;
  std::string document;
};

const std::string nineLevels = doctype(laughs(9));

const RefusedCase refusedCases[] = {
    {"ten billion letters in a location id and an initial reference",
     model(nineLevels, "&a9;", "int v;", "v == 0")},
    {"ten billion letters in the declaration text", model(nineLevels, "a", "int &a9;;", "true")},
    {"ten billion letters in a guard text", model(nineLevels, "a", "int v;", "&a9; == 0")},
    {"one small entity", model(doctype("<!ENTITY d \"int v;\">\n"), "a", "&d;", "v == 0")},
    {"declared but never used", model(doctype(laughs(2)), "a", "int v;", "v == 0")},
    {"a parameter entity that declares another",
     model(doctype("<!ENTITY % p \"<!ENTITY e 'int v;'>\">\n%p;\n"), "a", "&e;", "v == 0")},
    {"after element and attribute declarations",
     model(doctype("<!ELEMENT nta ANY>\n<!ATTLIST location id CDATA #IMPLIED>\n" + laughs(1)),
           "&a1;", "int v;", "v == 0")},
    // The parser lifts its size limit; with the limit it would stop at the
    // comment, before the declarations.
    {"after a comment of more than 10 MB",
     "<!--" + std::string(11u << 20, 'c') + "-->\n" + model(doctype(laughs(1)), "&a1;", "", "1")},
};

// Each document is refused with `message` before the builder hears of it.
template <size_t N>
void expectRefusedBeforeReading(const RefusedCase (&cases)[N], const char *message) {
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.title);
    Reading reading = read(c.document);
    expectEndedBy(reading, message);
    EXPECT_EQ(Calls{}, reading.calls);
    EXPECT_EQ(Calls{}, reading.errors);
  }
}

TEST(XmlReaderEntities, DocumentsThatDeclareEntitiesAreRefusedBeforeReading) {
  expectRefusedBeforeReading(refusedCases, ZOLT::XML_ENTITY_DECLARATION_REFUSED);
}

TEST(XmlReaderEntities, TheFileEntryPointRefusesThemToo) {
  const std::string fileName = ::testing::TempDir() + "xmlreader_entities_test.xml";
  {
    std::ofstream out(fileName);
    out << refusedCases[0].document;
  }
  RecordingBuilder builder;
  ErrorHandler errors;
  std::string thrown;
  try {
    ZOLT::readXmlFromFile(fileName.c_str(), &builder, &errors, true);
  } catch (const std::runtime_error &e) {
    thrown = e.what();
  }
  std::remove(fileName.c_str());
  EXPECT_EQ(ZOLT::XML_ENTITY_DECLARATION_REFUSED, thrown);
  EXPECT_EQ(Calls{}, builder.calls());
}

// An entity that no document declares, in every place the reader looks and
// beyond: the model read would lose the text from the reference to the end
// of its element.
// `document` with `tail` just before the end tag of its root.
std::string beforeRootEnd(std::string document, const std::string &tail) {
  return document.insert(document.rfind("</nta>"), tail);
}

const std::string external = "<!DOCTYPE nta SYSTEM \"none.dtd\">\n";

const RefusedCase referenceCases[] = {
    {"in a guard", model(external, "a", "int v;", "v == 1 &u; || v == 0")},
    {"in a declaration", model(external, "a", "int q = 1 &e;", "true")},
    {"in a comment of the declaration", model(external, "a", "int v; /* &x; */", "true")},
    {"in an id and a reference", model(external, "&u;", "int v;", "true")},
    {"in a standalone=\"no\" document",
     model("<?xml version=\"1.0\" standalone=\"no\"?>\n" + external, "a", "int v;", "&u;")},
    {"without a document type", model("", "a", "int v;", "v == 1 &u;")},
    {"after the system text",
     beforeRootEnd(model(external, "a", "int v;", "true"), "<label>&u;</label>")},
    {"an unresolved parameter entity beside an external subset",
     model("<!DOCTYPE nta SYSTEM \"none.dtd\" [\n%p;\n]>\n", "a", "int v;", "true")},
};

TEST(XmlReaderEntities, DocumentsThatReferToAnEntityAreRefusedBeforeReading) {
  expectRefusedBeforeReading(referenceCases, ZOLT::XML_ENTITY_REFERENCE_REFUSED);
}

// Documents read exactly as the same model without a prolog.
struct AcceptedCase {
  const char *title;
  std::string prolog;
};

const AcceptedCase acceptedCases[] = {
    {"an external document type", "<!DOCTYPE nta SYSTEM 'http://example.invalid/model.dtd'>\n"},
    {"element and attribute declarations",
     doctype("<!ELEMENT nta ANY>\n<!ATTLIST location id CDATA #IMPLIED>\n")},
    {"entity declarations spelled out in comments and instructions",
     "<?xml version=\"1.0\"?>\n<!-- <!ENTITY a 'x'> -->\n<?note <!ENTITY b 'y'>?>\n" +
         doctype("<!-- <!ENTITY c 'z'> -->\n")},
};

TEST(XmlReaderEntities, DocumentTypesWithoutEntitiesAreReadAsBefore) {
  const std::string body = model("", "a", "int v;", "v == 0");
  RecordingBuilder plain;
  const Reading expected = read(body, plain);
  ASSERT_EQ("", expected.thrown);
  for (const AcceptedCase &c : acceptedCases) {
    SCOPED_TRACE(c.title);
    RecordingBuilder builder;
    Reading reading = read(c.prolog + body, builder);
    EXPECT_EQ("", reading.thrown);
    EXPECT_EQ(expected.calls, reading.calls);
    EXPECT_EQ(expected.errors, reading.errors);
  }
}

TEST(XmlReaderEntities, PredefinedEntitiesAndCharacterReferencesExpand) {
  Reading reading = read(model("", "a&amp;&#98;", "int v = 1 &lt; &#50;;", "v &gt;= 0"));
  EXPECT_EQ("", reading.thrown);
  EXPECT_EQ(Calls{}, reading.errors);
  const Calls walked = walk(reading);
  EXPECT_NE(std::find(walked.begin(), walked.end(), "procState(_a&b,0)"), walked.end());
  EXPECT_NE(std::find(reading.calls.begin(), reading.calls.end(), "exprNar(2)"),
            reading.calls.end());
}

} // namespace
