// UTF-8 over arbitrary bytes: decoding one code point or one invalid sequence at a time,
// forwards and backwards, validation and lossy conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

struct Utf8Decoded {
  // The code point, or -1 when the bytes at that place are not valid UTF-8.
  int32_t cp;
  // Bytes consumed: the encoding's length, or the length of the maximal invalid prefix
  // (1 to 3 bytes). 0 only for empty input.
  std::size_t len;
  bool valid() const { return cp >= 0; }
};

// Decodes the first code point of `s`. An invalid sequence consumes its maximal prefix
// that could start a valid encoding (at least one byte), as the web's decoders do.
Utf8Decoded decode_utf8(std::string_view s);

// Decodes the last code point of `s` (looking back at most 4 bytes).
Utf8Decoded decode_last_utf8(std::string_view s);

bool is_valid_utf8(std::string_view s);

// Replaces each invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view s);

// Appends the UTF-8 encoding of `cp` (which must be a Unicode scalar value).
void append_utf8(std::string& out, char32_t cp);

// The number of bytes of the UTF-8 sequence that starts with `lead`, 0 for a byte that
// cannot start one.
inline std::size_t utf8_sequence_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

}  // namespace base
