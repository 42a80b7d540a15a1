// Tests of the matcher settings from the arguments and of matcher error texts.
#include "core/flags/make_matcher.h"

#include <gtest/gtest.h>

#include "core/flags/parse.h"

namespace vlk::flags {
namespace {

// Runs real command lines through the parser and HighLevelArgs, then checks the PCRE2 settings,
// the build result and the hint texts. The environment is the system's except that standard input
// is reported as not readable, so a pipe on the test process plays no part. The settings are
// compared field by field, while a rejected pattern is checked by the start of its message.
HighLevelArgs hi(const std::vector<std::string>& args) {
  LowLevelArgs low;
  EXPECT_TRUE(parse_into(args, low));
  HiArgsEnv env = HiArgsEnv::system();
  env.is_readable_stdin = [] { return false; };
  auto h = HighLevelArgs::from_low_level(std::move(low), env);
  EXPECT_TRUE(h.has_value()) << h.error().display();
  return std::move(*h);
}

TEST(MakePcre2Matcher, SettingsFromFlags) {
  auto c = pcre2_config(hi({"-S", "-w", "-F", "-U", "--multiline-dotall", "--crlf", "--no-unicode", "x"}));
  EXPECT_TRUE(c.smart_case);
  EXPECT_FALSE(c.case_insensitive);
  EXPECT_TRUE(c.word_regexp);
  EXPECT_FALSE(c.line_regexp);
  EXPECT_TRUE(c.fixed_strings);
  EXPECT_TRUE(c.dot_matches_new_line);
  EXPECT_TRUE(c.crlf);
  EXPECT_FALSE(c.unicode);
  EXPECT_EQ(c.max_jit_stack_size, 10485760u);
  // The whole config is replaced, so nothing from the first command line carries over into the
  // checks below.
  c = pcre2_config(hi({"-i", "-x", "--multiline-dotall", "x"}));
  EXPECT_TRUE(c.case_insensitive);
  EXPECT_TRUE(c.line_regexp);
  EXPECT_FALSE(c.dot_matches_new_line);  // dot-all only with multi-line
  EXPECT_TRUE(c.unicode);
}

TEST(MakePcre2Matcher, BuildsOrReportsTheAdapterError) {
  auto ok = make_pcre2_matcher(hi({"-P", "(a)\\1", "-e", "b(?=c)"}));
  ASSERT_TRUE(ok.has_value()) << ok.error().display();
  auto bad = make_pcre2_matcher(hi({"-P", "a("}));
  ASSERT_FALSE(bad.has_value());
  // The first 40 characters end with the word "offset"; the position and the reason that follow
  // are left out of the comparison.
  EXPECT_EQ(bad.error().display().substr(0, 40), "PCRE2: error compiling pattern at offset");
}

TEST(MatcherErrorTexts, Hints) {
  EXPECT_EQ(add_builtin_error_hints("something else"), "something else");
  // Both "the literal" and "not allowed" must occur for this hint.
  EXPECT_EQ(add_builtin_error_hints("the literal \"\\n\" is not allowed in a regex"),
            "the literal \"\\n\" is not allowed in a regex\n\nConsider enabling multiline mode with the "
            "--multiline flag (or -U for short).\nWhen multiline mode is enabled, new line characters can be "
            "matched.");
  EXPECT_EQ(add_builtin_error_hints("pattern contains \"\\0\" but it is impossible to match"),
            "pattern contains \"\\0\" but it is impossible to match\n\nConsider enabling text mode with the "
            "--text flag (or -a for short). Otherwise,\nbinary detection is enabled and matching a NUL byte is "
            "impossible.");
}

}  // namespace
}  // namespace vlk::flags
