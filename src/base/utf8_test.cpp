/*
 * Checks decoding in both directions, validation, lossy conversion and encoding. Tables of short
 * byte strings pin down the code point and the consumed length, above all for invalid input. The
 * last test then sends every Unicode scalar value through the encoder and back through both
 * decoders.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace base {
namespace {

struct DecodeCase {
  std::string bytes;
  int32_t cp;
  std::size_t len;
};

TEST(Utf8, DecodesForwardIncludingMaximalInvalidPrefixes) {
  const DecodeCase cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9x", 0xE9, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", -1, 1},                // lone continuation
      {"\xC0\x80", -1, 1},            // overlong lead
      {"\xE2\x82", -1, 2},            // truncated, maximal prefix of 2
      {"\xE2\x82x", -1, 2},           // interrupted
      {"\xF0\x9F\x98", -1, 3},        // truncated 4-byte
      {"\xED\xA0\x80", -1, 1},        // surrogate: second byte out of range
      {"\xF4\x90\x80\x80", -1, 1},    // above U+10FFFF
      {"\xFF", -1, 1},
  };
  for (const auto& c : cases) {
    Utf8Decoded d = decode_utf8(c.bytes);
    EXPECT_EQ(d.cp, c.cp) << c.bytes;
    EXPECT_EQ(d.len, c.len) << c.bytes;
  }
  EXPECT_EQ(decode_utf8("").len, 0u);
}

TEST(Utf8, DecodesBackward) {
  // Backward decoding reports an invalid end as one byte: E2 82 gives length 1 here but 2 when
  // decoded forward.
  const DecodeCase cases[] = {
      {"xa", 'a', 1},
      {"x\xC3\xA9", 0xE9, 2},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"x\x82\xAC", -1, 1},      // continuation bytes with no lead
      {"\xE2\x82", -1, 1},       // truncated at the end
      {"\xC3\xA9\x80", -1, 1},   // one continuation too many
  };
  for (const auto& c : cases) {
    Utf8Decoded d = decode_last_utf8(c.bytes);
    EXPECT_EQ(d.cp, c.cp) << c.bytes;
    EXPECT_EQ(d.len, c.len) << c.bytes;
  }
}

TEST(Utf8, ValidationAndLossyConversion) {
  EXPECT_TRUE(is_valid_utf8("h\xC3\xA9llo \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("a\xE2\x82"));
  // The literals are split because a "b" right after \x82 would be read as another hex digit. The
  // two bytes E2 82 form one invalid prefix and give one replacement, not two.
  EXPECT_EQ(utf8_lossy("a\xE2\x82" "b\xFF"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
}

TEST(Utf8, EncodesEveryScalarValueAndDecodesItBack) {
  std::string s;
  for (char32_t cp = 0; cp <= 0x10FFFF; cp++) {
    // Surrogates are not scalar values, and decode_utf8 rejects their three-byte forms.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    s.clear();
    append_utf8(s, cp);
    Utf8Decoded f = decode_utf8(s);
    Utf8Decoded b = decode_last_utf8(s);
    ASSERT_EQ(f.cp, static_cast<int32_t>(cp));
    ASSERT_EQ(f.len, s.size());
    ASSERT_EQ(b.cp, static_cast<int32_t>(cp));
    // Holds the length table and the encoder to the same answer for each lead byte.
    ASSERT_EQ(utf8_sequence_len(static_cast<unsigned char>(s[0])), s.size());
  }
}

}  // namespace
}  // namespace base
