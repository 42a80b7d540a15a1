// Every index of the Encoding Standard through each decoder that reads it: the byte
// sequence of every pointer decodes to the index's code point, or to an error where the
// index has none, and the pairs so decoded match the digest the generator took of the
// index files themselves.
#include "encoding/encoding_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/testing/decode_every_way.h"
#include "encoding/testing/encoding_index_digests.h"

namespace encoding {
namespace {

// How a decoder reaches an index: pointers 0..end-1 are written by `bytes`.
struct Route {
  std::string_view label;
  uint32_t end;
  std::string (*bytes)(uint32_t pointer);
  // An unmapped pair gives U+FFFD and its trail byte again when that is ASCII.
  bool ascii_trail_read_again;
};

std::string chars(std::initializer_list<uint32_t> bytes) {
  std::string s;
  for (uint32_t b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string single_byte(uint32_t p) { return chars({p + 0x80}); }

std::string gb18030_pair(uint32_t p) {
  uint32_t t = p % 190;
  return chars({p / 190 + 0x81, t + (t < 0x3F ? 0x40 : 0x41)});
}

std::string gb18030_four(uint32_t p) {
  return chars({p / 12600 + 0x81, p / 1260 % 10 + 0x30, p / 10 % 126 + 0x81, p % 10 + 0x30});
}

std::string big5_pair(uint32_t p) {
  uint32_t t = p % 157;
  return chars({p / 157 + 0x81, t + (t < 0x3F ? 0x40 : 0x62)});
}

std::string euc_jp_pair(uint32_t p) { return chars({p / 94 + 0xA1, p % 94 + 0xA1}); }

std::string euc_jp_jis0212(uint32_t p) { return "\x8F" + euc_jp_pair(p); }

std::string iso_2022_jp_pair(uint32_t p) { return "\x1B$B" + chars({p / 94 + 0x21, p % 94 + 0x21}); }

std::string shift_jis_pair(uint32_t p) {
  uint32_t l = p / 188, t = p % 188;
  return chars({l + (l < 0x1F ? 0x81 : 0xC1), t + (t < 0x3F ? 0x40 : 0x41)});
}

std::string euc_kr_pair(uint32_t p) { return chars({p / 190 + 0x81, p % 190 + 0x41}); }

// The first route of an index is checked against its digest, the others against it.
std::vector<Route> routes_of(std::string_view index) {
  if (index == "jis0208")
    return {{"shift_jis", 11280, shift_jis_pair, true},
            {"euc-jp", 8836, euc_jp_pair, true},
            {"iso-2022-jp", 8836, iso_2022_jp_pair, false}};
  if (index == "jis0212") return {{"euc-jp", 8836, euc_jp_jis0212, true}};
  if (index == "euc-kr") return {{"euc-kr", 23940, euc_kr_pair, true}};
  if (index == "gb18030")
    return {{"gb18030", 23940, gb18030_pair, true}, {"gbk", 23940, gb18030_pair, true}};
  if (index == "gb18030-ranges")
    return {{"gb18030", 126 * 12600, gb18030_four, false}, {"gbk", 126 * 12600, gb18030_four, false}};
  if (index == "big5") return {{"big5", 19782, big5_pair, true}};
  // A single-byte encoding's digest carries its name.
  return {{index, 128, single_byte, false}};
}

// What a pointer decodes to where the standard overrides the index; empty elsewhere.
std::u32string override_of(std::string_view label, uint32_t p) {
  if (label == "big5") {
    switch (p) {
      case 1133: return U"\u00CA\u0304";
      case 1135: return U"\u00CA\u030C";
      case 1164: return U"\u00EA\u0304";
      case 1166: return U"\u00EA\u030C";
      default: return {};
    }
  }
  if (label == "shift_jis" && p >= 8836 && p <= 10715) return std::u32string(1, 0xE000 + (p - 8836));
  return {};
}

uint64_t fnv1a(uint64_t h, uint32_t v) {
  for (int k = 0; k < 4; k++) {
    h ^= (v >> (8 * k)) & 0xFF;
    h *= 0x100000001B3u;
  }
  return h;
}

TEST(EncodingTables, EveryIndexRoundTripsThroughItsDecoders) {
  for (const testing::IndexDigest& digest : testing::kIndexDigests) {
    const std::vector<Route> routes = routes_of(digest.index);
    uint64_t h = 0xCBF29CE484222325u;
    uint32_t entries = 0;
    int failures = 0;
    for (uint32_t p = 0; p < routes[0].end && failures < 10; p++) {
      char32_t mapped = 0;  // the first route's code point, 0 for none
      for (std::size_t r = 0; r < routes.size(); r++) {
        const Route& route = routes[r];
        if (p >= route.end) continue;
        const std::string bytes = route.bytes(p);
        const std::u32string got =
            testing::code_points(testing::decode_cut(*TextEncoding::lookup(route.label), bytes));
        const std::u32string over = override_of(route.label, p);
        std::u32string want = over;
        if (over.empty()) {
          const bool has_cp = got.size() == 1 && got[0] != U'\uFFFD';
          if (r == 0) mapped = has_cp ? got[0] : 0;
          if (mapped != 0) {
            want = std::u32string(1, mapped);
          } else {
            auto last = static_cast<unsigned char>(bytes.back());
            want = route.ascii_trail_read_again && last < 0x80 ? std::u32string{U'\uFFFD', last}
                                                                : std::u32string(1, U'\uFFFD');
          }
        }
        if (got != want) {
          ADD_FAILURE() << digest.index << " through " << route.label << ": pointer " << p;
          failures++;
        }
      }
      if (mapped != 0) {
        h = fnv1a(fnv1a(h, p), mapped);
        entries++;
      }
    }
    EXPECT_EQ(entries, digest.entries) << digest.index;
    EXPECT_EQ(h, digest.fnv1a) << digest.index;
  }
}

TEST(EncodingTables, EverySingleByteTableHasItsDigest) {
  // All single-byte encodings but x-user-defined, which follows a formula, by their names.
  std::size_t named = 0;
  for (const testing::IndexDigest& digest : testing::kIndexDigests) {
    auto enc = TextEncoding::lookup(digest.index);
    if (enc && enc->is_single_byte() && enc->name() == digest.index) named++;
  }
  EXPECT_EQ(named + 1, encoding_tables::kSingleByteCount);
}

}  // namespace
}  // namespace encoding
