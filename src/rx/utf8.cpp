// UTF-8 encoding and strict decoding.
#include "rx/utf8.h"

namespace rx {

// Converts between scalar values and UTF-8 bytes. The encoder picks the shortest layout by
// magnitude and checks nothing, so callers must pass scalar values; the decoder is strict, and
// validation walks a string by repeated decoding.
int encode_utf8(char32_t c, char out[4]) {
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (c >> 18));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

void append_utf8(std::string& s, char32_t c) {
  char buf[4];
  s.append(buf, size_t(encode_utf8(c, buf)));
}

std::optional<Decoded> decode_utf8(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto b0 = uint8_t(s[0]);
  if (b0 < 0x80) return Decoded{b0, 1};
  size_t len;
  char32_t cp;
  char32_t min;
  // C0 and C1 are left out because they could start only overlong forms of values below 80.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must precede the loop, which reads s[1] to s[len - 1].
  if (s.size() < len) return std::nullopt;
  for (size_t i = 1; i < len; ++i) {
    auto b = uint8_t(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Catches what the lead byte lets through: E0 80 80 gives 0, below 800; ED A0 80 gives the
  // surrogate D800; F4 90 80 80 gives 110000.
  if (cp < min || cp > kMaxCodepoint || is_surrogate(cp)) return std::nullopt;
  return Decoded{cp, len};
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (uint8_t(s[i]) < 0x80) {
      ++i;
      continue;
    }
    auto d = decode_utf8(s.substr(i));
    if (!d) return false;
    i += d->len;
  }
  return true;
}

}  // namespace rx
