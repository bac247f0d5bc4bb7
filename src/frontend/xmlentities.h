#ifndef ZARVIK_FRONTEND_XMLENTITIES_H
#define ZARVIK_FRONTEND_XMLENTITIES_H

// The screen an XML model document passes before it is read: it must not
// declare entities.
//
// The reader lets libxml2 build text nodes of any size (XML_PARSE_HUGE), and
// with that option libxml2 also drops its guard against entities that expand
// to many times their own size. A document of a few hundred bytes whose
// entities each name the one before ten times expands to gigabytes in an
// attribute value, inside libxml2, before the reader sees a single node. A
// model has no use for entities of its own (the predefined ones and
// character references stay allowed, they expand to one character), so a
// document that declares one is refused before reading starts.

#include <libxml/xmlIO.h>

namespace ZOLT {

/// The message of the std::runtime_error that refuses such a document.
extern const char *const XML_ENTITY_DECLARATION_REFUSED;

/// Answers whether the document that `input` delivers declares an entity
/// (general or parameter) in its internal document type subset. Parses with
/// libxml2 and the parser `options` the reader uses, so that it sees the
/// document as the reader will, but only up to the first entity
/// declaration or the start of the root element, whichever comes first:
/// nothing is expanded and the rest of the document is not looked at. A
/// document that is malformed before either point answers false; the reader
/// then meets the same fault. Reports of libxml2 are not written.
/// Throws std::bad_alloc when libxml2 has no memory for its parser.
/// Expects: input not null, fresh (nothing read from it yet); it is read
/// from and stays the caller's.
bool declaresEntity(xmlParserInputBufferPtr input, int options);

} // namespace ZOLT

#endif
