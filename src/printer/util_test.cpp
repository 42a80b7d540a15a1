// Tests of decimal formatting, the range trimmers, line counting, printable paths and the
// counting writer.
#include "printer/util.h"

#include <gtest/gtest.h>

#include "printer/counting_writer.h"

namespace quenn_printer {
namespace {

TEST(FormatDecimal, Extremes) {
  EXPECT_EQ(format_decimal(0).view(), "0");
  EXPECT_EQ(format_decimal(7).view(), "7");
  EXPECT_EQ(format_decimal(1234567890).view(), "1234567890");
  EXPECT_EQ(format_decimal(18446744073709551615u).view(), "18446744073709551615");
}

TEST(Trimmers, LeadingSpaceAndTerminator) {
  const auto lf = LineTerminator();
  const auto nul = LineTerminator::of_byte(0);
  const auto crlf = LineTerminator::crlf();
  struct Case {
    LineTerminator term;
    std::string_view bytes;
    uint64_t skip_start;    // after skip_leading_space over the whole range
    uint64_t trimmed_end;   // after trim_line_terminator over the whole range
  } cases[] = {
      {lf, " \t x\n", 3, 4},
      {lf, "\nx", 0, 2},          // LF is the terminator: not skipped
      {nul, "\n x", 2, 3},        // with NUL, a leading LF is white space
      {nul, "x\0", 0, 1},
      {crlf, "\r\n", 0, 0},       // CRLF never skips CR or LF; trims both
      {crlf, "\t\vx\n", 2, 3},    // lone LF trimmed in CRLF mode
      {lf, "x\r\n", 0, 2},        // one-byte LF leaves the CR
      {lf, "   ", 3, 3},          // all blank: empty at its end
      {lf, "", 0, 0},
  };
  for (const auto& c : cases) {
    Match all(0, c.bytes.size());
    EXPECT_EQ(skip_leading_space(c.term, c.bytes, all), Match(c.skip_start, c.bytes.size())) << c.bytes;
    EXPECT_EQ(trim_line_terminator(c.term, c.bytes, all), Match(0, c.trimmed_end)) << c.bytes;
  }
  // A CR outside the range is not removed.
  EXPECT_EQ(trim_line_terminator(crlf, "a\r\n", Match(2, 3)), Match(2, 2));
}

TEST(CountLines, TerminatedAndUnterminated) {
  EXPECT_EQ(count_lines("", '\n'), 0u);
  EXPECT_EQ(count_lines("a\n", '\n'), 1u);
  EXPECT_EQ(count_lines("a\nb", '\n'), 2u);
  EXPECT_EQ(count_lines("a\r\nb\r\n", '\n'), 2u);
}

TEST(PrintablePath, SeparatorReplacesOnlySlash) {
  EXPECT_EQ(PrintablePath(std::nullopt, "a\\b/c").display(), "a\\b/c");
  EXPECT_EQ(PrintablePath('/', "a\\b/c").display(), "a\\b/c");
  EXPECT_EQ(PrintablePath('\\', "a/b/c").display(), "a\\b\\c");
  PrintablePath raw(std::nullopt, "d/\xFF");
  EXPECT_EQ(raw.display(), "d/\xFF");
  EXPECT_EQ(raw.hyperlink_path(), nullptr);
  EXPECT_EQ(raw.hyperlink_path(), nullptr);  // remembered
  PrintablePath ok('_', "/x/y");
  ASSERT_NE(ok.hyperlink_path(), nullptr);
  EXPECT_EQ(ok.hyperlink_path()->bytes(), "/x/y");
}

// A writer that accepts a scripted number of bytes per call.
struct Scripted {
  explicit Scripted(std::vector<base::Result<std::size_t>> a) : answers(std::move(a)) {}
  std::vector<base::Result<std::size_t>> answers;
  std::size_t next = 0;
  std::string got;
  base::Result<std::size_t> write(std::string_view b) {
    auto a = next < answers.size() ? answers[next++] : base::Result<std::size_t>(b.size());
    if (a && *a > b.size()) a = b.size();
    if (a) got.append(b.substr(0, *a));
    return a;
  }
  base::Result<void> set_color(const base::ColorStyle&) { return {}; }
  base::Result<void> reset() { return {}; }
  base::Result<void> set_hyperlink(std::optional<std::string_view>) { return {}; }
  bool supports_color() const { return true; }
  bool supports_hyperlinks() const { return true; }
};

TEST(CountingWriter, PartialInterruptedAndZeroWrites) {
  CountingWriter<Scripted> w(Scripted({std::unexpected(base::Error::io(EINTR)), 2, 1}));
  ASSERT_TRUE(w.write_all("hello"));
  EXPECT_EQ(w.get().got, "hello");
  EXPECT_EQ(w.count(), 5u);

  CountingWriter<Scripted> z(Scripted({3, 0}));
  auto r = z.write_all("abcdef");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "failed to write whole buffer");
  EXPECT_EQ(z.count(), 3u);  // accepted bytes stay counted

  CountingWriter<Scripted> e(Scripted({1, std::unexpected(base::Error::io(EPIPE))}));
  auto r2 = e.write_all("abc");
  ASSERT_FALSE(r2);
  EXPECT_TRUE(r2.error().is_broken_pipe());
  EXPECT_EQ(e.count(), 1u);
}

TEST(CountingWriter, EscapesNotCountedAndInputsRollOver) {
  CountingWriter<base::ColorBuffer> w(base::ColorBuffer(true));
  base::ColorStyle red;
  red.fg = base::ColorValue::of(base::NamedColor::Red);
  ASSERT_TRUE(w.set_hyperlink("x:y"));
  ASSERT_TRUE(w.set_color(red));
  ASSERT_TRUE(w.write_all("abc"));
  ASSERT_TRUE(w.reset());
  ASSERT_TRUE(w.set_hyperlink(std::nullopt));
  EXPECT_EQ(w.count(), 3u);
  EXPECT_GT(w.get().bytes().size(), 3u);
  w.close_input();
  EXPECT_EQ(w.count(), 0u);
  EXPECT_EQ(w.grand_total(), 3u);
  ASSERT_TRUE(w.write_all("de"));
  w.close_input();
  EXPECT_EQ(w.grand_total(), 5u);
}

}  // namespace
}  // namespace quenn_printer
