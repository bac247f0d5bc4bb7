#include "frontend/xmlreader.h"

#include "frontend/keywords.h"
#include "frontend/parser.h"
#include "frontend/parserbuilder.h"
#include "frontend/xmldocument.h"

#include <cassert>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace ZOLT {

namespace {

// A location name may be no keyword of the older syntax or of the query
// language; keywords of the new syntax alone (such as "select") are fine.
const int32_t LOCATION_NAME_KEYWORDS = SYNTAX_OLD | SYNTAX_PROPERTY;

// A string libxml2 handed out (attribute values, copied text values),
// released with xmlFree.
struct XmlStringDeleter {
  void operator()(xmlChar *s) const { xmlFree(s); }
};
using XmlString = std::unique_ptr<xmlChar, XmlStringDeleter>;

const char *chars(const XmlString &s) { return reinterpret_cast<const char *>(s.get()); }

// The part a label's text holds, chosen by its "kind"; -1 for a label that
// carries nothing for the model (any other kind, or none).
ModelPart labelPart(const char *kind) {
  if (kind == nullptr)
    return -1;
  if (std::strcmp(kind, "invariant") == 0)
    return part::INVARIANT;
  if (std::strcmp(kind, "select") == 0)
    return part::SELECT;
  if (std::strcmp(kind, "guard") == 0)
    return part::GUARD;
  if (std::strcmp(kind, "synchronisation") == 0)
    return part::SYNC;
  if (std::strcmp(kind, "assignment") == 0)
    return part::ASSIGN;
  return -1;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void TextReaderDeleter::operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }

namespace {

// A declaration is one text node, and a generated model can hold one of many
// megabytes: without XML_PARSE_HUGE the library stops at 10 MB per node and
// reports the document as ended early. The size of a whole model is bounded
// by the memory it needs, like every other part of a model.
constexpr int kReaderOptions = XML_PARSE_NOCDATA | XML_PARSE_HUGE;

// Whether the XML library failed to allocate since the current document was
// opened. The library reports that like a malformed document (a read that
// fails, a value or attribute that is absent), so its allocations go through
// hooks that note it, and a document read under such a failure raises
// std::bad_alloc, answered as any other exhaustion, instead of being called
// malformed or read as a different model.
bool libraryOutOfMemory = false;

void *allocateForLibrary(size_t size) {
  void *block = std::malloc(size);
  if (block == nullptr)
    libraryOutOfMemory = true;
  return block;
}

void *reallocateForLibrary(void *block, size_t size) {
  void *moved = std::realloc(block, size);
  if (moved == nullptr && size != 0)
    libraryOutOfMemory = true;
  return moved;
}

char *duplicateForLibrary(const char *text) {
  const size_t size = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(allocateForLibrary(size));
  if (copy != nullptr)
    std::memcpy(copy, text, size);
  return copy;
}

void freeForLibrary(void *block) { std::free(block); }

// Installs the hooks (once) and starts a document with no failure noted.
void watchLibraryMemory() {
  static const int installed =
      xmlMemSetup(freeForLibrary, allocateForLibrary, reallocateForLibrary, duplicateForLibrary);
  (void)installed;
  libraryOutOfMemory = false;
}

void throwIfLibraryOutOfMemory() {
  if (libraryOutOfMemory)
    throw std::bad_alloc();
}

// The message of a read that meets the end of the document, or its fault.
const char *const UNEXPECTED_END = "Unexpected end of XML document";

// Parses the document with `parse` and reads it into the builder; -1 when
// the library could not open it.
int readParsed(const std::function<XmlDocument()> &parse, ParserBuilder *builder,
               ErrorHandler *errors, bool newSyntax) {
  watchLibraryMemory();
  try {
    XmlDocument parsed = parse();
    throwIfLibraryOutOfMemory();
    if (!parsed.opened)
      return -1;
    if (!parsed.doc)
      throw std::runtime_error(UNEXPECTED_END);
    TextReaderHandle reader(xmlReaderWalker(parsed.doc.get()));
    throwIfLibraryOutOfMemory();
    if (!reader)
      return -1;
    XMLReader(std::move(reader), builder, errors, newSyntax).readDocument();
    // The fault lies after the system text, where the reading stopped; the
    // document is broken all the same.
    if (!parsed.wellFormed)
      throw std::runtime_error(UNEXPECTED_END);
  } catch (const std::runtime_error &) {
    // A document the library could not finish for lack of memory is not
    // malformed.
    throwIfLibraryOutOfMemory();
    throw;
  }
  // A value or attribute the library failed to copy was read as absent.
  throwIfLibraryOutOfMemory();
  return 0;
}

} // namespace

int readXmlFromMemory(const char *text, ParserBuilder *builder, ErrorHandler *errors,
                      bool newSyntax) {
  assert(text != nullptr && builder != nullptr && errors != nullptr);
  size_t length = std::strlen(text);
  // libxml2 opens no parser over an empty buffer; an empty text is no
  // model, so refuse it here. A text too long for libxml2's int length
  // cannot be read either.
  if (length == 0 || length > size_t(INT_MAX))
    return -1;
  return readParsed([&] { return parseXmlDocument(text, length, kReaderOptions); }, builder, errors,
                    newSyntax);
}

int readXmlFromFile(const char *fileName, ParserBuilder *builder, ErrorHandler *errors,
                    bool newSyntax) {
  assert(fileName != nullptr && builder != nullptr && errors != nullptr);
  const int options = kReaderOptions | XML_PARSE_NOBLANKS;
  return readParsed([&] { return parseXmlFile(fileName, options); }, builder, errors, newSyntax);
}

XMLReader::XMLReader(TextReaderHandle reader, ParserBuilder *builder, ErrorHandler *errors,
                     bool newSyntax)
    : reader(std::move(reader)), builder(builder), errors(errors), newSyntax(newSyntax) {
  assert(this->reader && builder != nullptr && errors != nullptr);
  errors->setCurrentPath(&path);
  try {
    readElement();
  } catch (...) {
    // The destructor does not run for a constructor that throws.
    errors->setCurrentPath(nullptr);
    throw;
  }
}

XMLReader::~XMLReader() {
  if (errors->getCurrentPath() == &path)
    errors->setCurrentPath(nullptr);
}

// ---------------------------------------------------------------------------
// Stepping

int XMLReader::nodeType() const { return xmlTextReaderNodeType(reader.get()); }

bool XMLReader::isEmptyElement() const {
  return nodeType() == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader.get()) == 1;
}

