#include "frontend/xmldocument.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ZOLT {

const char *const XML_ENTITY_DECLARATION_REFUSED =
    "Entity declarations are not supported in XML documents";
const char *const XML_ENTITY_REFERENCE_REFUSED =
    "Entity references are not supported in XML documents";

void XmlDocDeleter::operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }

namespace {

// Marks in a node's application field (`_private`, which libxml2 leaves to
// its users): only their addresses matter.
const char kEmptyTag = 'e';
const char kOpenAtFault = 'o';

// What the hooks found while one document was parsed; the parser context's
// own application field points at it.
struct Screen {
  const char *refusal = nullptr; // one of the refusals, or null
  char report[256] = {};         // the first report that did not stop the parser
  bool fault = false;            // a report that stopped it was made
};

Screen &screenOf(void *context) {
  auto *parser = static_cast<xmlParserCtxtPtr>(context);
  return *static_cast<Screen *>(parser->_private);
}

// Stopped inside the callback, the parser reads nothing more: an entity is
// never expanded, and no later report is made.
void refuse(void *context, const char *why) {
  Screen &screen = screenOf(context);
  if (screen.refusal == nullptr)
    screen.refusal = why;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void onEntityDeclaration(void *context, const xmlChar *, int, const xmlChar *, const xmlChar *,
                         xmlChar *) {
  refuse(context, XML_ENTITY_DECLARATION_REFUSED);
}

// Asked for every entity but the predefined ones, which the parser looks up
// itself beforehand; character references are not entities.
xmlEntityPtr onEntityReference(void *context, const xmlChar *) {
  refuse(context, XML_ENTITY_REFERENCE_REFUSED);
  return nullptr;
}

// A comment or processing instruction inside an element gives way to the
// line breaks it spans, which join the text around it. Outside the root
// element there is no node to hold them, and the characters handler drops
// them.
void keepLineBreaks(void *context, const xmlChar *value) {
  if (value == nullptr)
    return;
  static const xmlChar kBreaks[] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  int breaks = 0;
  for (const xmlChar *c = value; *c != 0; ++c)
    breaks += *c == '\n';
  while (breaks > 0) {
    const int n = std::min(breaks, int(sizeof kBreaks - 1));
    xmlSAX2Characters(context, kBreaks, n);
    breaks -= n;
  }
}

void onComment(void *context, const xmlChar *value) { keepLineBreaks(context, value); }

void onProcessingInstruction(void *context, const xmlChar *, const xmlChar *data) {
  keepLineBreaks(context, data);
}

// The parser calls this with its input standing after the attributes, on
// "/>" for an element written with the empty-element tag.
void onStartElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                    const xmlChar *uri, int namespaceCount, const xmlChar **namespaces,
                    int attributeCount, int defaultedCount, const xmlChar **attributes) {
  xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                        defaultedCount, attributes);
  auto *parser = static_cast<xmlParserCtxtPtr>(context);
  const xmlChar *next = parser->input != nullptr ? parser->input->cur : nullptr;
  if (parser->node != nullptr && next != nullptr && next[0] == '/' && next[1] == '>')
    parser->node->_private = const_cast<char *>(&kEmptyTag);
}

void onEndElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                  const xmlChar *uri) {
  auto *parser = static_cast<xmlParserCtxtPtr>(context);
  xmlNodePtr node = parser->node;
  if (node != nullptr && node->children == nullptr && node->_private != &kEmptyTag) {
    // Without memory for it the element reads as written with the
    // empty-element tag; the caller learns of the failure from its
    // allocation hooks.
    if (xmlNodePtr empty = xmlNewDocText(parser->myDoc, BAD_CAST ""))
      xmlAddChild(node, empty);
  }
  xmlSAX2EndElementNs(context, localName, prefix, uri);
}

// Hands a report on as libxml2 would have without this parser's handler.
void passOn(const xmlError &error) {
  if (xmlStructuredError != nullptr) {
    xmlStructuredError(xmlStructuredErrorContext, const_cast<xmlErrorPtr>(&error));
    return;
  }
  std::fprintf(stderr, "XML document, line %d: %s", error.line,
               error.message != nullptr ? error.message : "error\n");
}

void onReport(void *context, xmlErrorPtr error) {
  if (error == nullptr)
    return;
  auto *parser = static_cast<xmlParserCtxtPtr>(context);
  Screen &screen = screenOf(context);
  // What the parser says after it was stopped follows from the stop.
  if (screen.refusal != nullptr || screen.report[0] != '\0')
    return;
  if (error->level == XML_ERR_FATAL) {
    // The parser builds nothing more: what is open now never ends.
    if (!screen.fault) {
      screen.fault = true;
      for (xmlNodePtr node = parser->node; node != nullptr; node = node->parent)
        if (node->type == XML_ELEMENT_NODE)
          node->_private = const_cast<char *>(&kOpenAtFault);
      passOn(*error);
    }
    return;
  }
  if (screen.fault)
    return; // the document is broken already, which says more
  // No C++ allocation here: an exception must not cross libxml2's frames.
  // The message, which can quote names of any length, is cut to the buffer.
  const char *message = error->message != nullptr ? error->message : "";
  size_t length = std::strcspn(message, "\r\n");
  std::snprintf(screen.report, sizeof screen.report, "XML document error at line %d: %.*s",
                error->line, int(std::min<size_t>(length, sizeof screen.report)), message);
  xmlStopParser(parser);
}

// Owns a parser context.
struct ParserDeleter {
  void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};
using ParserHandle = std::unique_ptr<xmlParserCtxt, ParserDeleter>;

XmlDocument parse(ParserHandle parser, int options) {
  XmlDocument result;
  if (!parser)
    return result;
  result.opened = true;
  xmlCtxtUseOptions(parser.get(), options);
  xmlSAXHandlerPtr sax = parser->sax;
  assert(sax != nullptr && sax->initialized == XML_SAX2_MAGIC);
  sax->entityDecl = onEntityDeclaration;
  sax->getEntity = onEntityReference;
  sax->getParameterEntity = onEntityReference;
  sax->comment = onComment;
  sax->processingInstruction = onProcessingInstruction;
  sax->startElementNs = onStartElement;
  sax->endElementNs = onEndElement;
  sax->serror = onReport;
  Screen screen;
  parser->_private = &screen;

  xmlParseDocument(parser.get());
  result.doc.reset(parser->myDoc);
  parser->myDoc = nullptr;
  result.wellFormed = parser->wellFormed != 0 && !screen.fault;
  if (screen.refusal != nullptr)
    throw std::runtime_error(screen.refusal);
  if (screen.report[0] != '\0')
    throw std::runtime_error(screen.report);
  return result;
}

} // namespace

XmlDocument parseXmlDocument(const char *text, size_t length, int options) {
  assert(text != nullptr && length > 0 && length <= size_t(INT_MAX));
  return parse(ParserHandle(xmlCreateMemoryParserCtxt(text, int(length))), options);
}

XmlDocument parseXmlFile(const char *fileName, int options) {
  assert(fileName != nullptr);
  return parse(ParserHandle(xmlCreateFileParserCtxt(fileName)), options);
}

bool xmlOpenAtFault(const xmlNode *node) {
  assert(node != nullptr);
  return node->type == XML_ELEMENT_NODE && node->_private == &kOpenAtFault;
}

} // namespace ZOLT
