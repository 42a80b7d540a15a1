// Tests of building the PCRE2 matcher: pattern assembly, options, errors, names, logs.
#include "pcre2/pcre2_matcher_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "pcre2/version.h"

namespace quenn_pcre2 {
namespace {

using Patterns = std::vector<std::string>;

// Checks the builder from the assembled text to the finished matcher, mostly through tables of
// settings and expected results. This helper builds a matcher that is expected to compile and
// reports the error text if it does not, while matches below runs one search from offset 0. Tests
// of rejected patterns call the builder directly to inspect the error, and the last tests look at
// error texts, the log and the JIT.
Pcre2Matcher build(const Patterns& patterns, const Pcre2Config& config = {}) {
  auto m = Pcre2MatcherBuilder(config).build(patterns);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().display());
  return std::move(*m);
}

bool matches(const Pcre2Matcher& m, std::string_view haystack) {
  auto r = m.find_from(haystack, 0);
  EXPECT_TRUE(r.has_value());
  // The outer result tells whether the search ran, the inner one whether it found anything; a
  // failed search is reported above and then counts as no match.
  return r && r->has_value();
}

TEST(Pcre2FinalPattern, JoinsWrapsAndEscapes) {
  struct Case {
    Patterns patterns;
    Pcre2Config config;
    std::string want;
  };
  Pcre2Config word, line, fixed;
  word.word_regexp = true;
  line.line_regexp = true;
  fixed.fixed_strings = true;
  // The rows go from no pattern at all, through joining and wrapping, to escaping. The last row
  // shows that the never-matching class is wrapped like any other pattern.
  const Case cases[] = {
      {{}, {}, "[^\\S\\s]"},
      {{"foo"}, {}, "(?:foo)"},
      {{"foo", "bar"}, {}, "(?:foo)|(?:bar)"},
      {{"foo", "bar"}, word, "(?<!\\w)(?:(?:foo)|(?:bar))(?!\\w)"},
      {{"foo", "bar"}, line, "(?m:^)(?:(?:foo)|(?:bar))(?m:$)"},
      {{"a.b*c"}, fixed, "(?:a\\.b\\*c)"},
      {{"~&% é"}, fixed, "(?:~&% é)"},
      {{"#$()*+-.?[\\]^{|}"}, fixed, "(?:\\#\\$\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\{\\|\\})"},
      {{}, line, "(?m:^)(?:[^\\S\\s])(?m:$)"},
  };
  for (const auto& c : cases) {
    // The text is checked twice, as assembled and as kept by the built matcher, so each expected
    // text must also compile.
    EXPECT_EQ(Pcre2MatcherBuilder(c.config).final_pattern(c.patterns).text, c.want);
    EXPECT_EQ(build(c.patterns, c.config).pattern(), c.want);
  }
}

TEST(Pcre2FinalPattern, SmartCaseScansTheJoinedPatterns) {
  struct Case {
    std::string pattern;
    bool fixed;
    bool caseless;
  };
  const Case cases[] = {
      {"foo", false, true},
      {"Foo", false, false},
      {"\\Sfoo", false, true},   // the only uppercase letter is escaped
      {"foo\\", false, true},    // a final backslash ends the scan
      {"\xC3\x89t\xC3\xA9", false, false},  // É is uppercase
      {"\xC3\xA9t\xC3\xA9", false, true},
      {"\\\xC3\x89", false, true},  // an escaped multi-byte character is skipped whole
      {"\xE2\x85\xA0", false, false},  // Roman numeral one: Uppercase, though not Lu
      {"\\B", false, true},      // an assertion, not a letter
      {"\\B", true, false},      // the fixed string: only the backslash gets escaped
  };
  for (const auto& c : cases) {
    Pcre2Config config;
    config.smart_case = true;
    config.fixed_strings = c.fixed;
    // Only final_pattern is called, since a row such as "foo\" would not compile: its backslash
    // would escape the closing parenthesis of the wrapper.
    EXPECT_EQ(Pcre2MatcherBuilder(config).final_pattern({{c.pattern}}).caseless, c.caseless)
        << c.pattern << (c.fixed ? " (fixed)" : "");
  }
  // The wrappers never count: (?<!\w) has no uppercase letter anyway, but ^ and $ come
  // from (?m:...) after the scan.
  Pcre2Config config;
  config.smart_case = true;
  config.line_regexp = true;
  // The lowercase pattern makes the search caseless, so "ABC" matches, while the leading x in the
  // second haystack breaks the line anchor.
  Pcre2Matcher m = build({"abc"}, config);
  EXPECT_TRUE(matches(m, "ABC"));
  EXPECT_FALSE(matches(m, "xABC"));
}

TEST(Pcre2Options, EachSettingSetsItsBits) {
  struct Case {
    const char* name;
    Pcre2Config config;
    std::uint32_t want;
  };
  Pcre2Config unicode_off, caseless, dotall, smart_lower, smart_upper, crlf;
  unicode_off.unicode = false;
  caseless.case_insensitive = true;
  dotall.dot_matches_new_line = true;
  smart_lower.smart_case = true;
  crlf.crlf = true;
  // The values are written out to pin the real bits. Without Unicode, 0x200400 is multi-line plus
  // alternative circumflex; the three Unicode options add 0x40A0000, caseless adds 0x8 and dot-all
  // 0x20. The crlf row equals the default because the newline convention is not an option bit.
  const Case cases[] = {
      {"default", {}, 0x42A0400},
      {"no unicode", unicode_off, 0x200400},
      {"caseless", caseless, 0x42A0408},
      {"dot-all", dotall, 0x42A0420},
      {"smart case", smart_lower, 0x42A0408},
      {"crlf", crlf, 0x42A0400},
  };
  for (const auto& c : cases)
    EXPECT_EQ(build({"abc"}, c.config).compile_options(), c.want) << c.name;
  // Kept out of the table because it needs another pattern: the A in "Abc" turns caseless off, so
  // the 0x8 is absent.
  smart_upper.smart_case = true;
  EXPECT_EQ(build({"Abc"}, smart_upper).compile_options(), 0x42A0400u);
}

TEST(Pcre2Options, MatchingFollowsTheSettings) {
  struct Case {
    const char* name;
    Pcre2Config config;
    std::string pattern;
    std::string haystack;
    bool want;
  };
  Pcre2Config none, caseless, smart, word, line, crlf, dotall, no_unicode, fixed;
  caseless.case_insensitive = true;
  smart.smart_case = true;
  word.word_regexp = true;
  line.line_regexp = true;
  crlf.crlf = true;
  dotall.dot_matches_new_line = true;
  no_unicode.unicode = false;
  fixed.fixed_strings = true;
  // Some literals are split, as in "\xC3\xA9" "foo", because the f would otherwise be read as part
  // of the hex escape. The NUL row gives explicit lengths, since a plain literal would end at the
  // NUL. In "dollar before crlf" the CR stands between foo and the LF, so "$" holds there only
  // with crlf set.
  const Case cases[] = {
      {"sensitive", none, "foo", "FOO", false},
      {"caseless", caseless, "foo", "FOO", true},
      {"caseless unicode", caseless, "\xC3\xA9", "\xC3\x89", true},
      {"smart lower", smart, "foo", "FoO", true},
      {"smart upper", smart, "Foo", "foo", false},
      {"smart non-ascii upper", smart, "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false},
      {"word inside", word, "foo", "foobar", false},
      {"word alone", word, "foo", "a foo.", true},
      {"word unicode neighbour", word, "foo", "\xC3\xA9" "foo", false},
      {"line partial", line, "foo", "foo bar", false},
      {"line whole", line, "foo", "x\nfoo\ny", true},
      {"line alternation", line, "a|b", "ab", false},
      {"dollar before lf", none, "foo$", "foo\nx", true},
      {"dollar before crlf", none, "foo$", "foo\r\nx", false},
      {"crlf dollar", crlf, "foo$", "foo\r\nx", true},
      {"crlf line", crlf, "foo", "foo\r\n", true},
      {"dot stops at lf", none, "a.b", "a\nb", false},
      {"dot-all", dotall, "a.b", "a\nb", true},
      {"always multi-line", none, "^b", "a\nb", true},
      {"unicode word", none, "^\\w$", "\xC3\xA9", true},
      {"ascii word", no_unicode, "^\\w$", "\xC3\xA9", false},
      {"ascii word ascii", no_unicode, "^\\w$", "e", true},
      {"no unicode invalid utf-8", no_unicode, "a.b", "a\xFF" "b", true},
      {"fixed punctuation", fixed, "a.b*c", "a.b*c", true},
      {"fixed no regex", fixed, "a.b*c", "axbbc", false},
      {"fixed nul", fixed, std::string("a\0b", 3), std::string("xa\0b", 4), true},
  };
  for (const auto& c : cases) EXPECT_EQ(matches(build({c.pattern}, c.config), c.haystack), c.want) << c.name;
  // Even the empty haystack gives no match, because the class needs a character to consume.
  EXPECT_FALSE(matches(build({}), ""));
  EXPECT_FALSE(matches(build({}), "anything\n"));
}

TEST(Pcre2Build, CompileErrorCountsTheWrappers) {
  // The joined text is compiled before the lone patterns are checked, so its error comes first and
  // its offset includes the wrapper.
  auto r = Pcre2MatcherBuilder().build(Patterns{"("});
  ASSERT_FALSE(r.has_value());
  // The final pattern is "(?:()", so the error is at its end, offset 5; below, the class
  // runs to the end of "(?<!\w)(?:(?:a)|(?:[b))(?!\w)", offset 29.
  EXPECT_EQ(r.error().display(),
            "PCRE2: error compiling pattern at offset 5: missing closing parenthesis");
  Pcre2Config word;
  word.word_regexp = true;
  auto w = Pcre2MatcherBuilder(word).build(Patterns{"a", "[b"});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().display(),
            "PCRE2: error compiling pattern at offset 29: missing terminating ] for character "
            "class");
}

TEST(Pcre2Build, EachPatternStandsOnItsOwn) {
  // Invalid alone, so invalid joined, even where the wrappers would balance it.
  for (const Patterns& ps : {Patterns{"a)|(?:b"}, Patterns{"x", "a)|(?:b"}}) {
    auto r = Pcre2MatcherBuilder().build(ps);
    ASSERT_FALSE(r.has_value());
    // The offset is 1 for both lists, though the bad pattern is second in one of them, because it
    // counts from the start of the lone pattern, where the ")" follows the a.
    EXPECT_EQ(r.error().display(),
              "PCRE2: error compiling pattern at offset 1: unmatched closing parenthesis");
  }
  // A trailing extended-mode comment does not swallow its wrapper; other patterns keep
  // their text as written.
  Pcre2Matcher m = build({"(?x)fo o #comment", "c#d"});
  EXPECT_TRUE(matches(m, "foo"));
  EXPECT_TRUE(matches(m, "c#d"));
  // If "#" still began a comment in the second pattern, a bare c would be enough and this would
  // match; the extended mode ends with the first group.
  EXPECT_FALSE(matches(m, "c#"));
  // Only the first pattern gains a line feed. The second holds a "#" too, but still compiles when
  // wrapped.
  EXPECT_EQ(m.pattern(), "(?:(?x)fo o #comment\n)|(?:c#d)");
}

TEST(Pcre2Build, CaptureNamesFromTheNameTable) {
  Pcre2Matcher m = build({"(?<year>\\d+)-(?<month>\\d+)(x)?"});
  using Names = std::vector<std::optional<std::string>>;
  // Three groups give four entries: group 0 and the optional (x) have no name.
  EXPECT_EQ(m.capture_names(), (Names{std::nullopt, "year", "month", std::nullopt}));
  EXPECT_EQ(m.group_index("year"), 1u);
  EXPECT_EQ(m.group_index("month"), 2u);
  EXPECT_EQ(m.group_index("day"), std::nullopt);
  // A name that several groups carry maps to the highest of them.
  Pcre2Matcher dup = build({"(?J)(?<n>a)|(?<n>b)"});
  // "(?J)" permits the duplicate name. The list keeps it for both groups, while the lookup by name
  // can return only one.
  EXPECT_EQ(dup.capture_names(), (Names{std::nullopt, "n", "n"}));
  EXPECT_EQ(dup.group_index("n"), 2u);
  EXPECT_EQ(build({"x"}).capture_names(), Names{std::nullopt});
}

TEST(Pcre2Build, ErrorForms) {
  Error e = Error::regex("bad \"thing\"\n");
  EXPECT_EQ(e.display(), "bad \"thing\"\n");
  // The debug form escapes the quotes and the line feed that display leaves as they are;
  // debug(true) spreads the same content over indented lines.
  EXPECT_EQ(e.debug(), "Error { kind: Regex(\"bad \\\"thing\\\"\\n\") }");
  EXPECT_EQ(e.debug(true), "Error {\n    kind: Regex(\n        \"bad \\\"thing\\\"\\n\",\n    ),\n}");
  EXPECT_EQ(e.description(), "regex error");
  EXPECT_EQ(Error::matching(PCRE2_ERROR_MATCHLIMIT).display(),
            "PCRE2: error matching: match limit exceeded");
  EXPECT_EQ(Error::info(PCRE2_ERROR_BADOPTION).display(),
            "PCRE2: error getting info: bad option value");
  // rfind with position 0 can only match at the start, so this tests the prefix and leaves the
  // library's own wording open.
  EXPECT_EQ(Error::jit(PCRE2_ERROR_JIT_BADOPTION).display().rfind("PCRE2: error JIT compiling pattern: ", 0), 0u);
}

// Copies each record into one "level|target|message" string, so a test can compare the lines after
// logging has ended.
class CapturingLogger : public base::Logger {
 public:
  void log(const base::LogRecord& r) override {
    lines.push_back(std::string(base::log_level_name(r.level)) + "|" + std::string(r.target) +
                    "|" + std::string(r.message));
  }
  std::vector<std::string> lines;
};

TEST(Pcre2Build, TracesTheFinalPattern) {
  auto logger = std::make_shared<CapturingLogger>();
  // The logger and the level are global, so both old values are kept and put back before the first
  // assertion; a failing ASSERT returns at once and would otherwise leave them changed for later
  // tests.
  auto previous = base::set_logger(logger);
  auto level = base::max_log_level();
  // Raised to Trace because the final pattern is logged at that level.
  base::set_max_log_level(base::LogLevel::Trace);
  (void)build({"a\"b", "c"});
  base::set_max_log_level(level);
  base::set_logger(previous);
  // Stops the test before lines[0] is read from an empty list.
  ASSERT_FALSE(logger->lines.empty());
  // Only the first line is compared, as a message about a failed JIT compilation may follow. The
  // backslash before the quote comes from the logged debug form, not from the pattern.
  EXPECT_EQ(logger->lines[0], "TRACE|quenn_pcre2::matcher|final regex: \"(?:a\\\"b)|(?:c)\"");
}

TEST(Pcre2Build, JitUseFollowsTheLibrary) {
  // Where the library has a JIT the matcher uses it; elsewhere it falls back, not fails.
  EXPECT_EQ(build({"a+"}).jit_compiled(), is_jit_available());
  EXPECT_EQ(version().major, 10);
  // Later minor releases pass too, while another major one fails the line above.
  EXPECT_GE(version().minor, 42);
}

}  // namespace
}  // namespace quenn_pcre2
