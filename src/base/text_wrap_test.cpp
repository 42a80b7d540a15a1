#include "base/text_wrap.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(TextWrap, GreedyLines) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::string_view want;
  } cases[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"aaa bbb ccc", 7, "aaa bbb\nccc"},
      // The spaces after a line's last word do not count against the width.
      {"aaa bbb   ccc", 7, "aaa bbb\nccc"},
      // Inner runs of spaces are kept.
      {"a  b", 10, "a  b"},
      // Hyphens never split a word.
      {"aaa long-hyphenated-word", 22, "aaa\nlong-hyphenated-word"},
      // A word wider than the width is cut into pieces of the width.
      {"abcdefghij xy", 4, "abcd\nefgh\nij\nxy"},
      {"abcdefgh ij", 4, "abcd\nefgh\nij"},
      // Characters, not bytes, are counted.
      {"\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2 \xe2\x80\xa2", 5, "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2 \xe2\x80\xa2"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9\n\xc3\xa9"},
      {"trailing   ", 20, "trailing"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.want) << c.text;
}

TEST(TextWrap, IndentSkipsBlankLines) {
  EXPECT_EQ(indent_lines("a\n\n  \nb", "    "), "    a\n\n  \n    b");
  EXPECT_EQ(indent_lines("", "  "), "");
  EXPECT_EQ(indent_lines("x\n", "  "), "  x\n");
}

}  // namespace
}  // namespace base
