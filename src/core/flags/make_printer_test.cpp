// Tests of the printer chosen and configured from the arguments.
#include "core/flags/make_printer.h"

#include <gtest/gtest.h>

#include "base/color.h"
#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

using Printer = OutputPrinter<base::ColorBuffer>;

// The terminal state is a parameter because headings and the separator between files depend on it;
// standard input is reported as not readable so that the test process's own input plays no part.
HighLevelArgs hi(const std::vector<std::string>& args, bool tty = false) {
  LowLevelArgs low;
  EXPECT_TRUE(parse_into(args, low));
  HiArgsEnv env = HiArgsEnv::system();
  env.stdout_is_terminal = [tty] { return tty; };
  env.is_readable_stdin = [] { return false; };
  auto h = HighLevelArgs::from_low_level(std::move(low), env);
  EXPECT_TRUE(h.has_value()) << h.error().display();
  return std::move(*h);
}

// The arguments are destroyed when this returns, so the printer must not keep references into
// them. The mode comes from the resolved arguments, not from the test.
Printer printer(const std::vector<std::string>& args, bool tty = false) {
  HighLevelArgs h = hi(args, tty);
  return make_printer(h, h.mode.output, base::ColorBuffer());
}

TEST(MakePrinter, KindByModeAndQuiet) {
  using K = quenn_printer::SummaryKind;
  struct Case {
    std::vector<std::string> args;
    int index;  // 0 standard, 1 summary, 2 JSON
    // Compared only when index is 1; the standard and JSON rows hold Count as a filler.
    K kind;
  };
  const Case cases[] = {
      {{"x"}, 0, K::Count},
      {{"--json", "x"}, 2, K::Count},
      {{"-c", "x"}, 1, K::Count},
      {{"--count-matches", "x"}, 1, K::CountMatches},
      {{"-l", "x"}, 1, K::PathWithMatch},
      {{"--files-without-match", "x"}, 1, K::PathWithoutMatch},
      {{"-q", "x"}, 1, K::QuietWithMatch},
      {{"-q", "--json", "x"}, 1, K::QuietWithMatch},
      {{"-q", "-c", "x"}, 1, K::QuietWithMatch},
      {{"-q", "--files-without-match", "x"}, 1, K::QuietWithoutMatch},
  };
  for (const auto& c : cases) {
    Printer p = printer(c.args);
    // A wrong alternative must stop the test here, because std::get<1> below throws when the
    // variant holds another one.
    ASSERT_EQ(static_cast<int>(p.index()), c.index) << testing::PrintToString(c.args);
    if (c.index == 1) {
      EXPECT_EQ(std::get<1>(p).config().kind, c.kind) << testing::PrintToString(c.args);
    }
  }
}

TEST(MakePrinter, StandardSettings) {
  // The separator literal is two backslashes on the command line, an escape sequence that stands
  // for one, so the config ends up with a single backslash byte.
  Printer p = printer({"--vimgrep", "-r", "$1", "-M", "80", "--max-columns-preview", "-b", "--trim", "-0",
                       "--path-separator", "\\\\", "--field-match-separator", "=", "--no-context-separator", "x"});
  // Keep p alive while c is used, since c may refer into the printer that p holds.
  const quenn_printer::StandardPrinterConfig& c = std::get<0>(p).config();
  EXPECT_TRUE(c.line_per_match);
  EXPECT_TRUE(c.line_per_match_first_only);
  // No --column was given; --vimgrep turns it on.
  EXPECT_TRUE(c.column);
  ASSERT_TRUE(c.replacement);
  EXPECT_EQ(*c.replacement, "$1");
  EXPECT_EQ(c.max_columns, 80u);
  EXPECT_TRUE(c.max_columns_preview);
  EXPECT_TRUE(c.byte_offset);
  EXPECT_TRUE(c.trim);
  // The NUL from -0 is a present optional holding 0, not an absent one.
  EXPECT_EQ(c.path_end_byte, uint8_t{0});
  EXPECT_EQ(c.path_separator, uint8_t{'\\'});
  EXPECT_EQ(*c.field_match_separator, "=");
  EXPECT_FALSE(c.context_separator);
  EXPECT_FALSE(c.stats);
  EXPECT_TRUE(std::get<0>(printer({"--stats", "x"})).config().stats);
}

TEST(MakePrinter, FileSeparatorOnlyWithOneThread) {
  // On a terminal, headings put an empty separator between files.
  auto one = std::get<0>(printer({"-j1", "x", "/tmp", "/tmp"}, true)).config();
  ASSERT_TRUE(one.file_separator);
  EXPECT_EQ(*one.file_separator, "");
  // The command line differs from the one above only in the thread count, so the missing separator
  // is due to -j4.
  EXPECT_FALSE(std::get<0>(printer({"-j4", "x", "/tmp", "/tmp"}, true)).config().file_separator);
}

TEST(MakePrinter, SummaryAndJsonSettings) {
  auto s = std::get<1>(printer({"-c", "--include-zero", "-I", "--stats", "x"})).config();
  EXPECT_TRUE(s.include_zero);
  EXPECT_FALSE(s.with_filename);
  EXPECT_TRUE(s.stats);
  EXPECT_EQ(*s.field_separator, ":");
  auto j = std::get<2>(printer({"--json", "-r", "", "x"})).config();
  ASSERT_TRUE(j.replacement);
  EXPECT_EQ(*j.replacement, "");
  EXPECT_FALSE(j.pretty_json);
  EXPECT_FALSE(j.begin_end_always);
}

}  // namespace
}  // namespace vlk::flags