// Text in the document's sense: white space alone comes as another node
// type and is never taken as text.
bool XMLReader::isText() const { return nodeType() == XML_READER_TYPE_TEXT; }

// Valid until the next step.
const char *XMLReader::textValue() const {
  const xmlChar *value = xmlTextReaderConstValue(reader.get());
  return value ? reinterpret_cast<const char *>(value) : "";
}

// The only way the reader advances. An element written with the
// empty-element tag has no end node of its own, so it is closed on the step
// that leaves it.
void XMLReader::readElement() {
  xmlTextReaderPtr r = reader.get();
  if (nodeType() == XML_READER_TYPE_END_ELEMENT || isEmptyElement()) {
    XmlTag popped, current;
    const char *name = reinterpret_cast<const char *>(xmlTextReaderConstLocalName(r));
    if (!path.pop(popped) || !lookupXmlTag(name, current) || current != popped)
      throw std::runtime_error("Invalid nesting in XML document");
  }
  if (xmlTextReaderRead(r) != 1)
    throw std::runtime_error(UNEXPECTED_END);
  // The end of an element that was open where the document broke off is
  // the walker's, not the document's.
  if (nodeType() == XML_READER_TYPE_END_ELEMENT && xmlOpenAtFault(xmlTextReaderCurrentNode(r)))
    throw std::runtime_error(UNEXPECTED_END);
  if (nodeType() == XML_READER_TYPE_ELEMENT) {
    XmlTag tag;
    const char *name = reinterpret_cast<const char *>(xmlTextReaderConstLocalName(r));
    if (!lookupXmlTag(name, tag))
      throw std::runtime_error("Unknown tag in XML file");
    path.push(tag);
  }
}

// Moves to the next element start and answers whether it is a `tag`
// element. An element of another kind stays current for the next search,
// so an element out of the expected order hides the optional parts after
// it. With `skipEmpty`, an empty `tag` element is passed over as if absent.
//
// The search does not step past the end of the root element: there every
// part is absent, so that a document that simply lacks an optional part or
// its system element gets its diagnostic ("Missing initial state",
// "Missing system tag") instead of running into the end of the document.
bool XMLReader::beginElement(XmlTag tag, bool skipEmpty) {
  for (;;) {
    while (nodeType() != XML_READER_TYPE_ELEMENT) {
      if (nodeType() == XML_READER_TYPE_END_ELEMENT && path.depth() == 2)
        return false;
      readElement();
    }
    if (path.top() != tag)
      return false;
    if (!(skipEmpty && isEmptyElement()))
      return true;
    readElement();
  }
}

