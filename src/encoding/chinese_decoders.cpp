// The gb18030 and Big5 decoders, step for step as the Encoding Standard writes them. A byte
// the standard restores to the input after an error is either the current one, which is
// then simply not consumed, or one whose next step is known: gb18030's restored second
// byte is a digit, which decodes to itself, and its restored third byte becomes a first.
// gb18030 keeps its state in locals while a call runs, since stores through the output may
// alias the members.
#include "encoding/chinese_decoders.h"

#include <algorithm>
#include <iterator>

#include "encoding/encoding_tables.h"
#include "encoding/lead_trail_decoding.h"

namespace encoding::detail {

namespace tables = encoding_tables;

namespace {

char32_t big5_code_point(uint32_t pointer) {
  uint32_t k = pointer - tables::kBig5First;
  if (k >= std::size(tables::kBig5)) return 0;
  char32_t cp = tables::kBig5[k];
  if (cp != 0 && (tables::kBig5Plane2[k >> 3] >> (k & 7) & 1)) cp |= 0x20000;
  return cp;
}

// A trail byte's offset from its lead's first pointer: the byte less 0x40 below 0x7F, else
// less 0x41 (gb18030) or 0x62 (Big5).
constexpr auto kGb18030Trail = places_in(0x40, 0x7E, 0x80, 0xFE);
constexpr auto kBig5Trail = places_in(0x40, 0x7E, 0xA1, 0xFE);

// The four pointers that stand for a letter with a combining mark.
struct Big5Pair {
  uint32_t pointer;
  char32_t base;
  char32_t mark;
};
constexpr Big5Pair kBig5Pairs[] = {
    {1133, 0x00CA, 0x0304}, {1135, 0x00CA, 0x030C}, {1164, 0x00EA, 0x0304}, {1166, 0x00EA, 0x030C}};

const Big5Pair* big5_pair(uint32_t pointer) {
  for (const Big5Pair& p : kBig5Pairs)
    if (p.pointer == pointer) return &p;
  return nullptr;
}

}  // namespace

char32_t gb18030_ranges_code_point(uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // The last range that starts at or before the pointer; the first starts at 0.
  const auto* after = std::upper_bound(
      std::begin(tables::kGb18030Ranges), std::end(tables::kGb18030Ranges), pointer,
      [](uint32_t p, const tables::RangeStart& r) { return p < r.pointer; });
  const tables::RangeStart& range = after[-1];
  return range.cp + (pointer - range.pointer);
}

DecodeResult Gb18030Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  std::size_t i = 0, w = 0;
  char* o = out.data();
  unsigned first = first_, second = second_, third = third_;
  while (i < in.size() && out.size() - w >= kMaxStepOutput) {
    unsigned b = in[i];
    if (first == 0) {
      if (b < 0x80) {
        copy_ascii_run(in, i, out, w);
        continue;
      }
      i++;
      if (b == 0x80) {
        put_utf8(0x20AC, o, w);
        continue;
      }
      if (b == 0xFF) {
        put_replacement(o, w);
        continue;
      }
      first = b;
      if (i == in.size()) break;  // the next byte comes with the next input
      b = in[i];
    }
    if (second == 0) {
      if (in_range(b, 0x30, 0x39)) {
        second = b;
        i++;
        continue;
      }
      unsigned lead = first;
      first = 0;
      if (uint32_t column = kGb18030Trail[b]; column != kNoPlace) {
        char32_t cp = tables::index_code_point(tables::kGb18030, tables::kGb18030First,
                                               (lead - 0x81) * 190 + column);
        if (cp != 0) {
          i++;
          put_utf8(cp, o, w);
          continue;
        }
      }
      trail_error(b, i, o, w);
      continue;
    }
    if (third == 0) {
      if (in_range(b, 0x81, 0xFE)) {
        third = b;
        i++;
        continue;
      }
      // Restore second and this byte: the digit is itself, this byte is read again.
      put_replacement(o, w);
      o[w++] = static_cast<char>(second);
      first = second = 0;
      continue;
    }
    if (!in_range(b, 0x30, 0x39)) {
      // Restore second, third and this byte: the digit is itself, the third starts anew.
      put_replacement(o, w);
      o[w++] = static_cast<char>(second);
      first = third;
      second = third = 0;
      continue;
    }
    i++;
    uint32_t pointer = (first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) +
                       (third - 0x81) * 10 + (b - 0x30);
    first = second = third = 0;
    char32_t cp = gb18030_ranges_code_point(pointer);
    if (cp == 0)
      put_replacement(o, w);
    else
      put_utf8(cp, o, w);
  }
  first_ = static_cast<unsigned char>(first);
  second_ = static_cast<unsigned char>(second);
  third_ = static_cast<unsigned char>(third);
  return {i, w};
}

std::size_t Gb18030Decoder::finish(std::span<char> out) {
  if (first_ == 0 && second_ == 0 && third_ == 0) return 0;
  first_ = second_ = third_ = 0;
  std::size_t w = 0;
  put_replacement(out.data(), w);
  return w;
}

DecodeResult Big5Decoder::decode(std::span<const unsigned char> in, std::span<char> out) {
  struct Rules {
    static bool is_lead(unsigned b) { return in_range(b, 0x81, 0xFE); }
    static void single(unsigned, char* o, std::size_t& w) { put_replacement(o, w); }
    static Pair pair(unsigned lead, unsigned b, char* o, std::size_t& w) {
      uint32_t column = kBig5Trail[b];
      if (column == kNoPlace) return Pair::None;
      uint32_t pointer = (lead - 0x81) * 157 + column;
      if (in_range(pointer, 1133, 1166)) {
        if (const Big5Pair* pair = big5_pair(pointer)) {
          put_utf8(pair->base, o, w);
          put_utf8(pair->mark, o, w);
          return Pair::Decoded;
        }
      }
      return decoded(big5_code_point(pointer), o, w);
    }
  } rules;
  return decode_lead_trail(rules, lead_, in, out);
}

}  // namespace encoding::detail
