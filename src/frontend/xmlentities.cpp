#include "frontend/xmlentities.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace ZOLT {

const char *const XML_ENTITY_DECLARATION_REFUSED =
    "Entity declarations are not supported in XML documents";

namespace {

// What the parser found; its SAX callbacks get this as their context.
struct Screen {
  xmlParserCtxtPtr parser = nullptr;
  bool entity = false;
};

// The parser is stopped inside the callback: it parses no further, so an
// entity declared here is never referred to, let alone expanded.
void onEntityDeclaration(void *context, const xmlChar *, int, const xmlChar *, const xmlChar *,
                         xmlChar *) {
  Screen *screen = static_cast<Screen *>(context);
  screen->entity = true;
  xmlStopParser(screen->parser);
}

// The document type subset lies before the root element, so past its start
// there is nothing left to find.
void onRootElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *, int,
                   const xmlChar **, int, int, const xmlChar **) {
  xmlStopParser(static_cast<Screen *>(context)->parser);
}

// The reader reports a malformed document itself; once is enough.
void dropReport(void *, xmlErrorPtr) {}

// The size of the chunks the parser is fed. It stops where the answer is
// known, so a chunk larger than the text reader's own costs nothing more;
// and once a comment passes libxml2's 10 MB text limit, each chunk handed to
// the parser costs time in proportion to the comment, so fewer chunks cost
// far less.
constexpr size_t kChunk = 64 * 1024;

} // namespace

bool declaresEntity(xmlParserInputBufferPtr input, int options) {
  assert(input != nullptr && input->buffer != nullptr);
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.entityDecl = onEntityDeclaration;
  handler.startElementNs = onRootElement;
  handler.serror = dropReport;

  // The first four bytes tell the parser the document's encoding.
  xmlBufPtr buffer = input->buffer;
  if (xmlBufUse(buffer) < 4)
    xmlParserInputBufferRead(input, 4);
  Screen screen;
  size_t fed = xmlBufUse(buffer) >= 4 ? 4 : 0;
  screen.parser = xmlCreatePushParserCtxt(
      &handler, &screen, fed ? reinterpret_cast<const char *>(xmlBufContent(buffer)) : nullptr,
      int(fed), nullptr);
  // libxml2 fails to make a parser only for want of memory; letting the
  // document through unscreened is no answer to that.
  if (screen.parser == nullptr)
    throw std::bad_alloc();
  xmlCtxtUseOptions(screen.parser, options);

  for (;;) {
    if (xmlBufUse(buffer) < fed + kChunk && xmlParserInputBufferRead(input, int(kChunk)) < 0)
      break;
    const size_t chunk = std::min(kChunk, xmlBufUse(buffer) - fed);
    const char *bytes = reinterpret_cast<const char *>(xmlBufContent(buffer)) + fed;
    fed += chunk;
    // The last call tells the parser the document has ended, so that it
    // parses what it held back waiting for more.
    if (xmlParseChunk(screen.parser, bytes, int(chunk), chunk == 0) != 0 || chunk == 0 ||
        screen.parser->disableSAX)
      break;
  }

  // Without a document callback of its own the parser may still have made a
  // document to hold what it read.
  if (screen.parser->myDoc != nullptr)
    xmlFreeDoc(screen.parser->myDoc);
  xmlFreeParserCtxt(screen.parser);
  return screen.entity;
}

} // namespace ZOLT