// Expects: the current node is the start of the element to mark.
XMLReader::Mark XMLReader::mark() const {
  assert(nodeType() == XML_READER_TYPE_ELEMENT && path.depth() >= 2);
  return Mark{path.depth(), path.width(path.depth() - 2)};
}

// Steps until the reader stands on the last node of the marked element (its
// end node, or its start when it is empty), so that the next search goes on
// after it. Does nothing when the reader has already left the element: the
// path is then shallower, or a later sibling has been opened.
void XMLReader::skipRest(const Mark &element) {
  for (;;) {
    if (path.depth() < element.depth || path.width(element.depth - 2) != element.width)
      return;
    if (path.depth() == element.depth &&
        (nodeType() == XML_READER_TYPE_END_ELEMENT || isEmptyElement()))
      return;
    readElement();
  }
}

// ---------------------------------------------------------------------------
// The document's parts

int32_t XMLReader::parse(const char *text, ModelPart part) {
  return parseModelText(text, builder, errors, newSyntax, part);
}

void XMLReader::reportBuilderError(const TypeException &e) { errors->handleError("%s", e.what()); }

void XMLReader::readDocument() {
  if (!beginElement(TAG_NTA, true))
    throw std::runtime_error("Missing nta element");
  readElement();

  readDeclaration();
  while (readTemplate()) {
  }

  if (beginElement(TAG_INSTANTIATION, false)) {
    readElement();
    parse(isText() ? textValue() : "", part::INSTANTIATION);
  }

  if (beginElement(TAG_SYSTEM, false)) {
    readElement();
    parse(isText() ? textValue() : "", part::SYSTEM);
  } else {
    errors->handleError("Missing system tag");
  }

  builder->modelEnd();
}

// The global declarations and a template's local ones alike: the builder
// knows from its own state whether a template is open.
void XMLReader::readDeclaration() {
  if (!beginElement(TAG_DECLARATION, true))
    return;
  readElement();
  if (isText())
    parse(textValue(), part::DECLARATIONS);
}

bool XMLReader::readTemplate() {
  if (!beginElement(TAG_TEMPLATE, true))
    return false;
  const Mark element = mark();
  readElement();
  try {
    std::string name = readName();

    int32_t parameters = 0;
    if (beginElement(TAG_PARAMETER, true)) {
      readElement();
      if (isText())
        parameters = parse(textValue(), part::PARAMETERS); // -1 when the parse failed
    }
    // A document has no template sets. No builder reads the counts; a
    // failed parameter parse passes -1 as it comes.
    builder->procBegin(name.c_str(), 0, static_cast<uint32_t>(parameters));

    readDeclaration();
    while (readLocation()) {
    }
    readInit();
    while (readTransition()) {
    }
    builder->procEnd();
  } catch (const TypeException &e) {
    // The rest of the template is given up (no procEnd); reading goes on
    // after it.
    reportBuilderError(e);
    skipRest(element);
  }
  return true;
}

// The name of a template or location; empty when absent or refused.
std::string XMLReader::readName() {
  if (!beginElement(TAG_NAME, true))
    return std::string();
  readElement();
  if (!isText())
    return std::string();
  XmlString text(xmlTextReaderValue(reader.get()));
  return checkXmlName(text ? chars(text) : "", *errors);
}

std::string checkXmlName(const char *text, ErrorHandler &errors) {
  assert(text != nullptr);
  const char *p = text;
  while (isBlank(*p))
    ++p;
  if (*p == '\0') {
    errors.handleError("Identifier expected");
    return std::string();
  }
  if (!isLetter(*p) && *p != '_') {
    errors.handleError("Invalid identifier");
    return std::string();
  }
  const char *begin = p;
  while (isLetter(*p) || isDigit(*p) || *p == '_' || *p == '$' || *p == '#')
    ++p;
  std::string name(begin, p);
  while (isBlank(*p))
    ++p;
  if (*p != '\0') {
    errors.handleError("Invalid identifier");
    return std::string();
  }
  if (isKeyword(name.c_str(), LOCATION_NAME_KEYWORDS)) {
    errors.handleError("Keywords are not allowed here");
    return std::string();
  }
  return name;
}

