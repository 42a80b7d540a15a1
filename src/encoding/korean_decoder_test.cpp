// The EUC-KR decoder on its error paths: which bytes are read again after an error, and
// input cut short.
#include "encoding/korean_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/testing/decode_every_way.h"

namespace encoding {
namespace {

TEST(EucKrDecoder, FollowsTheStandardsSteps) {
  const testing::DecodeCase cases[] = {
      {"KS X 1001 hangul", "\xB0\xA1", U"\uAC00"},
      {"first pointer, of the unified hangul code", "\x81\x41", U"\uAC02"},
      {"euro sign", "\xA2\xE6", U"\u20AC"},
      {"ASCII trail below the range read again", "\x81\x40", U"\uFFFD@"},
      {"unmapped pointer with a trail above 0x80 consumed", "\xC9\xA1" "a", U"\uFFFDa"},
      {"0xFF trail consumed", "\x81\xFF", U"\uFFFD"},
      {"0x80 and 0xFF are no leads", "\x80\xFF", U"\uFFFD\uFFFD"},
      {"last pointer of the index", "\xFD\xFE", U"\u8A70"},
      {"past the index", "\xFE\xFE", U"\uFFFD"},
      {"lead at the end", "a\xB0", U"a\uFFFD"},
  };
  testing::expect_decodes("euc-kr", cases);
}

}  // namespace
}  // namespace encoding
