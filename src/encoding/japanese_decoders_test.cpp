// The EUC-JP, ISO-2022-JP and Shift_JIS decoders on their error paths: which bytes are read
// again after an error, the escape sequences and their errors, and input cut short.
#include "encoding/japanese_decoders.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/testing/decode_every_way.h"

namespace encoding {
namespace {

using testing::DecodeCase;
using testing::expect_decodes;

// In "\x8F\xA2\x41\xA4\xA2", 0x8F makes 0xA2 the new lead and sets the JIS X 0212 flag. 0x41 then
// fails as a trail, which clears the flag and leaves the byte to be read again as "A". The last
// two bytes therefore go to JIS X 0208, at pointer 3 * 94 + 1 = 283. If the flag survived the
// error, they would be looked up in the wrong index.
TEST(EucJpDecoder, FollowsTheStandardsSteps) {
  // Some inputs are split into two literals because a hex escape takes every hex digit after it:
  // "\xE0a" would be one escape, not a byte and a letter.
  const DecodeCase cases[] = {
      {"wave dash is the full-width tilde", "\xA1\xC1", U"\uFF5E"},
      {"NEC row 13", "\xAD\xA1", U"\u2460"},
      {"hiragana", "\xA4\xA2", U"\u3042"},
      {"first katakana", "\x8E\xA1", U"\uFF61"},
      {"last katakana", "\x8E\xDF", U"\uFF9F"},
      {"0x8E with a byte past the katakana", "\x8E\xE0" "a", U"\uFFFDa"},
      {"0x8E with ASCII read again", "\x8E\x41", U"\uFFFDA"},
      {"JIS X 0212", "\x8F\xA2\xAF", U"\u02D8"},
      {"JIS X 0212 unmapped", "\x8F\xA1\xA1", U"\uFFFD"},
      {"0x8F with ASCII read again", "\x8F\x41", U"\uFFFDA"},
      {"JIS X 0212 lead with ASCII, then JIS X 0208", "\x8F\xA2\x41\xA4\xA2", U"\uFFFDA\u3042"},
      {"unmapped pointer", "\xA9\xA1", U"\uFFFD"},
      {"ASCII trail read again", "\xA4\n", U"\uFFFD\n"},
      {"0x80, 0xA0 and 0xFF are no leads", "\x80\xA0\xFF", U"\uFFFD\uFFFD\uFFFD"},
      {"lead at the end", "a\xA4", U"a\uFFFD"},
      {"0x8F at the end", "\x8F", U"\uFFFD"},
      {"0x8F and a lead at the end", "\x8F\xA2", U"\uFFFD"},
  };
  expect_decodes("euc-jp", cases);
}

// A failed escape gives one U+FFFD, then its second byte is read in the state before the escape.
// In "\x1B$B\x1B$X" that "$" becomes a lead and pairs with "X" at pointer 3 * 94 + 55 = 337. At
// the end of input, "(" stands for itself in ASCII, is U+FF61 + 7 = U+FF68 in katakana, and
// between pairs is a lead without a trail, hence a second U+FFFD.
TEST(Iso2022JpDecoder, FollowsTheStateMachine) {
  // An escape sequence right after another is an error, but any byte decoded between them, even to
  // an error, clears the flag that reports it.
  const DecodeCase cases[] = {
      {"ESC and SO are errors", "a\x1B" "b\x0E" "c\n", U"a\uFFFDb\uFFFDc\n"},
      {"SI and bytes above 0x7F are errors", "\x0F\x80", U"\uFFFD\uFFFD"},
      {"JIS X 0208 and back", "\x1B$B$\"\x1B(Bx", U"\u3042x"},
      {"the older JIS X 0208 escape", "\x1B$@$\"", U"\u3042"},
      {"Roman yen and overline", "\x1B(J\\~a", U"\u00A5\u203Ea"},
      {"Roman refuses SO", "\x1B(J\x0E", U"\uFFFD"},
      {"katakana", "\x1B(I\x21\x5F", U"\uFF61\uFF9F"},
      {"katakana refuses other bytes", "\x1B(I\x60\n", U"\uFFFD\uFFFD"},
      {"an escape sequence alone gives nothing", "\x1B(B", U""},
      {"two escape sequences in a row", "\x1B(J\x1B(B" "a", U"\uFFFDa"},
      {"text between escape sequences", "\x1B(Ba\x1B(B", U"a"},
      {"unmapped pair", "\x1B$B\x22\x2F", U"\uFFFD"},
      {"lead refuses a line feed", "\x1B$B\n", U"\uFFFD"},
      {"trail consumes what it refuses", "\x1B$B$\n\x1B(B", U"\uFFFD"},
      {"ESC cuts a pair", "\x1B$B$\x1B(Ba", U"\uFFFDa"},
      {"pair cut by the end", "\x1B$B$", U"\uFFFD"},
      {"ESC at the end", "a\x1B", U"a\uFFFD"},
      {"ESC then a byte read again", "\x1B" "A", U"\uFFFDA"},
      {"ESC then a byte read again as a lead", "\x1B$B\x1B$X", U"\uFFFD\u3078"},
      {"unknown escape restores both bytes", "\x1B(X", U"\uFFFD(X"},
      {"unknown escape after $", "\x1B$(B", U"\uFFFD$(B"},
      {"ESC ( at the end", "\x1B(", U"\uFFFD("},
      {"ESC $ at the end", "\x1B$", U"\uFFFD$"},
      {"ESC ( at the end in katakana", "\x1B(I\x1B(", U"\uFFFD\uFF68"},
      {"ESC ( at the end between pairs", "\x1B$B\x1B(", U"\uFFFD\uFFFD"},
      {"ESC then a lead at the end between pairs", "\x1B$B\x1B" "A", U"\uFFFD\uFFFD"},
  };
  expect_decodes("iso-2022-jp", cases);
}

// The user-defined range covers pointers 8836 to 10715. 0xF0 0x40 gives 47 * 188 + 0 = 8836, so
// U+E000, and 0xF9 0xFC gives 56 * 188 + 187 = 10715, so U+E757. The next pointer, 10716 from 0xFA
// 0x40, goes to the index again.
TEST(ShiftJisDecoder, FollowsTheStandardsSteps) {
  const DecodeCase cases[] = {
      {"hiragana and kanji", "\x82\xA0\x88\x9F", U"\u3042\u4E9C"},
      {"unmapped pair with a trail 0x80 is one error", "\x85\x80", U"\uFFFD"},
      {"0x80 stands for itself", "\x80", U"\u0080"},
      {"first and last katakana", "\xA1\xDF", U"\uFF61\uFF9F"},
      {"0xA0 and 0xFD to 0xFF are no leads", "\xA0\xFD\xFE\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"ASCII trail read again", "\x82\x20" "b", U"\uFFFD b"},
      {"0x7F trail read again", "\x82\x7F", U"\uFFFD\x7F"},
      {"trail past 0xFC consumed", "\x82\xFD" "a", U"\uFFFDa"},
      {"first user-defined pointer", "\xF0\x40", U"\uE000"},
      {"last user-defined pointer", "\xF9\xFC", U"\uE757"},
      {"IBM extension after them", "\xFA\x40", U"\u2170"},
      {"last pointer of the index", "\xFC\x4B", U"\u9ED1"},
      {"past the index", "\xFC\x4C", U"\uFFFDL"},
      {"lead at the end", "a\x82", U"a\uFFFD"},
  };
  expect_decodes("shift_jis", cases);
}

}  // namespace
}  // namespace encoding
