#ifndef ZARVIK_FRONTEND_XMLPATH_H
#define ZARVIK_FRONTEND_XMLPATH_H

// The element vocabulary of an XML model document and the document path of
// the element being read, which diagnostics carry.

#include "frontend/errorhandler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZOLT {

/// The elements an XML model document may hold, one code per element name.
/// The codes are fixed: a path is a sequence of them.
enum XmlTag : int32_t {
  TAG_NTA = 0,
  TAG_IMPORTS = 1,
  TAG_DECLARATION = 2,
  TAG_TEMPLATE = 3,
  TAG_INSTANTIATION = 4,
  TAG_SYSTEM = 5,
  TAG_NAME = 6,
  TAG_PARAMETER = 7,
  TAG_LOCATION = 8,
  TAG_INIT = 9,
  TAG_TRANSITION = 10,
  TAG_URGENT = 11,
  TAG_COMMITTED = 12,
  TAG_WINNING = 13,
  TAG_LOSING = 14,
  TAG_SOURCE = 15,
  TAG_TARGET = 16,
  TAG_LABEL = 17,
  TAG_NAIL = 18
};

/// Number of element codes (codes run from 0 to XML_TAG_COUNT - 1).
constexpr int32_t XML_TAG_COUNT = 19;

/// Looks an element's local name up, exactly (case matters).
/// Expects: name is null or NUL-terminated. Returns true and sets `tag` when
/// the name is one of the nineteen element names; returns false (leaving
/// `tag` alone) for any other name and for null.
bool lookupXmlTag(const char *name, XmlTag &tag);

/// The element name of a code. Expects: 0 <= tag < XML_TAG_COUNT.
const char *xmlTagName(XmlTag tag);

/// The document path of the element being read.
///
/// The path is a list of levels. Level k holds the codes of the elements met
/// so far at nesting depth k under the current ancestors: its last entry is
/// the element last opened at depth k, the entries before it that element's
/// preceding siblings. Opening an element starts an empty level for its
/// children; closing one drops the level of its children, so the closed
/// element stays the last step of the path until its next sibling opens (a
/// report made then names the element just closed). A new path has one empty
/// level and names no element.
///
/// Template, location, transition, label and nail steps are numbered among
/// their same-named preceding siblings from 1, so a label being parsed reads
/// "/nta/template[1]/transition[2]/label[1]"; the other steps carry no
/// number ("/nta/template[1]/location[3]/name").
class Path : public XPath {
public:
  Path();

  /// Opens an element at the innermost depth: appends `tag` to the last
  /// level and starts an empty level for its children.
  void push(XmlTag tag);

  /// Closes the innermost open element: drops the last level and returns,
  /// in `popped`, the code of the element closed (the last entry of the
  /// level that is now last; that level keeps it as a preceding sibling of
  /// what follows). Returns false, changing nothing, when no element is
  /// open.
  bool pop(XmlTag &popped);

  /// The code of the innermost open element. Expects: depth() >= 2.
  XmlTag top() const;

  /// The number of levels (1 + the number of open elements).
  size_t depth() const { return levels.size(); }

  /// The number of entries of level `level`. Expects: level < depth().
  size_t width(size_t level) const;

  /// The path text: for each level from the first up to the first empty
  /// one, "/" and the element name of its last entry, with "[n]" for the
  /// numbered steps (n: how often that code occurs in the level). Throws
  /// std::logic_error "XPath is corrupted" on a code outside the table,
  /// which no document can produce.
  std::string getPath() override;

private:
  std::vector<std::vector<XmlTag>> levels;
};

} // namespace ZOLT

#endif
