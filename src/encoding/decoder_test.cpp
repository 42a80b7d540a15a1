// The UTF-16 decoders: runs of whole units go by a fast path, everything else byte by
// byte. Fed one byte at a time the decoder never takes the fast path, so every case is
// checked against that too (decode_every_way), with runs placed across the vector blocks.
#include "encoding/decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encoding/testing/decode_every_way.h"

namespace encoding {
namespace {

using testing::decode_cut;
using testing::decode_every_way;

std::string bytes_of(const std::u16string& units, bool big_endian) {
  std::string out;
  for (char16_t u : units) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(Utf16Decoder, DecodesUnitsPairsAndErrorsAsTheWebDoes) {
  const std::u16string a40(40, u'a');
  struct Case {
    const char* what;
    std::u16string units;
    std::u32string want;
    std::string tail = "";  // raw bytes after the units
  };
  const Case cases[] = {
      {"a run of ASCII longer than a block", a40, std::u32string(40, U'a')},
      {"the edges of each UTF-8 length", u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF",
       U"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF"},
      // A unit whose low byte is ASCII is not ASCII when its high byte is set, whatever
      // the sign that byte would have.
      {"high bytes of every kind in a run", a40 + u"\u0141\u8041\uFF41" + a40,
       std::u32string(40, U'a') + U"\u0141\u8041\uFF41" + std::u32string(40, U'a')},
      {"a surrogate pair inside a run", a40 + u"\U0001F600" + a40,
       std::u32string(40, U'a') + U"\U0001F600" + std::u32string(40, U'a')},
      {"a lone lead surrogate before ASCII", a40 + u"\xD83D" u"b" + a40,
       std::u32string(40, U'a') + U"\uFFFDb" + std::u32string(40, U'a')},
      {"two lead surrogates, then a trail", u"x\xD83D\xD83D\xDE00", U"x\uFFFD\U0001F600"},
      {"a lone trail surrogate", a40 + u"\xDE00" + a40,
       std::u32string(40, U'a') + U"\uFFFD" + std::u32string(40, U'a')},
      {"a lead surrogate at the end", u"ab\xD83D", U"ab\uFFFD"},
      {"half a unit at the end", u"ab", U"ab\uFFFD", "c"},
      {"a leading byte-order mark goes, a later one stays", u"\uFEFF" + a40 + u"\uFEFF",
       std::u32string(40, U'a') + U"\uFEFF"},
      {"dense ideographs", u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C\u4E09\u56DB"
                           u"\u4E94\u516D\u4E03",
       U"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03"},
  };
  for (bool big_endian : {false, true}) {
    const char* label = big_endian ? "utf-16be" : "utf-16le";
    for (const Case& c : cases) {
      for (std::size_t shift : {0, 1, 7, 15}) {  // the run's place in a block of 16 units
        const std::u16string lead(shift, u'z');
        std::u32string want = std::u32string(shift, U'z') + c.want;
        if (shift > 0 && c.units[0] == u'\uFEFF') want = std::u32string(shift, U'z') + U"\uFEFF" + c.want;
        EXPECT_EQ(decode_every_way(label, bytes_of(lead + c.units, big_endian) + c.tail), want)
            << label << ": " << c.what << ", after " << shift;
      }
    }
  }
}

// Random texts of ASCII runs, other units, pairs and lone surrogates: decoding whole, in
// pieces of every size up to a few blocks and into every room gives what the byte-by-byte
// feed gives.
TEST(Utf16Decoder, FastPathAgreesWithTheByteWiseStepsOnRandomText) {
  std::mt19937 rng(29);
  const char16_t others[] = {u'\u00E9', u'\u0800',          u'\u4E00', u'\uFEFF',
                             char16_t{0xD83D}, char16_t{0xDE00}, u'\u8041', u'\n'};
  for (int round = 0; round < 300; round++) {
    std::u16string units;
    while (units.size() < 200) {
      if (rng() % 3 == 0) {
        units += others[rng() % std::size(others)];
      } else {
        units.append(rng() % 40, static_cast<char16_t>(u'a' + rng() % 26));
      }
    }
    for (bool big_endian : {false, true}) {
      auto enc = big_endian ? TextEncoding::utf16be() : TextEncoding::utf16le();
      std::string in = bytes_of(units, big_endian);
      if (rng() % 2) in.pop_back();
      std::vector<std::size_t> every(in.size() - 1);
      for (std::size_t k = 0; k < every.size(); k++) every[k] = k + 1;
      const std::string want = decode_cut(enc, in, every);
      std::vector<std::size_t> cuts;
      const std::size_t step = 1 + rng() % 70;
      for (std::size_t k = step; k < in.size(); k += step) cuts.push_back(k);
      const std::size_t room = kMinDecodeOutput + rng() % 48;
      ASSERT_EQ(decode_cut(enc, in, cuts, room), want) << round << " step " << step << " room " << room;
      ASSERT_EQ(decode_cut(enc, in), want) << round;
    }
  }
}

}  // namespace
}  // namespace encoding
