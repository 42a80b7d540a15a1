// The gb18030 (and GBK) and Big5 decoders on their error paths: which bytes are read again
// after an error, the four-byte ranges, Big5's pairs, and input cut short.
#include "encoding/chinese_decoders.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/testing/decode_every_way.h"

namespace encoding {
namespace {

using testing::decode_every_way;

// One row: `label` picks the encoding by name, so gb18030 and GBK rows can share a table, and
// `what` appears only in a failure message.
struct Case {
  const char* what;
  const char* label;
  // Built from a C string literal, so an input ends at its first zero byte and no row can hold
  // one.
  std::string input;
  std::u32string want;
};

TEST(Gb18030Decoder, FollowsTheStandardsSteps) {
  // Four-byte rows sit on the edges of the pointer ranges. 84 31 A4 39 gives 3*12600 + 1*1260 +
  // 35*10 + 9 = 39419, the last before the gap; 90 30 81 30 gives 15*12600 = 189000, the first
  // after it. Literals such as "a\xFF" "b" are split because a hex escape would otherwise take in
  // the following b.
  const Case cases[] = {
      {"0x80 is the euro sign", "gb18030", "\x80", U"\u20AC"},
      {"0xFF is no lead", "gb18030", "a\xFF" "b", U"a\uFFFDb"},
      {"first pointer", "gb18030", "\x81\x40", U"\u4E02"},
      {"trail 0x80", "gb18030", "\x81\x80", U"\u4E90"},
      {"compatibility space", "gb18030", "\xA3\xA0", U"\u3000"},
      {"ASCII trail is read again", "gb18030", "\x81\x20" "a", U"\uFFFD a"},
      {"0x7F trail is read again", "gb18030", "\x81\x7F", U"\uFFFD\x7F"},
      {"0xFF trail is consumed", "gb18030", "\x81\xFF" "a", U"\uFFFDa"},
      {"lead at the end", "gb18030", "a\x81", U"a\uFFFD"},
      {"two of four bytes at the end", "gb18030", "\x81\x30", U"\uFFFD"},
      {"three of four bytes at the end", "gb18030", "\x81\x30\x81", U"\uFFFD"},
      {"second byte restored", "gb18030", "\x81\x30 ", U"\uFFFD0 "},
      {"second and third restored", "gb18030", "\x81\x30\x81 ", U"\uFFFD0\uFFFD "},
      {"restored third starts a pair", "gb18030", "\x81\x30\xFE\x41", U"\uFFFD0\uFA0D"},
      {"first four-byte pointer", "gb18030", "\x81\x30\x81\x30", U"\u0080"},
      {"pointer 7457", "gb18030", "\x81\x35\xF4\x37", U"\uE7C7"},
      {"last pointer below the gap", "gb18030", "\x84\x31\xA4\x39", U"\uFFFF"},
      {"first pointer of the gap", "gb18030", "\x84\x31\xA5\x30", U"\uFFFD"},
      {"last pointer of the gap", "gb18030", "\x8F\x39\xFE\x39", U"\uFFFD"},
      {"first supplementary pointer", "gb18030", "\x90\x30\x81\x30", U"\U00010000"},
      {"last supplementary pointer", "gb18030", "\xE3\x32\x9A\x35", U"\U0010FFFF"},
      {"past the last pointer", "gb18030", "\xE3\x32\x9A\x36", U"\uFFFD"},
      {"highest four bytes", "gb18030", "\xFE\x39\xFE\x39", U"\uFFFD"},
      {"GBK decodes four bytes too", "gbk", "\x81\x30\x81\x30\x80", U"\u0080\u20AC"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each failing row by its `what`.
  for (const Case& c : cases) EXPECT_EQ(decode_every_way(c.label, c.input), c.want) << c.what;
}

TEST(Big5Decoder, FollowsTheStandardsSteps) {
  // The pair rows use lead 0x88, whose row starts at 7*157 = 1099: trail 0x62 adds 34 for pointer
  // 1133, and 0xA3 adds 63 + 2 for 1164. Trail 0x63 gives 1134, inside the range checked for pairs
  // but not one of them, so it must come from the index. 81 40 is pointer 0, which has no
  // character; its trail is ASCII and so comes back as "@".
  const Case cases[] = {
      {"macron", "big5", "\xA1\xC2", U"\u00AF"},
      {"euro sign", "big5", "\xA3\xE1", U"\u20AC"},
      {"ten", "big5", "\xA2\xCC", U"\u5341"},
      {"hyphenation point", "big5", "\xA1\x45", U"\u2027"},
      {"first pointer of the index", "big5", "\x87\x40", U"\u43F0"},
      {"plane 2", "big5", "\x87\x45", U"\U00027267"},
      {"last pointer", "big5", "\xFE\xFE", U"\u79D4"},
      {"E circumflex macron", "big5", "\x88\x62", U"\u00CA\u0304"},
      {"E circumflex caron", "big5", "\x88\x64", U"\u00CA\u030C"},
      {"e circumflex macron", "big5", "\x88\xA3", U"\u00EA\u0304"},
      {"e circumflex caron", "big5", "\x88\xA5", U"\u00EA\u030C"},
      {"between two pairs a single code point", "big5", "\x88\x63", U"\u1EBE"},
      {"0x80 is no lead", "big5", "\x80" "a", U"\uFFFDa"},
      {"0xFF is no lead", "big5", "\xFF", U"\uFFFD"},
      {"unmapped pointer, ASCII trail read again", "big5", "\x81\x40", U"\uFFFD@"},
      {"ASCII trail out of range read again", "big5", "\xA1\x30", U"\uFFFD0"},
      {"0x80 trail consumed", "big5", "\xA1\x80" "a", U"\uFFFDa"},
      {"0xA0 trail consumed", "big5", "\xA1\xA0", U"\uFFFD"},
      {"lead at the end", "big5", "a\xA1", U"a\uFFFD"},
  };
  // Compares whole code point strings, so a pair that lost its combining mark would fail.
  for (const Case& c : cases) EXPECT_EQ(decode_every_way(c.label, c.input), c.want) << c.what;
}

}  // namespace
}  // namespace encoding
