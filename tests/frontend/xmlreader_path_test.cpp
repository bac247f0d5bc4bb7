// The element table and the document path of the XML model reader.

#include "frontend/xmlpath.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace ZOLT;

TEST(XmlTagLookup, KnowsExactlyTheNineteenNames) {
  const char *names[] = {"nta",        "imports", "declaration", "template", "instantiation",
                         "system",     "name",    "parameter",   "location", "init",
                         "transition", "urgent",  "committed",   "winning",  "losing",
                         "source",     "target",  "label",       "nail"};
  for (int32_t code = 0; code < XML_TAG_COUNT; ++code) {
    // The tag starts as TAG_NAIL, so a lookup that reported success without writing its out
    // parameter would only pass for "nail", the last name.
    XmlTag tag = TAG_NAIL;
    // The loop indexes names by code, so XML_TAG_COUNT must not exceed the nineteen names listed,
    // and the list must stay in the order of the tag codes.
    ASSERT_TRUE(lookupXmlTag(names[code], tag)) << names[code];
    EXPECT_EQ(code, tag) << names[code];
    EXPECT_STREQ(names[code], xmlTagName(tag));
  }
}

TEST(XmlTagLookup, RefusesOtherNamesCaseVariantsAndNull) {
  for (const char *name : {"NTA", "Template", "nt", "ntaa", "labels", "", "comments", "x"}) {
    // The tag is preset to TAG_SYSTEM so the test can see that a refused lookup leaves the out
    // parameter unchanged. "NTA" and "Template" show the match is case-sensitive, and "nt" and
    // "ntaa" show that neither a prefix nor an extension matches.
    XmlTag tag = TAG_SYSTEM;
    EXPECT_FALSE(lookupXmlTag(name, tag)) << name;
    EXPECT_EQ(TAG_SYSTEM, tag) << "left alone for " << name;
  }
  XmlTag tag = TAG_SYSTEM;
  EXPECT_FALSE(lookupXmlTag(nullptr, tag));
}

TEST(XmlPath, NewPathIsEmptyAndHasNothingToPop) {
  Path path;
  EXPECT_EQ("", path.getPath());
  // Depth counts one level more than the open elements: an empty path has depth 1, and after nta,
  // template, transition and label are open it is 5.
  EXPECT_EQ(1u, path.depth());
  XmlTag popped = TAG_NAIL;
  // Popping with nothing open returns false and leaves popped as it was.
  EXPECT_FALSE(path.pop(popped));
  EXPECT_EQ(TAG_NAIL, popped);
}

TEST(XmlPath, NumbersRepeatedStepsAmongSameNamedSiblings) {
  Path path;
  XmlTag popped;
  path.push(TAG_NTA);
  path.push(TAG_DECLARATION);
  ASSERT_TRUE(path.pop(popped));
  EXPECT_EQ(TAG_DECLARATION, popped);
  path.push(TAG_TEMPLATE);
  path.push(TAG_NAME);
  // Template is the first template under nta, so it is [1] even after the closed declaration. The
  // steps nta and name carry no number.
  EXPECT_EQ("/nta/template[1]/name", path.getPath());
  ASSERT_TRUE(path.pop(popped));
  for (int i = 0; i < 2; ++i) {
    path.push(TAG_LOCATION);
    path.push(TAG_LABEL);
    path.pop(popped);
    path.pop(popped);
  }
  path.push(TAG_INIT);
  path.pop(popped);
  path.push(TAG_TRANSITION);
  path.pop(popped);
  path.push(TAG_TRANSITION);
  path.push(TAG_SOURCE);
  path.pop(popped);
  path.push(TAG_TARGET);
  path.pop(popped);
  // Label opens after source and target inside transition[2] and is still label[1], because
  // numbers count same-named siblings only.
  path.push(TAG_LABEL);
  // Other elements between two transitions do not change their numbers.
  EXPECT_EQ("/nta/template[1]/transition[2]/label[1]", path.getPath());
  EXPECT_EQ(TAG_LABEL, path.top());
  EXPECT_EQ(5u, path.depth());
  // Counting the level that holds nta as 0, level 3 holds the children of transition[2].
  EXPECT_EQ(3u, path.width(3)); // source, target, label

  path.push(TAG_NAIL);
  path.pop(popped);
  path.push(TAG_NAIL);
  // The closed first nail still counts, so the second is nail[2], while the open label keeps its
  // step.
  EXPECT_EQ("/nta/template[1]/transition[2]/label[1]/nail[2]", path.getPath());
}

TEST(XmlPath, PoppingReturnsToTheParentAndKeepsItsSiblings) {
  Path path;
  XmlTag popped;
  path.push(TAG_NTA);
  path.push(TAG_TEMPLATE);
  path.push(TAG_LOCATION);
  ASSERT_TRUE(path.pop(popped));
  EXPECT_EQ(TAG_LOCATION, popped);
  // The closed location still shows because getPath reports the last element opened on each level.
  EXPECT_EQ("/nta/template[1]/location[1]", path.getPath())
      << "a closed element stays the last step until a sibling opens";
  ASSERT_TRUE(path.pop(popped));
  EXPECT_EQ(TAG_TEMPLATE, popped);
  path.push(TAG_TEMPLATE);
  // The count for template under nta survives popping back to nta, so the new sibling is
  // template[2].
  EXPECT_EQ("/nta/template[2]", path.getPath());
  path.push(TAG_LOCATION);
  // Pushing onto a level clears the counts of the level below it, so the first location of
  // template[2] is [1] again.
  EXPECT_EQ("/nta/template[2]/location[1]", path.getPath())
      << "a new parent starts its children's numbers afresh";
}

TEST(XmlPath, CodeOutsideTheTableIsACorruptPath) {
  Path path;
  path.push(TAG_NTA);
  // Push accepts a code outside the table. Only getPath rejects it, with std::logic_error.
  path.push(static_cast<XmlTag>(XML_TAG_COUNT));
  try {
    path.getPath();
    FAIL() << "expected std::logic_error";
  } catch (const std::logic_error &e) {
    EXPECT_STREQ("XPath is corrupted", e.what());
  }
}

TEST(XmlPath, ReportsCarryThePathAtTheMomentOfTheReport) {
  Path path;
  ErrorHandler errors;
  // The handler keeps a pointer to the path and reads it when a report is made. The second report,
  // made after both pops, still shows "/nta", because the closed root stays as the last step.
  errors.setCurrentPath(&path);
  path.push(TAG_NTA);
  path.push(TAG_SYSTEM);
  errors.handleError("first");
  XmlTag popped;
  path.pop(popped);
  path.pop(popped);
  errors.handleError("second");
  ASSERT_EQ(2u, errors.getErrors().size());
  EXPECT_EQ("/nta/system", errors.getErrors()[0].path);
  EXPECT_EQ("/nta", errors.getErrors()[1].path);
}

} // namespace
