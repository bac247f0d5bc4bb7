#ifndef ZARVIK_SERVER_PROTOCOL_H
#define ZARVIK_SERVER_PROTOCOL_H

// The general text forms of the line protocol: the text block a client sends
// after a command, and the escaped text, word list and diagnostic list the
// server answers with. Every line the server writes ends with one '\n'.

#include <iosfwd>
#include <string>
#include <vector>

#include "frontend/errorhandler.h"

/// Reads one text block from `in` and appends its text to `target`.
///
/// Carriage returns are dropped, so CR LF line ends read like LF. The block
/// ends at the first "\n.\n" (a line "." after at least one line of text);
/// `target` receives everything before that ".", including the '\n' that
/// ends the last text line. A "." on the very first line is therefore text.
///
/// Returns false when end of input (or a stream failure) comes before the
/// end of the block; `target` then holds an unspecified prefix and the
/// caller raises its own ProtocolError.
bool readBlock(std::istream &in, std::string &target);

/// Writes `text` with every '.' doubled, then ".\n". No newline is put
/// between the text and the closing ".": a text that does not end in '\n'
/// has its closing "." on its last line; the empty text is the line ".".
void writeEscaped(std::ostream &out, const std::string &text);

/// Writes each word followed by one blank, then ".\n", all on one line; the
/// empty list is the line ".". Words are written as they are.
void writeWordList(std::ostream &out, const std::vector<std::string> &words);

/// Writes the diagnostics in the order recorded, each as: `kind` on a line,
/// the document path as escaped text, one line with the four position
/// numbers first line, first column, last line, last column separated by
/// single blanks (-1 where absent), and the message as escaped text.
/// The list has no end mark of its own: the caller writes "." after the
/// error list and the warning list.
/// Expects: `kind` is not null ("error" or "warning").
void writeDiagnostics(std::ostream &out, const char *kind,
                      const std::vector<diagnostic_t> &diagnostics);

#endif
