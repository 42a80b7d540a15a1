// Tests of the line utilities: stepping, terminator counting, preceding line starts and
// widening a match to its lines.
#include "searcher/lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace quenn_searcher {
namespace {

using quenn_matcher::Match;

// Checks the line utilities mostly through tables of cases, each pairing an input with the exact
// text or offsets expected. The stepping table collects a whole walk as owned strings, so one
// comparison covers both the lines and their number. Counting is compared with a tally kept while
// the input is built, and a span that outruns its bytes is checked in a death test.
std::vector<std::string> step_all(std::string_view bytes, uint8_t term) {
  std::vector<std::string> out;
  LineStepper stepper(bytes, term);
  while (auto line = stepper.next()) out.emplace_back(*line);
  return out;
}

TEST(LineStepperTest, Lines) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;
    uint8_t term;
    V want;
  } cases[] = {
      {"", '\n', {}},
      {"a\nb", '\n', {"a\n", "b"}},
      {"a\nb\n", '\n', {"a\n", "b\n"}},
      {"\n\n", '\n', {"\n", "\n"}},
      {"a\r\nb\r\n", '\n', {"a\r\n", "b\r\n"}},
      {"no terminator", '\n', {"no terminator"}},
      {std::string("a\0b\nc", 5), 0, {std::string("a\0", 2), "b\nc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(step_all(c.bytes, c.term), c.want) << c.bytes;
}

TEST(LineStepperTest, BareFormStepsASpan) {
  const std::string buf = "xx\nab\ncd\nyy";
  // The span 3..8 covers "ab\ncd" and leaves out the terminator at 8, so the second line ends at
  // the span's end.
  LineStepper stepper('\n', 3, 8);
  EXPECT_EQ(stepper.next_in(buf), Match(3, 6));
  EXPECT_EQ(stepper.next_in(buf), Match(6, 8));  // the span ends before the terminator
  EXPECT_EQ(stepper.next_in(buf), std::nullopt);
  // Asking again after the end must keep giving nothing, since the position stays at the end.
  EXPECT_EQ(stepper.next_in(buf), std::nullopt);
  LineStepper empty('\n', 4, 4);
  EXPECT_EQ(empty.next_in(buf), std::nullopt);
}

TEST(LineStepperDeathTest, SpanBeyondTheBytesIsFatal) {
  // The bare form has no bytes to check its span against when it is built, so the failure comes at
  // the first step: 10 is past the 5 bytes of "short".
  LineStepper stepper('\n', 0, 10);
  EXPECT_DEATH(stepper.next_in("short"), "out of range");
}

TEST(CountTerminatorsTest, MatchesAPlainCount) {
  EXPECT_EQ(count_terminators("", '\n'), 0u);
  EXPECT_EQ(count_terminators("a\r\nb\r\nc", '\n'), 2u);
  // The explicit length keeps the zero bytes, which would otherwise end the literal after "a".
  EXPECT_EQ(count_terminators(std::string("a\0b\n\0", 5), 0), 2u);
  // Lengths around the vector width and the counter flush, with dense and sparse bytes.
  std::mt19937 rng(7);
  // On the SSE2 path 255 * 16 bytes fill exactly one pass of the counters, and one byte more is
  // left to the scalar loop.
  for (std::size_t len : {15u, 16u, 17u, 255u * 16u, 255u * 16u + 1u, 10000u, 70000u}) {
    // Density 1 makes every byte a terminator, which drives each vector counter to its full 255;
    // 50 leaves about one in fifty.
    for (int density : {1, 2, 50}) {
      std::string s(len, 'a');
      uint64_t want = 0;
      for (auto& ch : s) {
        if (rng() % density == 0) {
          ch = '\n';
          ++want;
        }
      }
      EXPECT_EQ(count_terminators(s, '\n'), want) << len << " " << density;
      // Unaligned starts.
      EXPECT_EQ(count_terminators(std::string_view(s).substr(1), '\n'), want - (s[0] == '\n'));
    }
  }
}

TEST(PrecedingLineStartTest, Positions) {
  // A count larger than the number of preceding lines, such as 9 over three lines, stops at 0. For
  // "\n\n" with count 0 the final terminator is stepped over, and the one at 0 puts the start at
  // 1.
  struct Case {
    std::string bytes;
    uint64_t count;
    std::size_t want;
  } cases[] = {
      {"", 0, 0},
      {"a\nb\nc\n", 0, 4},
      {"a\nb\nc\n", 1, 2},
      {"a\nb\nc\n", 2, 0},
      {"a\nb\nc\n", 9, 0},
      {"a\nb\nc", 0, 4},
      {"a\nb\nc", 1, 2},
      {"\n\n", 0, 1},
      {"\n\n", 1, 0},
      {"\n", 0, 0},
      {"abc", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preceding_line_start(c.bytes, '\n', c.count), c.want) << c.bytes << " " << c.count;
  }
}

TEST(MatchLineRangeTest, WidensToWholeLines) {
  // The terminators are at 2 and 5, so the lines are 0..3, 3..6 and the unterminated 6..8.
  const std::string buf = "ab\ncd\nef";
  struct Case {
    Match m;
    Match want;
  } cases[] = {
      {Match(4, 5), Match(3, 6)},  // inside a line
      {Match(1, 4), Match(0, 6)},  // across a terminator
      {Match(3, 6), Match(3, 6)},  // already ends with its terminator
      {Match(7, 8), Match(6, 8)},  // the unterminated last line
      {Match(3, 3), Match(3, 6)},  // empty, at a line start
      {Match(8, 8), Match(6, 8)},  // empty, at the very end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_line_range(buf, '\n', c.m), c.want) << c.m.start() << ".." << c.m.end();
  }
  // A default view has a null data pointer; both searches are skipped for it, and the range stays
  // empty.
  EXPECT_EQ(match_line_range(std::string_view(), '\n', Match(0, 0)), Match(0, 0));
}

// Widening matches in order, or now and then out of order, gives the lines that widening
// each match alone gives.
TEST(LineWidenerTest, AgreesWithWideningEachMatchAlone) {
  std::mt19937 rng(31);
  for (int round = 0; round < 3000; ++round) {
    std::string buf;
    for (std::size_t n = rng() % 40; n > 0; --n) buf += "ab\n"[rng() % 3];
    LineWidener widener(buf, '\n');
    std::size_t pos = 0;
    for (int i = 0; i < 12 && pos <= buf.size(); ++i) {
      std::size_t start = pos + rng() % (buf.size() - pos + 1);
      if (rng() % 10 == 0) start = rng() % (buf.size() + 1);  // out of order
      const std::size_t end = start + rng() % (std::min<std::size_t>(buf.size() - start, 6) + 1);
      const Match m(start, end);
      ASSERT_EQ(widener.widen(m), match_line_range(buf, '\n', m))
          << base::debug_bytes(buf) << " " << start << ".." << end;
      pos = end == start ? end + 1 : end;
    }
  }
}

// Under CRLF a line loses "\r\n" or a bare "\n"; a carriage return alone is no
// terminator, and neither is a "\r" before the byte of another terminator.
TEST(WithoutTerminatorTest, DropsTheFinalTerminator) {
  const auto crlf = quenn_matcher::LineTerminator::crlf();
  const auto lf = quenn_matcher::LineTerminator::of_byte('\n');
  const auto nul = quenn_matcher::LineTerminator::of_byte(0);
  struct Case {
    std::string_view line;
    quenn_matcher::LineTerminator term;
    std::string_view want;
  } cases[] = {
      {"ab\r\n", crlf, "ab"},      {"ab\n", crlf, "ab"},       {"ab\r", crlf, "ab\r"},
      {"\r\n", crlf, ""},          {"\n", crlf, ""},           {"ab\r\r\n", crlf, "ab\r"},
      {"ab\n\n", crlf, "ab\n"},    {"ab\n", lf, "ab"},         {"ab\r\n", lf, "ab\r"},
      {"", lf, ""},                 {"", crlf, ""},             {std::string_view("a\r\0", 3), nul, "a\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(without_terminator(c.line, c.term), c.want) << base::debug_bytes(c.line);
  }
}

}  // namespace
}  // namespace quenn_searcher
