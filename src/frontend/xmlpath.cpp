/*
 * Maps element names to fixed XmlTag codes through one table indexed by code, and tracks where in
 * the document the reader is. Path keeps one vector of codes per nesting level; push and pop work
 * on the innermost level, and getPath turns the last entry of each level into a step, numbering
 * the steps the table marks.
 */
#include "frontend/xmlpath.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

namespace ZOLT {

namespace {

struct TagInfo {
  const char *name;
  bool numbered; // step written with its position among same-named siblings
};

// Indexed by XmlTag.
const TagInfo tagTable[XML_TAG_COUNT] = {
    {"nta", false},           {"imports", false}, {"declaration", false}, {"template", true},
    {"instantiation", false}, {"system", false},  {"name", false},        {"parameter", false},
    {"location", true},       {"init", false},    {"transition", true},   {"urgent", false},
    {"committed", false},     {"winning", false}, {"losing", false},      {"source", false},
    {"target", false},        {"label", true},    {"nail", true}};

} // namespace

bool lookupXmlTag(const char *name, XmlTag &tag) {
  if (name == nullptr)
    return false;
  // Nineteen short names: a linear scan costs less than the element read.
  for (int32_t code = 0; code < XML_TAG_COUNT; ++code) {
    // Exact comparison: "Template" or "templates" finds nothing and leaves `tag` as it was.
    if (std::strcmp(name, tagTable[code].name) == 0) {
      tag = static_cast<XmlTag>(code);
      return true;
    }
  }
  return false;
}

const char *xmlTagName(XmlTag tag) {
  assert(tag >= 0 && tag < XML_TAG_COUNT);
  return tagTable[tag].name;
}

// A single empty level: depth 1, no element open, and getPath gives an empty string.
Path::Path() : levels(1) {}

void Path::push(XmlTag tag) {
  levels.back().push_back(tag);
  levels.emplace_back();
}

bool Path::pop(XmlTag &popped) {
  if (levels.size() < 2)
    return false;
  levels.pop_back();
  popped = levels.back().back();
  return true;
}

XmlTag Path::top() const {
  assert(levels.size() >= 2);
  // The last level holds the children of the innermost open element, so that element is the last
  // entry one level down.
  return levels[levels.size() - 2].back();
}

size_t Path::width(size_t level) const {
  assert(level < levels.size());
  return levels[level].size();
}

std::string Path::getPath() {
  std::string text;
  for (const std::vector<XmlTag> &level : levels) {
    // Only the last level, the children of the innermost open element, can be empty, and it ends
    // the path.
    if (level.empty())
      break;
    XmlTag tag = level.back();
    if (tag < 0 || tag >= XML_TAG_COUNT)
      throw std::logic_error("XPath is corrupted");
    text += '/';
    text += tagTable[tag].name;
    if (tagTable[tag].numbered) {
      text += '[';
      // Counts every same-named entry of the level, closed siblings included: levels nta,
      // template, and location, location, transition give "/nta/template[1]/transition[1]".
      text += std::to_string(std::count(level.begin(), level.end(), tag));
      text += ']';
    }
  }
  return text;
}

} // namespace ZOLT
