#include "server/protocol.h"

#include <cassert>
#include <istream>
#include <ostream>

bool readBlock(std::istream &in, std::string &target) {
  // The last three characters read. A character is committed to the target
  // only once it has left the window, so the closing "\n." never reaches it;
  // the final '\n' is added back at the end.
  char window[3];
  int filled = 0;
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof())
      return false;
    if (c == '\r')
      continue;
    if (filled == 3) {
      target += window[0];
      window[0] = window[1];
      window[1] = window[2];
      window[2] = static_cast<char>(c);
    } else {
      window[filled++] = static_cast<char>(c);
    }
    if (filled == 3 && window[0] == '\n' && window[1] == '.' && window[2] == '\n') {
      target += '\n';
      return true;
    }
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
