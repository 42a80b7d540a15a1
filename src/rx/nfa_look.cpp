// Assertions decode the characters around a position; an invalid encoding counts as a
// non-word character so that arbitrary bytes behave predictably.
#include "rx/nfa_look.h"

#include "rx/unicode/properties.h"


namespace rx {

// Tests a zero-width assertion by looking at what lies on either side of a position, keeping no
// state between calls. `look_matches` picks the rule: line and ASCII word assertions compare
// single bytes, while Unicode word assertions decode the character that ends at the position and
// the one that starts there. The position must not exceed the haystack's length, because anything
// other than the end is read as a byte.
bool is_word_byte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

bool is_word_codepoint(uint32_t cp) {
  if (cp < 0x80) return is_word_byte(static_cast<uint8_t>(cp));
  return unicode::is_word_char(static_cast<char32_t>(cp));
}

// The lead byte fixes the length and the smallest value that length may encode. `cp` is written
// only on success, so callers must check the result before reading it.
bool decode_utf8_at(const uint8_t* p, size_t n, uint32_t& cp) {
  if (n == 0) return false;
  uint8_t b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  size_t len;
  uint32_t c, min;
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, c = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, c = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, c = b0 & 0x07, min = 0x10000;
  else return false;
  if (n < len) return false;
  for (size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return false;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // `min` rejects overlong forms: E0 80 80 has a valid shape but decodes to 0, below 0x800. F4 90
  // 80 80 gives 0x110000 and fails the upper bound.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  cp = c;
  return true;
}

// Steps back over at most three continuation bytes to a lead byte, then decodes forward from it.
bool decode_utf8_before(const uint8_t* p, size_t n, uint32_t& cp) {
  if (n == 0) return false;
  size_t limit = n < 4 ? n : 4;
  for (size_t k = 1; k <= limit; ++k) {
    uint8_t b = p[n - k];
    if ((b & 0xC0) == 0x80) continue;
    uint32_t c;
    if (!decode_utf8_at(p + n - k, k, c)) return false;
    // The character must end exactly at n.
    size_t want = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // For 'a' followed by a stray 0x80, k is 2 but 'a' needs one byte, so the stray byte is not
    // credited to 'a'.
    if (want != k) return false;
    cp = c;
    return true;
  }
  return false;
}

namespace {

bool word_before_unicode(std::string_view hay, size_t at) {
  uint32_t cp;
  return decode_utf8_before(reinterpret_cast<const uint8_t*>(hay.data()), at, cp) && is_word_codepoint(cp);
}

bool word_after_unicode(std::string_view hay, size_t at) {
  uint32_t cp;
  return decode_utf8_at(reinterpret_cast<const uint8_t*>(hay.data()) + at, hay.size() - at, cp) &&
         is_word_codepoint(cp);
}

}  // namespace

bool look_matches(Look look, std::string_view hay, size_t at, uint8_t lt) {
  const size_t n = hay.size();
  auto byte = [&](size_t i) { return static_cast<uint8_t>(hay[i]); };
  auto wb = [&] { return at > 0 && is_word_byte(byte(at - 1)); };
  auto wa = [&] { return at < n && is_word_byte(byte(at)); };
  switch (look) {
    case Look::Start: return at == 0;
    case Look::End: return at == n;
    case Look::StartLF: return at == 0 || byte(at - 1) == lt;
    case Look::EndLF: return at == n || byte(at) == lt;
    // The two CRLF cases ignore `lt` and never match between '\r' and '\n'. In "\r\n" a line ends
    // at 0 and starts at 2, and neither holds at 1.
    case Look::StartCRLF:
      return at == 0 || byte(at - 1) == '\n' || (byte(at - 1) == '\r' && (at == n || byte(at) != '\n'));
    case Look::EndCRLF:
      return at == n || byte(at) == '\r' || (byte(at) == '\n' && (at == 0 || byte(at - 1) != '\r'));
    case Look::WordAscii: return wb() != wa();
    case Look::WordAsciiNegate: return wb() == wa();
    case Look::WordStartAscii: return !wb() && wa();
    case Look::WordEndAscii: return wb() && !wa();
    case Look::WordStartHalfAscii: return !wb();
    case Look::WordEndHalfAscii: return !wa();
    case Look::WordUnicode: return word_before_unicode(hay, at) != word_after_unicode(hay, at);
    case Look::WordUnicodeNegate: return word_before_unicode(hay, at) == word_after_unicode(hay, at);
    case Look::WordStartUnicode: return !word_before_unicode(hay, at) && word_after_unicode(hay, at);
    case Look::WordEndUnicode: return word_before_unicode(hay, at) && !word_after_unicode(hay, at);
    case Look::WordStartHalfUnicode: return !word_before_unicode(hay, at);
    case Look::WordEndHalfUnicode: return !word_after_unicode(hay, at);
  }
  return false;
}

}  // namespace rx
