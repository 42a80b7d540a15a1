// UTF-8 encoding and decoding of single code points, as the engine's stages need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rx {

inline constexpr char32_t kMaxCodepoint = 0x10FFFF;

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Bytes in the UTF-8 encoding of a scalar value (1 to 4).
constexpr int utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes the encoding of a scalar value to `out` and returns its length.
int encode_utf8(char32_t c, char out[4]);
// Appends the encoding of a scalar value.
void append_utf8(std::string& s, char32_t c);

struct Decoded {
  char32_t cp;
  size_t len;
};
// The scalar value at the start of `s`, or none when `s` does not start with a valid
// (shortest-form, non-surrogate) encoding.
std::optional<Decoded> decode_utf8(std::string_view s);

bool is_valid_utf8(std::string_view s);

// Whether position `i` of `s` lies strictly inside a valid encoded character: after its
// first byte and before its end. Bytes of an invalid sequence are characters of their own.
inline bool splits_utf8(std::string_view s, size_t i) {
  if (i == 0 || i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return false;
  for (size_t back = 1; back <= 3 && back <= i; ++back) {
    const auto b = uint8_t(s[i - back]);
    if ((b & 0xC0) == 0x80) continue;
    auto d = decode_utf8(s.substr(i - back, 4));
    return d && d->len > back;
  }
  return false;
}

}  // namespace rx
