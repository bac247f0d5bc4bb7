#ifndef ZARVIK_FRONTEND_XMLDOCUMENT_H
#define ZARVIK_FRONTEND_XMLDOCUMENT_H

// The tree of an XML model document, which the reader then walks with
// libxml2's text reader (xmlReaderWalker).
//
// Why a tree and not the text reader's own parsing: the text reader feeds
// libxml2's push parser 512 bytes at a time, and once a comment, CDATA
// section, processing instruction or tag holds more than 10 MB unparsed
// (sooner for a CDATA section with '>' in it), each feed rescans all of it:
// a 12 MB comment took minutes. The pull parser reads every construct in
// one pass, so the time grows linearly with the document. The tree costs
// memory in proportion to the document, like the model built from it.
//
// The tree is what the text reader would have shown, with three changes:
// - Comments and processing instructions inside an element are left out and
//   the text around them joins into one text node, so that a declaration or
//   label is read whole. The line breaks they held stay in the text, so
//   that diagnostics keep the lines of the document.
// - An element written with a start and an end tag but nothing between them
//   gets an empty text child, so that the walker shows it with an end node
//   and tells it from one written with the empty-element tag, as the
//   streaming reader does.
// - In a document that is not well formed, the tree ends where the parser
//   stopped, and the elements that were open there are marked
//   (`xmlOpenAtFault`): their end is not in the document.
//
// A document is refused (std::runtime_error, no tree) when it
// - declares an entity (XML_ENTITY_DECLARATION_REFUSED): the parser lifts
//   its size limits (XML_PARSE_HUGE) and with them its guard against
//   entities that expand to gigabytes; a model has no use for entities;
// - refers to an entity other than the predefined ones (`&lt;` and the
//   like) and character references (XML_ENTITY_REFERENCE_REFUSED): the
//   parser would read an undeclared one as nothing and cut the text there;
// - makes libxml2 report an error or warning that does not stop it (an
//   undefined namespace prefix, an unknown XML version): "XML document error
//   at line N: MESSAGE". The text read must be exactly the one sent.
// Parsing stops at the first of these, so nothing is expanded.

#include <libxml/tree.h>

#include <cstddef>
#include <memory>

namespace ZOLT {

/// The message of the std::runtime_error that refuses a document declaring
/// an entity.
extern const char *const XML_ENTITY_DECLARATION_REFUSED;
/// The message of the std::runtime_error that refuses a document referring
/// to an entity other than the predefined ones and character references.
extern const char *const XML_ENTITY_REFERENCE_REFUSED;

/// Releases a libxml2 document (xmlFreeDoc).
struct XmlDocDeleter {
  void operator()(xmlDocPtr doc) const;
};
using XmlDocHandle = std::unique_ptr<xmlDoc, XmlDocDeleter>;

/// What parsing a document gave.
struct XmlDocument {
  /// False when libxml2 could not open the input (a file that does not
  /// exist, or no memory for the parser); the rest is then empty.
  bool opened = false;
  /// The tree; null when the parser stopped before it began one (a text
  /// that is not XML from its first byte).
  XmlDocHandle doc;
  /// False when the document is not well formed. The tree then holds what
  /// came before the fault, with the elements open there marked.
  bool wellFormed = true;
};

/// Parses the `length` bytes at `text` (no NUL needed) with the libxml2
/// parser `options`. Expects text not null and 0 < length <= INT_MAX.
/// Throws the refusals above. libxml2's report of the fault that ends a
/// document goes to the structured error function set with
/// xmlSetStructuredErrorFunc, or to standard error when none is. Where
/// libxml2 ran out of memory the result is not to be trusted: it reports
/// that like a malformed document, and the caller learns of it from its
/// allocation hooks (xmlMemSetup).
XmlDocument parseXmlDocument(const char *text, size_t length, int options);

/// The same over the file named `fileName`. Expects fileName not null.
XmlDocument parseXmlFile(const char *fileName, int options);

/// Whether `node` is an element that was open where a document that is not
/// well formed broke off (its end tag is not in the document). Expects
/// node not null.
bool xmlOpenAtFault(const xmlNode *node);

} // namespace ZOLT

#endif
