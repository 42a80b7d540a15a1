// What a decoder reports of one call, and what every decoder writes: UTF-8 forms of code
// points, the replacement character, and runs of ASCII copied as they are.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace encoding {

struct DecodeResult {
  std::size_t read = 0;     // input bytes consumed
  std::size_t written = 0;  // UTF-8 bytes produced
};

namespace detail {

// The most that one step of a legacy decoder writes: U+FFFD followed by the character of a
// byte read again, or Big5's pair of code points.
inline constexpr std::size_t kMaxStepOutput = 8;

// lo <= v <= hi, in one comparison.
constexpr bool in_range(uint32_t v, uint32_t lo, uint32_t hi) { return v - lo <= hi - lo; }

// The place of each byte in two ranges taken as one, kNoPlace outside them: the column of
// a trail byte in its lead's row, or the row of a lead. One lookup in place of two range
// tests, since both ranges are common in text and a branch between them would be
// mispredicted half the time.
inline constexpr uint8_t kNoPlace = 0xFF;
constexpr std::array<uint8_t, 256> places_in(uint32_t lo1, uint32_t hi1, uint32_t lo2, uint32_t hi2) {
  std::array<uint8_t, 256> t{};
  for (uint32_t b = 0; b < 256; b++)
    t[b] = in_range(b, lo1, hi1)   ? static_cast<uint8_t>(b - lo1)
           : in_range(b, lo2, hi2) ? static_cast<uint8_t>(hi1 - lo1 + 1 + b - lo2)
                                   : kNoPlace;
  return t;
}

// Writes the UTF-8 form of a scalar value; the caller has made room for 4 bytes.
inline void put_utf8(char32_t cp, char* out, std::size_t& w) {
  if (cp < 0x80) {
    out[w++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[w++] = static_cast<char>(0xC0 | (cp >> 6));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[w++] = static_cast<char>(0xE0 | (cp >> 12));
    out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[w++] = static_cast<char>(0xF0 | (cp >> 18));
    out[w++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[w++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[w++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

inline void put_replacement(char* out, std::size_t& w) {
  out[w++] = '\xEF';
  out[w++] = '\xBF';
  out[w++] = '\xBD';
}

// Copies the ASCII bytes at the start of in[0, n) to `out` and returns how many there were;
// eight at a time while a whole word is ASCII.
inline std::size_t copy_ascii(const unsigned char* in, std::size_t n, char* out) {
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    uint64_t word;
    std::memcpy(&word, in + j, 8);
    if (word & 0x8080808080808080u) break;
    std::memcpy(out + j, &word, 8);
  }
  while (j < n && in[j] < 0x80) {
    out[j] = static_cast<char>(in[j]);
    j++;
  }
  return j;
}

// Copies the run of ASCII at in[i] to out[w] as far as the room allows, advancing both.
inline void copy_ascii_run(std::span<const unsigned char> in, std::size_t& i, std::span<char> out,
                           std::size_t& w) {
  std::size_t k = copy_ascii(in.data() + i, std::min(in.size() - i, out.size() - w), out.data() + w);
  i += k;
  w += k;
}

// A trail byte that makes no character with its lead: U+FFFD, and the byte is consumed
// unless it is ASCII, which is read again on its own.
inline void trail_error(unsigned b, std::size_t& i, char* out, std::size_t& w) {
  if (b >= 0x80) i++;
  put_replacement(out, w);
}

// The end of the input for the decoders whose only state is a pending lead byte: that
// byte was the start of a character cut short, one U+FFFD.
inline std::size_t finish_lead(unsigned char& lead, std::span<char> out) {
  if (lead == 0) return 0;
  lead = 0;
  std::size_t w = 0;
  put_replacement(out.data(), w);
  return w;
}

}  // namespace detail
}  // namespace encoding
