#ifndef ZARVIK_SERVER_PROTOCOL_H
#define ZARVIK_SERVER_PROTOCOL_H

// The general text forms of the line protocol: the text block a client sends
// after a command, and the escaped text, word list and diagnostic list the
// server answers with. Every line the server writes ends with one '\n'.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/errorhandler.h"

/// The text of an answer, built whole before its first line is written. A
/// plain string stream that cannot grow only marks itself bad, and the
/// answer would go out cut short; this one raises the std::bad_alloc, which
/// is answered with the out-of-memory error like any other.
class AnswerText : public std::ostringstream {
public:
  /// Readable too, so that sendTo can take the text from the buffer.
  AnswerText() : std::ostringstream(std::ios::in | std::ios::out) { exceptions(std::ios::badbit); }
  /// Writes the whole text to `out` straight from the buffer: a long answer
  /// (a trace of many steps) is not copied once more on its way out.
  void sendTo(std::ostream &out) {
    if (tellp() > 0)
      out << rdbuf();
  }
};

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
/// Memory running out while the text grows reads and drops the rest of the
/// block (so that none of its lines is taken for a command), then the
/// std::bad_alloc passes on.
bool readBlock(std::istream &in, std::string &target);

/// Reads one line into `line` (replacing its text), without its '\n'; at the
/// end of input the line is whatever came before it. False when no
/// character was left, as std::getline. Unlike std::getline, which turns an
/// allocation failure into a bad stream that reads as the end of input,
/// memory running out while the line grows reads and drops the rest of the
/// line, then the std::bad_alloc passes on.
bool readLine(std::istream &in, std::string &line);

/// Reads one text block as readBlock does and drops it, allocating nothing
/// (for the clean-up after a failure). False at end of input.
bool skipBlock(std::istream &in);

/// What skipLine read: a line ".", another line, or nothing before the end
/// of input.
enum class LineKind { kDot, kText, kEndOfInput };

/// Reads one line through its '\n' (or to the end of input) as std::getline
/// does and drops it, allocating nothing. kDot for a line that is exactly
/// "." (a carriage return counts as a character), kEndOfInput when no
/// character was left.
LineKind skipLine(std::istream &in);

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
