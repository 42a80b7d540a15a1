// Unicode white-space trimming.
#include "cli/white_space.h"

#include "base/utf8.h"

namespace quenn_cli {

// Trims by decoding one character at a time, from the front and then backward from the end,
// stopping at the first that is invalid or not white space. The result is a view into the caller's
// bytes and must not outlive them.
bool is_unicode_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // U+200B, the zero width space, lies just past this range and is not trimmed.
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view s) {
  while (!s.empty()) {
    base::Utf8Decoded d = base::decode_utf8(s);
    if (!d.valid() || !is_unicode_white_space(static_cast<char32_t>(d.cp))) break;
    s.remove_prefix(d.len);
  }
  while (!s.empty()) {
    base::Utf8Decoded d = base::decode_last_utf8(s);
    if (!d.valid() || !is_unicode_white_space(static_cast<char32_t>(d.cp))) break;
    s.remove_suffix(d.len);
  }
  return s;
}

}  // namespace quenn_cli
