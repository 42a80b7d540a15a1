// Byte-string trimming and debug forms.
#include "base/bytes.h"

#include "base/utf8.h"

namespace base {

// The trimming functions return views into the caller's bytes, so the result lives only as long as
// the input does.
std::string_view trim_ascii_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_ascii_space(static_cast<unsigned char>(s[i]))) i++;
  return s.substr(i);
}

std::string_view trim_ascii_end(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && is_ascii_space(static_cast<unsigned char>(s[n - 1]))) n--;
  return s.substr(0, n);
}

std::string_view trim_ascii(std::string_view s) { return trim_ascii_end(trim_ascii_start(s)); }

void append_escaped(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex = [&](unsigned char b) {
    out += "\\x";
    // High nibble first: 0x7F is written as \x7F.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  };
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      // Decodes from the current byte to the end, so a multi-byte character is handled as one
      // unit.
      Utf8Decoded d = decode_utf8(s.substr(i));
      if (d.valid()) {
        out.append(s.substr(i, d.len));
      } else {
        // Every byte of an invalid sequence gets its own escape: a truncated E2 82 becomes
        // \xE2\x82.
        for (std::size_t k = 0; k < d.len; k++) hex(static_cast<unsigned char>(s[i + k]));
      }
      // The loop advances only because the decoder reports a length of at least 1 for the
      // non-empty rest.
      i += d.len;
      continue;
    }
    switch (b) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (b < 0x20 || b == 0x7F)
          hex(b);
        else
          out.push_back(static_cast<char>(b));
    }
    i++;
  }
}

std::string debug_bytes(std::string_view s) {
  std::string out = "\"";
  append_escaped(out, s);
  out.push_back('"');
  return out;
}

}  // namespace base
