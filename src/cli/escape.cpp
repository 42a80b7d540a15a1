// Decoding of backslash escapes in separators and similar flag values.
#include "cli/escape.h"

namespace quenn_cli {

namespace {

// Decodes backslash escapes in one left-to-right pass: unescape copies plain bytes through and
// asks hex_value for the two digits of a \x escape, where -1 marks a byte that is no hexadecimal
// digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A backslash in last place has no byte after it to select an escape, so it is copied as it
    // stands.
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      i++;
      continue;
    }
    char e = text[i + 1];
    switch (e) {
      case '\\': out.push_back('\\'); i += 2; continue;
      case '0': out.push_back('\0'); i += 2; continue;
      case 'n': out.push_back('\n'); i += 2; continue;
      case 'r': out.push_back('\r'); i += 2; continue;
      case 't': out.push_back('\t'); i += 2; continue;
      case 'x': {
        int hi = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        int lo = i + 3 < text.size() ? hex_value(text[i + 3]) : -1;
        // \x7F gives 7 * 16 + 15 = 127; a cut-off \x4 has lo = -1 and falls to the copy below.
        if (hi >= 0 && lo >= 0) {
          out.push_back(static_cast<char>(hi * 16 + lo));
          i += 4;
          continue;
        }
        break;
      }
      default: break;
    }
    // Only the backslash is consumed, so the byte after it goes through the loop as plain text.
    out.push_back('\\');
    i++;
  }
  return out;
}

}  // namespace quenn_cli
