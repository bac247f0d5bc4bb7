#ifndef ZARVIK_FRONTEND_XMLREADER_H
#define ZARVIK_FRONTEND_XMLREADER_H

// Reading an XML model document (root element "nta") into a builder.
//
// The document is parsed into a tree first (frontend/xmldocument.h says
// why and what the tree leaves out), which the reader then walks once with
// libxml2's pull interface, the text reader. It
// calls the builder itself for what the document expresses as elements
// (templates, locations with their marks, the initial location, transitions
// and the end of the model) and hands every declaration, parameter,
// instantiation, system and label text to the model parser with the part of
// the model it holds, so that one builder receives everything.
//
// Problems come out in two ways:
// - diagnostics through the ErrorHandler, each with the document path of the
//   element being read ("/nta/template[1]/transition[2]/label[1]"), after
//   which reading goes on: "Missing system tag", "Missing initial state",
//   "Identifier expected", "Invalid identifier", "Keywords are not allowed
//   here", syntax errors inside texts, and the builder's TypeExceptions;
// - std::runtime_error for a document that breaks the element structure,
//   which ends the reading: "Missing nta element", "Unknown tag in XML file",
//   "Invalid nesting in XML document", "Unexpected end of XML document",
//   "Missing source element", "Missing target element", "Missing reference",
//   and, before any callback, the refusals of frontend/xmldocument.h (entity
//   declarations and references, errors and warnings of the XML library).
//   A document that is not well formed is read up to its fault and then
//   ends with "Unexpected end of XML document"; so does one whose fault lies
//   after the system text, once that text is read.
//   Any exception that a builder callback raises other than TypeException
//   passes through as well. The libxml2 reader is released on every path.
//
// A TypeException from the builder while a template, location or transition
// is read (or from the initial location's callback) is reported with its
// text, and that element is given up: what is left of it is skipped, its
// closing callback (procEnd, procEdgeEnd) and any later marks are not made,
// and reading goes on after it.
//
// libxml2's report of the fault that breaks a document goes to standard
// error, or to the structured error function the process set.

#include "frontend/errorhandler.h"
#include "frontend/parser.h"
#include "frontend/xmlpath.h"

#include <libxml/xmlreader.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ZOLT {

class ParserBuilder;

/// Reads the NUL-terminated XML document `text` into `builder`, reporting
/// through `errors`; `newSyntax` is passed on to every parse of a text.
/// Expects: text, builder and errors not null. Returns -1 when no libxml2
/// reader can be opened over the text: an empty text is not a model and
/// always gives -1, with nothing reported and no callback made. Otherwise
/// returns 0 after the document was read, whatever was reported; the caller
/// judges the model by `errors`. Throws the structural errors above, and
/// std::bad_alloc when the XML library ran out of memory while it opened or
/// read the document (whatever it reported then).
/// The reader installs its element path in `errors` while it runs; once it
/// has run (returned 0, or thrown), `errors` has no path installed. With -1,
/// a refusal, or a text that is not XML from its first byte, all of which
/// come before the reader runs, the handler is left as it was.
int readXmlFromMemory(const char *text, ParserBuilder *builder, ErrorHandler *errors,
                      bool newSyntax);

/// The same over the file named `fileName`, read with blank text nodes
/// dropped. Returns -1 when libxml2 cannot open the file.
int readXmlFromFile(const char *fileName, ParserBuilder *builder, ErrorHandler *errors,
                    bool newSyntax);

/// Checks the text of a template's or location's "name" element: an
/// identifier (a letter or "_", then letters, digits, "_", "$" and "#") with
/// optional white space around it, that is no keyword of the older model
/// syntax or of the query language. Returns the identifier without the white
/// space, or the empty name after reporting "Identifier expected" (nothing
/// but white space), "Invalid identifier" or "Keywords are not allowed here"
/// through `errors`. Expects: text not null.
std::string checkXmlName(const char *text, ErrorHandler &errors);

/// Releases a libxml2 text reader (xmlFreeTextReader).
struct TextReaderDeleter {
  void operator()(xmlTextReaderPtr reader) const;
};
using TextReaderHandle = std::unique_ptr<xmlTextReader, TextReaderDeleter>;

/// One walk over one document. Made, run once and destroyed by the two
/// entry points above.
class XMLReader {
public:
  /// Takes ownership of `reader` (released when the XMLReader dies, also
  /// when this constructor throws), installs its element path in `errors`
  /// (which resets the handler's position) and steps onto the document's
  /// first node. `builder` and `errors` are borrowed and must outlive the
  /// XMLReader, and so must the document of a reader that walks a tree.
  /// Expects: reader, builder and errors not null.
  XMLReader(TextReaderHandle reader, ParserBuilder *builder, ErrorHandler *errors, bool newSyntax);

  /// Releases the libxml2 reader and uninstalls the element path from the
  /// handler if it is still installed there, so that no later report can
  /// reach the destroyed path.
  virtual ~XMLReader();

  XMLReader(const XMLReader &) = delete;
  XMLReader &operator=(const XMLReader &) = delete;

  /// Reads the document from its "nta" element to the system text and then
  /// calls the builder's `modelEnd`. Nothing after the system text is
  /// examined. Call once.
  void readDocument();

private:
  // Where an element was opened: the path depth while it is the current
  // node, and how many entries its level had then. Used to skip what is left
  // of an element whose reading was given up.
  struct Mark {
    size_t depth;
    size_t width;
  };

  // Stepping and element search.
  void readElement();
  bool beginElement(XmlTag tag, bool skipEmpty);
  int nodeType() const;
  bool isEmptyElement() const;
  bool isText() const;
  const char *textValue() const;
  Mark mark() const;
  void skipRest(const Mark &element);

  // The document's parts.
  int32_t parse(const char *text, ModelPart part);
  void readDeclaration();
  bool readTemplate();
  std::string readName();
  bool readLocation();
  bool readLabel(bool *hasInvariant);
  bool readFlag(XmlTag tag);
  void readInit();
  bool readTransition();
  std::string resolveReference();
  std::string resolve(const char *id) const;
  void reportBuilderError(const TypeException &e);

  TextReaderHandle reader;
  std::map<std::string, std::string> ids; // location id -> location name, whole document
  ParserBuilder *builder;
  ErrorHandler *errors;
  bool newSyntax;
  Path path;
};

} // namespace ZOLT

#endif
