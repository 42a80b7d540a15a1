// UTF-8 decoding of arbitrary bytes.
#include "base/utf8.h"

namespace base {

namespace {

// The valid range of the second byte after each lead byte; the others are 80..BF.
bool second_ok(unsigned char lead, unsigned char b) {
  // The narrowed ranges reject overlong forms after E0 and F0, surrogates after ED, and values
  // above U+10FFFF after F4.
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
  }
}

}  // namespace

Utf8Decoded decode_utf8(std::string_view s) {
  if (s.empty()) return {-1, 0};
  auto lead = static_cast<unsigned char>(s[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t n = utf8_sequence_len(lead);
  if (n == 0) return {-1, 1};
  // The mask keeps the lead's payload bits: 1F, 0F or 07 for lengths 2, 3 and 4. For E2 82 AC, cp
  // goes from 2 to 0x82 to 0x20AC.
  int32_t cp = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; i++) {
    if (i >= s.size()) return {-1, i};
    auto b = static_cast<unsigned char>(s[i]);
    bool ok = i == 1 ? second_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
    // The offending byte is not consumed, since it may start the next character: E2 82 78 yields
    // length 2 and leaves 78 to be decoded next.
    if (!ok) return {-1, i};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, n};
}

Utf8Decoded decode_last_utf8(std::string_view s) {
  if (s.empty()) return {-1, 0};
  auto last = static_cast<unsigned char>(s.back());
  if (last < 0x80) return {last, 1};
  // Find the nearest possible lead byte within the last four bytes.
  std::size_t limit = s.size() < 4 ? s.size() : 4;
  for (std::size_t back = 1; back <= limit; back++) {
    auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) != 0x80) {
      Utf8Decoded d = decode_utf8(s.substr(s.size() - back));
      // The sequence must reach exactly to the end. In C3 A9 80 the lead is found at back 3 but
      // decodes to length 2, so the last byte alone is reported as invalid.
      if (d.valid() && d.len == back) return d;
      break;
    }
  }
  return {-1, 1};
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i++;
      continue;
    }
    Utf8Decoded d = decode_utf8(s.substr(i));
    if (!d.valid()) return false;
    // The input here is not empty, so len is at least 1 and the loop advances.
    i += d.len;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  // Only a first estimate: a single invalid byte grows to the three bytes of U+FFFD.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    Utf8Decoded d = decode_utf8(s.substr(i));
    if (d.valid())
      out.append(s.substr(i, d.len));
    else
      append_utf8(out, kReplacementChar);
    i += d.len;
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // For U+1F600 the four bytes come out as F0, 9F, 98 and 80.
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace base
