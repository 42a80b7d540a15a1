// Tests of pattern-line reading.
#include "cli/pattern.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace quenn_cli {
namespace {

// Tests pattern reading from the single line up to a whole file: terminators, line counting, the
// escaped error text, and lines that span several reads.
TEST(ReadPatternLine, TerminatorsAndEmptyLines) {
  std::vector<std::string> pats;
  uint32_t n = 0;
  for (const char* line : {"a\r\n", "\r\n", "b\n", "c\r", "last"}) ASSERT_TRUE(read_pattern_line(line, n, pats));
  EXPECT_EQ(pats, (std::vector<std::string>{"a", "", "b", "c\r", "last"}));
  EXPECT_EQ(n, 5u);
}

TEST(ReadPatternLine, InvalidUtf8ReportsOffsetAndEscapedLine) {
  std::vector<std::string> pats;
  uint32_t n = 2;
  auto r = read_pattern_line("a \xFF\n", n, pats);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(),
            "3: found invalid UTF-8 in pattern at byte offset 2: a\\x20\\xFF (disable Unicode mode "
            "and use hex escape sequences to match arbitrary bytes in a pattern, e.g., '(?-u)\\xFF')");
  EXPECT_TRUE(pats.empty());
}

TEST(EscapePatternBytes, Table) {
  EXPECT_EQ(escape_pattern_bytes("!~[]\\"), "!~[]\\\\");
  // The explicit length keeps the leading NUL, at which a plain literal would end.
  EXPECT_EQ(escape_pattern_bytes(std::string("\0\t\n\r\x7F\x01", 6)), "\\0\\t\\n\\r\\x7F\\x01");
  EXPECT_EQ(escape_pattern_bytes("\xC3\xA9\xC3"), "\xC3\xA9\\xC3");
}

TEST(ReadPatternLines, StopsAtFirstBadLine) {
  char name[] = "/tmp/vlk_patterns_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Longer than one read buffer so that lines cross buffer boundaries.
  std::string long_line(10000, 'x');
  // The bad line is the fourth, since the empty second line counts too. The line after it must not
  // reach the patterns.
  std::string content = "a\r\n\r\n" + long_line + "\nbad\xFF\nnever\n";
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  lseek(fd, 0, SEEK_SET);
  std::vector<std::string> pats;
  auto r = read_pattern_lines(fd, pats);
  // The file is closed and removed before the assertions, so a failing one leaves nothing behind.
  close(fd);
  unlink(name);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().display().starts_with("4: found invalid UTF-8 in pattern at byte offset 3: bad\\xFF"));
  EXPECT_EQ(pats, (std::vector<std::string>{"a", "", long_line}));
}

}  // namespace
}  // namespace quenn_cli