bool XMLReader::readLocation() {
  if (!beginElement(TAG_LOCATION, false))
    return false;
  const Mark element = mark();
  try {
    // A location without an id cannot be referred to: it is not entered in
    // the id table, and its default name is "_" alone.
    XmlString idAttribute(xmlTextReaderGetAttribute(reader.get(), BAD_CAST "id"));
    const std::string id = idAttribute ? chars(idAttribute) : "";
    readElement();

    std::string name = readName();

    // The builder takes an invariant from its expression stack only when an
    // invariant text parsed and so left one there; other labels ("comments"
    // and the like) carry none.
    bool hasInvariant = false;
    while (readLabel(&hasInvariant)) {
    }

    const bool urgent = readFlag(TAG_URGENT);
    const bool committed = readFlag(TAG_COMMITTED);
    const bool winning = readFlag(TAG_WINNING);
    const bool losing = readFlag(TAG_LOSING);

    if (name.empty())
      name = "_" + id;
    if (idAttribute)
      ids[id] = name; // a repeated id takes the newer name

    // A report made by these callbacks carries the path of whatever element
    // follows the location: the reader has already looked past it.
    builder->procState(name.c_str(), hasInvariant);
    if (committed)
      builder->procStateCommit(name.c_str());
    if (urgent)
      builder->procStateUrgent(name.c_str());
    if (winning)
      builder->procStateWinning(name.c_str());
    if (losing)
      builder->procStateLosing(name.c_str());
  } catch (const TypeException &e) {
    reportBuilderError(e);
    skipRest(element);
  }
  return true;
}

// A label of a location or a transition: its kind alone decides how its text
// is parsed. When `hasInvariant` is given, it is set when an invariant text
// parsed.
bool XMLReader::readLabel(bool *hasInvariant) {
  if (!beginElement(TAG_LABEL, true))
    return false;
  XmlString kind(xmlTextReaderGetAttribute(reader.get(), BAD_CAST "kind"));
  const ModelPart textPart = labelPart(kind ? chars(kind) : nullptr);
  readElement();
  if (textPart >= 0 && isText()) {
    const int32_t result = parse(textValue(), textPart);
    if (textPart == part::INVARIANT && result != -1 && hasInvariant != nullptr)
      *hasInvariant = true;
  }
  return true;
}

bool XMLReader::readFlag(XmlTag tag) {
  if (!beginElement(tag, false))
    return false;
  readElement();
  return true;
}

void XMLReader::readInit() {
  if (!beginElement(TAG_INIT, false)) {
    errors->handleError("Missing initial state");
    return;
  }
  XmlString ref(xmlTextReaderGetAttribute(reader.get(), BAD_CAST "ref"));
  if (!ref) {
    errors->handleError("Missing initial state");
  } else {
    const std::string name = resolve(chars(ref));
    try {
      builder->procStateInit(name.c_str());
    } catch (const TypeException &e) {
      reportBuilderError(e);
    }
  }
  readElement();
}

// The location name of the current element's "ref" attribute, which must be
// there.
std::string XMLReader::resolveReference() {
  XmlString ref(xmlTextReaderGetAttribute(reader.get(), BAD_CAST "ref"));
  if (!ref)
    throw std::runtime_error("Missing reference");
  return resolve(chars(ref));
}

// The name recorded for a location id so far. Ids span the document, so a
// reference may name a location of an earlier template.
std::string XMLReader::resolve(const char *id) const {
  std::map<std::string, std::string>::const_iterator found = ids.find(id);
  if (found == ids.end())
    throw std::runtime_error("Missing reference");
  return found->second;
}

bool XMLReader::readTransition() {
  if (!beginElement(TAG_TRANSITION, true))
    return false;
  const Mark element = mark();
  try {
    readElement();
    if (!beginElement(TAG_SOURCE, false))
      throw std::runtime_error("Missing source element");
    const std::string source = resolveReference();
    readElement();
    if (!beginElement(TAG_TARGET, false))
      throw std::runtime_error("Missing target element");
    const std::string target = resolveReference();
    readElement();

    // Every edge read from a document is controllable.
    builder->procEdgeBegin(source.c_str(), target.c_str(), true);
    while (readLabel(nullptr)) {
    }
    // Nails only place the edge in a drawing.
    while (beginElement(TAG_NAIL, true))
      readElement();
    builder->procEdgeEnd(source.c_str(), target.c_str());
  } catch (const TypeException &e) {
    // A refused edge: its labels must not reach the builder, and the rest
    // of the template is read as usual.
    reportBuilderError(e);
    skipRest(element);
  }
  return true;
}

} // namespace ZOLT
