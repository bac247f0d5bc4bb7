// Text helpers for the benchmarks that generate model documents.
// Header-only: each benchmark executable links only its own library.
#pragma once

#include <string>

namespace bench {

/// `text` as the content of an XML label or declaration: '<', '>' and '&'
/// replaced by their entities, every other character kept.
inline std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

} // namespace bench
