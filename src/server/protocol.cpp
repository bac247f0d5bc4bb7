#include "server/protocol.h"

#include <cassert>
#include <istream>
#include <ostream>

namespace {

// What BlockWindow::next answers besides a character of the text.
constexpr int kFilling = -1;
constexpr int kEndOfBlock = -2;
constexpr int kEndOfInput = -3;

// The end of a text block: the last three characters read, carriage returns
// dropped. A character is text once it has left the window, so the closing
// "\n." never is.
class BlockWindow {
public:
  /// The next character of the text, kFilling while the window fills,
  /// kEndOfBlock after the last character of the block (the '\n' held back
  /// in the window excepted), kEndOfInput when the input ends first.
  int next(std::istream &in) {
    if (ended)
      return kEndOfBlock;
    for (;;) {
      const int c = in.get();
      if (c == std::char_traits<char>::eof())
        return kEndOfInput;
      if (c == '\r')
        continue;
      int out = kFilling;
      if (filled == 3) {
        out = static_cast<unsigned char>(window[0]);
        window[0] = window[1];
        window[1] = window[2];
        window[2] = static_cast<char>(c);
      } else {
        window[filled++] = static_cast<char>(c);
      }
      ended = filled == 3 && window[0] == '\n' && window[1] == '.' && window[2] == '\n';
      if (out == kFilling && ended)
        return kEndOfBlock;
      return out;
    }
  }

private:
  char window[3];
  int filled = 0;
  bool ended = false;
};

} // namespace

bool readBlock(std::istream &in, std::string &target) {
  BlockWindow window;
  int c;
  try {
    while ((c = window.next(in)) > kEndOfBlock)
      if (c != kFilling)
        target += static_cast<char>(c);
  } catch (...) {
    // Memory ran out while the text grew: the rest of the block is read and
    // dropped, so that none of its lines is taken for a command.
    while (window.next(in) > kEndOfBlock) {
    }
    throw;
  }
  if (c == kEndOfInput)
    return false;
  // The '\n' that ends the last text line, held back in the window.
  target += '\n';
  return true;
}

bool skipBlock(std::istream &in) {
  BlockWindow window;
  int c;
  while ((c = window.next(in)) > kEndOfBlock) {
  }
  return c == kEndOfBlock;
}

bool readLine(std::istream &in, std::string &line) {
  line.clear();
  bool any = false;
  try {
    for (;;) {
      const int c = in.get();
      if (c == std::char_traits<char>::eof())
        return any;
      any = true;
      if (c == '\n')
        return true;
      line += static_cast<char>(c);
    }
  } catch (...) {
    // Memory ran out while the line grew: the rest of it is read and dropped.
    skipLine(in);
    throw;
  }
}

LineKind skipLine(std::istream &in) {
  int length = 0;
  bool dot = false;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof())
      return length == 0          ? LineKind::kEndOfInput
             : dot && length == 1 ? LineKind::kDot
                                  : LineKind::kText;
    if (c == '\n')
      return dot && length == 1 ? LineKind::kDot : LineKind::kText;
    dot = c == '.';
    if (length < 2)
      ++length;
  }
}

void writeEscaped(std::ostream &out, const std::string &text) {
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type dot = text.find('.', start);
    if (dot == std::string::npos)
      break;
    // Up to and including the dot, then the dot once more.
    out.write(text.data() + start, dot + 1 - start);
    out.put('.');
    start = dot + 1;
  }
  out.write(text.data() + start, text.size() - start);
  out << ".\n";
}

void writeWordList(std::ostream &out, const std::vector<std::string> &words) {
  for (const std::string &word : words)
    out << word << ' ';
  out << ".\n";
}

void writeDiagnostics(std::ostream &out, const char *kind,
                      const std::vector<diagnostic_t> &diagnostics) {
  assert(kind != nullptr);
  for (const diagnostic_t &diagnostic : diagnostics) {
    const position_t &position = diagnostic.position;
    out << kind << '\n';
    writeEscaped(out, diagnostic.path);
    out << position.first_line << ' ' << position.first_column << ' ' << position.last_line << ' '
        << position.last_column << '\n';
    writeEscaped(out, diagnostic.message);
  }
}
