// Tests of the searcher settings derived from the arguments.
#include "core/flags/search_settings.h"


#include <gtest/gtest.h>

#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

// Drives the settings from real command-line arguments: the helper parses them, builds the
// high-level arguments and converts those. The terminal and stdin probes are replaced with fixed
// answers, so these two do not vary with how the tests are launched.
SearcherSettings settings(const std::vector<std::string>& args) {
  LowLevelArgs low;
  EXPECT_TRUE(parse_into(args, low));
  HiArgsEnv env = HiArgsEnv::system();
  env.stdout_is_terminal = [] { return false; };
  env.is_readable_stdin = [] { return false; };
  auto h = HighLevelArgs::from_low_level(std::move(low), env);
  EXPECT_TRUE(h.has_value());
  return searcher_settings(*h);
}

TEST(SearcherSettings, Context) {
  struct Case {
    std::vector<std::string> args;
    bool passthru;
    uint64_t before, after;
  };
  // "-C 2 -A 5" shows the specific flag replacing one side of the general one, giving 2 and 5.
  // With "--passthru -B1" the later context flag switches passthru off.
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
    SearcherSettings s = settings(c.args);
    EXPECT_EQ(s.passthru, c.passthru) << testing::PrintToString(c.args);
    EXPECT_EQ(s.before_context, c.before) << testing::PrintToString(c.args);
    EXPECT_EQ(s.after_context, c.after) << testing::PrintToString(c.args);
  }
}

// The later of the two terminator flags wins. Since searcher_settings prefers CRLF, the first case
// passes only if that flag was already cleared before the conversion.
TEST(SearcherSettings, TerminatorAndEncoding) {
  SearcherSettings s = settings({"--crlf", "--null-data", "x"});
  EXPECT_FALSE(s.crlf);
  EXPECT_EQ(s.line_terminator, '\0');
  s = settings({"--null-data", "--crlf", "x"});
  EXPECT_TRUE(s.crlf);
  EXPECT_FALSE(settings({"-E", "none", "x"}).detect_bom);
  s = settings({"-E", "sjis", "x"});
  EXPECT_TRUE(s.detect_bom);
  // The label "sjis" arrives as its canonical name.
  EXPECT_EQ(s.encoding, "Shift_JIS");
  EXPECT_EQ(settings({"-m", "3", "x"}).max_count, 3u);
}

}  // namespace
}  // namespace vlk::flags
