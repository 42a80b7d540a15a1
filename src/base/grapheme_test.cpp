// Tests of grapheme-cluster segmentation, against Unicode's own break test when installed.
#include "base/grapheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/need.h"
#include "base/utf8.h"

namespace base {
namespace {

std::vector<std::size_t> cluster_ends(std::string_view s) {
  std::vector<std::size_t> ends;
  for (std::size_t pos = 0; pos < s.size();) {
    pos = next_grapheme_end(s, pos);
    ends.push_back(pos);
  }
  return ends;
}

TEST(Grapheme, UnicodeBreakTestFile) {
  std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
  VLK_NEED(in, "unicode-data (GraphemeBreakTest.txt)");
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string tok, text;
    std::vector<std::size_t> want;
    while (fields >> tok) {
      if (tok == "\xC3\xB7") {  // the division sign marks a break
        if (!text.empty()) want.push_back(text.size());
      } else if (tok != "\xC3\x97") {
        append_utf8(text, static_cast<char32_t>(std::stoul(tok, nullptr, 16)));
      }
    }
    EXPECT_EQ(cluster_ends(text), want) << line;
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

TEST(Grapheme, PrefixLengths) {
  struct Case {
    std::string_view text;
    std::size_t n;
    std::size_t want;
  } cases[] = {
      {"abcdef", 3, 3},
      {"ab", 5, 2},
      {"abc", 0, 0},
      {"e\xCC\x81x", 1, 3},                   // e + combining acute is one cluster
      {"\xC3\xA9\xC3\xA9", 1, 2},             // precomposed letters are one each
      {"\r\nx", 1, 2},                        // CR LF never splits
      {"\xFF\xFEx", 1, 1},                    // each invalid byte is a cluster
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!", 1, 11},  // ZWJ emoji sequence
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", 1, 8},  // flag pairs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grapheme_prefix_len(c.text, c.n), c.want) << c.text;
  }
}

}  // namespace
}  // namespace base
