// Tests of the searcher settings derived from the arguments.
#include "core/flags/make_searcher.h"

#include <gtest/gtest.h>

#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

// Parses command lines in a partly fixed environment and compares the searcher settings that
// result. Standard output is reported as not a terminal, because the default for line numbers
// depends on it, and standard input as not readable. The settings are read from the builder, so no
// searcher is built. One test is a table of context by output mode, and the other covers
// terminators, encodings, limits and what stays unset.
quenn_searcher::SearcherConfig config(const std::vector<std::string>& args) {
  LowLevelArgs low;
  EXPECT_TRUE(parse_into(args, low));
  HiArgsEnv env = HiArgsEnv::system();
  env.stdout_is_terminal = [] { return false; };
  env.is_readable_stdin = [] { return false; };
  auto h = HighLevelArgs::from_low_level(std::move(low), env);
  EXPECT_TRUE(h.has_value()) << h.error().display();
  return searcher_builder(*h).config();
}

TEST(MakeSearcher, Context) {
  struct Case {
    std::vector<std::string> args;
    bool passthru;
    uint64_t before, after;
  };
  // With -C 2 -A 5 the specific flag overrides its own side only, giving 2 before and 5 after. A
  // -B1 that follows --passthru replaces it, so passthru is false there.
  const Case cases[] = {
      {{"x"}, false, 0, 0},
      {{"-C", "2", "-A", "5", "x"}, false, 2, 5},
      {{"--passthru", "x"}, true, 0, 0},
      {{"--passthru", "-B1", "x"}, false, 1, 0},
      {{"--json", "-C1", "x"}, false, 1, 1},
      // Summaries print no context, so the searcher gets none.
      {{"-c", "-m1", "-A2", "x"}, false, 0, 0},
      {{"--count-matches", "-C3", "x"}, false, 0, 0},
      {{"-l", "--passthru", "x"}, false, 0, 0},
      {{"--files-without-match", "-B2", "x"}, false, 0, 0},
      {{"-q", "-A2", "x"}, false, 0, 0},
  };
  for (const auto& c : cases) {
    auto s = config(c.args);
    EXPECT_EQ(s.passthru, c.passthru) << testing::PrintToString(c.args);
    EXPECT_EQ(s.before_context, c.before) << testing::PrintToString(c.args);
    EXPECT_EQ(s.after_context, c.after) << testing::PrintToString(c.args);
  }
}

TEST(MakeSearcher, TerminatorEncodingAndLimits) {
  using quenn_matcher::LineTerminator;
  // The two flags cancel each other during parsing, so the later one decides the terminator.
  EXPECT_EQ(config({"--crlf", "--null-data", "x"}).line_terminator, LineTerminator::of_byte(0));
  EXPECT_EQ(config({"--null-data", "--crlf", "x"}).line_terminator, LineTerminator::crlf());
  EXPECT_EQ(config({"x"}).line_terminator, LineTerminator::of_byte('\n'));
  EXPECT_FALSE(config({"-E", "none", "x"}).detect_bom);
  auto s = config({"-E", "sjis", "x"});
  EXPECT_TRUE(s.detect_bom);
  ASSERT_TRUE(s.encoding.has_value());
  // The label sjis is resolved to the encoding's standard name.
  EXPECT_EQ(s.encoding->name(), "Shift_JIS");
  s = config({"-m", "3", "-v", "-U", "x"});
  EXPECT_EQ(s.max_count, 3u);
  EXPECT_TRUE(s.invert_match);
  EXPECT_TRUE(s.multi_line);
  EXPECT_FALSE(s.line_number);  // output to a pipe
  EXPECT_TRUE(config({"-n", "x"}).line_number);
  EXPECT_TRUE(config({"--stop-on-nonmatch", "x"}).stop_on_nonmatch);
  EXPECT_TRUE(config({"x"}).binary_detection.is_none());
  EXPECT_FALSE(config({"x"}).allocation_limit.has_value());
}

}  // namespace
}  // namespace vlk::flags
