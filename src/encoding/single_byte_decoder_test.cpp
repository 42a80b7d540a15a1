// The single-byte decoder: ASCII for itself in every table, the bytes where the web's
// tables differ from older ones, unmapped bytes, and x-user-defined.
#include "encoding/single_byte_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/testing/decode_every_way.h"

namespace encoding {
namespace {

using testing::decode_every_way;

// Labels are looked up and the decoded bytes compared as code points. The first test covers chosen
// bytes per table through decode_every_way, which also varies cuts and output room; the second
// decodes the whole ASCII range through decode_cut.
TEST(SingleByteDecoder, MapsBytesAsTheWebsTablesDo) {
  struct Case {
    const char* label;
    std::string input;
    std::u32string want;
  };
  // The literal "a\xAA" "b" is split because a hex escape takes as many hex digits as follow, so
  // an unsplit b would join the escape.
  const Case cases[] = {
      {"macintosh", "\xF0", U"\uF8FF"},
      {"koi8-u", "\x93\xAE", U"\u2320\u045E"},
      {"latin1", "\x80\x81\x8D\xE9", U"\u20AC\u0081\u008D\u00E9"},
      {"windows-1253", "a\xAA" "b", U"a\uFFFDb"},
      {"windows-1255", "\xCA", U"\u05BA"},
      {"iso-8859-6", "\xA1\xAC", U"\uFFFD\u060C"},
      {"iso-8859-8-i", "\xDF\xFD\xFF", U"\u2017\u200E\uFFFD"},
      {"x-mac-ukrainian", "\xFF\xA2", U"\u20AC\u0490"},
      {"x-user-defined", "a\x80\xFF", U"a\uF780\uF7FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_every_way(c.label, c.input), c.want) << c.label;
}

TEST(SingleByteDecoder, AsciiStandsForItselfEverywhere) {
  std::string ascii;
  // The range starts at NUL, so the string is filled by push_back; a C string literal would end
  // there.
  for (int b = 0; b < 0x80; b++) ascii.push_back(static_cast<char>(b));
  const std::u32string want(ascii.begin(), ascii.end());
  for (const char* label : {"ibm866", "iso-8859-2", "iso-8859-16", "koi8-r", "macintosh", "windows-874",
                            "windows-1258", "x-mac-cyrillic", "x-user-defined"}) {
    auto enc = TextEncoding::lookup(label);
    ASSERT_TRUE(enc) << label;
    EXPECT_EQ(testing::code_points(testing::decode_cut(*enc, ascii)), want) << label;
  }
}

}  // namespace
}  // namespace encoding
