// Zero-width assertions of the automata and their test at one position of a haystack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rx {

enum class Look : uint8_t {
  StartText,
  EndText,
  StartLine,  // after the line terminator byte, or at the start
  EndLine,
  StartLineCrlf,  // after \n, or after \r not followed by \n
  EndLineCrlf,
  WordAscii,
  WordAsciiNegate,
  WordStartAscii,
  WordEndAscii,
  WordStartHalfAscii,
  WordEndHalfAscii,
  WordUnicode,
  WordUnicodeNegate,
  WordStartUnicode,
  WordEndUnicode,
  WordStartHalfUnicode,
  WordEndHalfUnicode,
};
inline constexpr int kLookCount = 18;

// A set of assertion kinds, one bit each.
struct LookSet {
  uint32_t bits = 0;
  static constexpr uint32_t bit(Look l) { return 1u << static_cast<unsigned>(l); }
  bool contains(Look l) const { return bits & bit(l); }
  void insert(Look l) { bits |= bit(l); }
  bool empty() const { return bits == 0; }
  bool contains_word_unicode() const;
  bool contains_word_ascii() const;
  bool contains_word() const { return contains_word_unicode() || contains_word_ascii(); }
  bool contains_crlf() const { return contains(Look::StartLineCrlf) || contains(Look::EndLineCrlf); }
};

// The assertion as seen from the other direction (start and end swap).
Look reversed(Look l);

bool is_word_byte(uint8_t b);
bool is_word_codepoint(uint32_t cp);

// Decodes one UTF-8 character starting at p[0] (forward) or ending at p[n-1] (backward);
// returns false for an invalid or truncated encoding.
bool decode_utf8_at(const uint8_t* p, size_t n, uint32_t& cp);
bool decode_utf8_before(const uint8_t* p, size_t n, uint32_t& cp);

// Whether `look` holds at `at`. Look-behind sees every byte before `at`, look-ahead every
// byte after it: the span of a search does not limit them.
bool look_matches(Look look, std::string_view hay, size_t at, uint8_t line_terminator = '\n');

}  // namespace rx
