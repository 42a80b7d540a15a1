// Tests of the encoding label lookup.
#include "encoding/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace encoding {
namespace {

// The second case surrounds its label with all five ASCII white space characters and uses upper
// case, so it passes only if trimming and case folding both work.
TEST(EncodingLabel, NamesTheWebEncodings) {
  struct Case {
    std::string label;
    std::string_view name;
  };
  const Case cases[] = {
      {"utf-8", "UTF-8"},
      {" \tUTF8\n\f\r", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"x-unicode20utf8", "UTF-8"},
      {"utf-16", "UTF-16LE"},
      {"UTF-16LE", "UTF-16LE"},
      {"unicodefffe", "UTF-16BE"},
      {"latin1", "windows-1252"},
      {"US-ASCII", "windows-1252"},
      {"iso_8859-1:1987", "windows-1252"},
      {"iso-8859-8-i", "ISO-8859-8-I"},
      {"visual", "ISO-8859-8"},
      {"koi8-ru", "KOI8-U"},
      {"tis-620", "windows-874"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"GB2312", "GBK"},
      {"gb18030", "gb18030"},
      {"big5-hkscs", "Big5"},
      {"cseucpkdfmtjapanese", "EUC-JP"},
      {"csiso2022jp", "ISO-2022-JP"},
      {"windows-31j", "Shift_JIS"},
      {"sjis", "Shift_JIS"},
      {"ks_c_5601-1987", "EUC-KR"},
      {"x-user-defined", "x-user-defined"},
      {"866", "IBM866"},
  };
  for (const Case& c : cases) {
    auto enc = TextEncoding::lookup(c.label);
    // Stops the test here on a refused label, since the next line reads through the optional and
    // must not do so when it is empty.
    ASSERT_TRUE(enc.has_value()) << c.label;
    EXPECT_EQ(enc->name(), c.name) << c.label;
  }
}

TEST(EncodingLabel, RefusesUnknownReplacementAndMalformedLabels) {
  // Held as std::string so that the last entry keeps its NUL: built with length 6, it differs from
  // the accepted "utf-8", which a plain C string would shrink to. A vertical tab is not ASCII
  // white space, so it stays and spoils the label.
  const std::string refused[] = {
      "",           " \t ",        "utf 8",           "utf-8x",          "utf-7",
      "replacement", "ISO-2022-KR", "hz-gb-2312",     "iso-2022-cn-ext", "csiso2022kr",
      "\vutf-8",    "utf-8\v",     "cseucpkdfmtjapanesex", "utf-8\xC3\xA9", std::string("utf-8\0", 6),
  };
  for (const std::string& label : refused)
    EXPECT_FALSE(TextEncoding::lookup(label).has_value()) << label;
}

// "cseucpkdfmtjapanese" has exactly 19 characters.
TEST(EncodingLabel, LengthLimitIsNineteenCharacters) {
  // The longest label of the table is accepted, anything longer is not even compared.
  EXPECT_TRUE(TextEncoding::lookup("CSEUCPKDFMTJAPANESE").has_value());
  EXPECT_FALSE(TextEncoding::lookup("aaaaaaaaaaaaaaaaaaaa").has_value());
}

TEST(EncodingLabel, RefusalKeepsTheLabelAsGiven) {
  // White space, upper case and a byte that is not ASCII would each show a label that was trimmed,
  // folded or converted before being stored in the error.
  const std::string labels[] = {" \tUTF 8\n", "Replacement", "", "x\xFFy"};
  for (const std::string& label : labels) {
    auto enc = TextEncoding::from_label(label);
    // Reading error() from a result that holds a value is undefined, so the test must stop here if
    // a label is accepted.
    ASSERT_FALSE(enc.has_value()) << label;
    EXPECT_EQ(enc.error().label(), label);
  }
  EXPECT_EQ(TextEncoding::from_label(" Shift_JIS ")->name(), "Shift_JIS");
}

}  // namespace
}  // namespace encoding
