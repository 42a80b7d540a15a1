// Tests of pattern assembly: the path choice, smart case, boundaries, checks and errors as
// the user reads them.
#include "regex/config.h"

#include <gtest/gtest.h>

#include "regex/smart_case.h"
#include "regex/tree_checks.h"
#include "regex/test_support.h"
#include "rx/parse.h"
#include "rx/translate.h"

namespace quenn_regex {
namespace {

using quenn_matcher::LineTerminator;
using testing::build;
using testing::default_config;

// The two size limits are written out as plain numbers so that a slip in the shift shows: 100
// times 1048576 is 104857600, and 1000 times 1048576 is 1048576000.
TEST(BuiltinRegexConfigTest, DefaultsAreTheProgramsLimits) {
  BuiltinRegexConfig c;
  EXPECT_EQ(c.size_limit, 104857600u);
  EXPECT_EQ(c.dfa_size_limit, 1048576000u);
  EXPECT_EQ(c.nest_limit, 250u);
  EXPECT_FALSE(c.line_terminator.has_value());
  EXPECT_FALSE(c.forbidden_byte.has_value());
  EXPECT_TRUE(c.multi_line);
  EXPECT_TRUE(c.unicode);
  EXPECT_FALSE(c.case_insensitive || c.smart_case || c.word_regexp || c.line_regexp ||
               c.fixed_strings || c.crlf || c.dot_matches_new_line);
  // Only the two size limits travel into the engine's config. nest_limit does not, because it is
  // handed to the parser through ParseOptions when the patterns are parsed.
  rx::RegexConfig rc = c.regex_config();
  EXPECT_EQ(rc.size_limit, c.size_limit);
  EXPECT_EQ(rc.dfa_size_limit, c.dfa_size_limit);
}

// Pins the precedence in builtin_config_from: multiline removes the terminator whatever else is
// set, then null data wins over CRLF, then CRLF over line feed. The rows with two of these
// settings on are the ones that would fail if the branches were reordered.
TEST(BuiltinRegexConfigTest, DerivedFromTheRunsSettings) {
  using S = BuiltinMatcherSettings;
  struct Case {
    S s;
    // Empty means that no terminator is expected, which is the multiline outcome.
    std::optional<LineTerminator> lt;
    // Follows binary_detection alone. A row may therefore have NUL forbidden although null_data is
    // set, since the derivation does not look at one to decide the other.
    bool forbid_nul;
  };
  const auto lf = LineTerminator::of_byte('\n');
  const std::vector<Case> cases = {
      {S{}, lf, true},
      {S{.crlf = true}, LineTerminator::crlf(), true},
      {S{.crlf = true, .null_data = true, .binary_detection = false}, LineTerminator::of_byte(0), false},
      {S{.crlf = true, .multiline = true}, std::nullopt, true},
      {S{.multiline = true, .null_data = true}, std::nullopt, true},
      {S{.binary_detection = false}, lf, false},
  };
  for (const Case& c : cases) {
    BuiltinRegexConfig cfg = builtin_config_from(c.s);
    EXPECT_EQ(cfg.line_terminator, c.lt);
    EXPECT_EQ(cfg.forbidden_byte.has_value(), c.forbid_nul);
    // Passes for an absent byte as well as for NUL, so it only rules out some other byte. Presence
    // itself is settled by the check before it.
    EXPECT_EQ(cfg.forbidden_byte.value_or(0), 0);
    // The crlf flag is copied even where another setting wins the terminator: with crlf and
    // null_data the terminator is NUL while crlf stays true. boundary_looks and the translator
    // read the flag, not the terminator.
    EXPECT_EQ(cfg.crlf, c.s.crlf);
  }
  // multiline has to be set here along with multiline_dotall, because the derived
  // dot_matches_new_line is the conjunction of the two.
  BuiltinRegexConfig all = builtin_config_from(S{.case_mode = S::Case::Smart,
                                                 .boundary = S::Boundary::Word,
                                                 .fixed_strings = true,
                                                 .multiline = true,
                                                 .multiline_dotall = true,
                                                 .no_unicode = true,
                                                 .regex_size_limit = 5,
                                                 .dfa_size_limit = 6});
  EXPECT_TRUE(all.smart_case && all.word_regexp && all.fixed_strings && all.dot_matches_new_line);
  EXPECT_FALSE(all.case_insensitive || all.line_regexp || all.unicode);
  EXPECT_EQ(all.size_limit, 5u);
  EXPECT_EQ(all.dfa_size_limit, 6u);
  // Dotall without multiline has no effect, so "." keeps stopping at a line feed in line-by-line
  // search.
  EXPECT_FALSE(builtin_config_from(S{.multiline_dotall = true}).dot_matches_new_line);
  // case_mode and boundary are enums, so at most one flag of each derived pair can come out true.
  // This is the other half of what the Smart and Word settings showed.
  BuiltinRegexConfig icase = builtin_config_from(S{.case_mode = S::Case::Insensitive,
                                                   .boundary = S::Boundary::Line});
  EXPECT_TRUE(icase.case_insensitive && icase.line_regexp);
  EXPECT_FALSE(icase.smart_case || icase.word_regexp);
}

// The rows fill this struct by position, so a new field must go where the existing rows still line
// up.
struct PathCase {
  std::vector<std::string> patterns;
  bool fixed = false;
  bool icase = false;
  bool smart = false;
  // A row that writes {} here gets an empty optional, meaning no terminator, and not this default.
  std::optional<LineTerminator> lt = LineTerminator::of_byte('\n');
  AssemblyPath want;
};

// One pattern is enough to send the whole list to the pattern-text path: "foo" with "a~b" goes
// there because "~" is a meta character. Fixed strings skip the meta character test but not the
// terminator test, so "a\nb" leaves the literal path only while line feed is the terminator.
// Invalid UTF-8 and the forbidden byte count only under a case setting.
TEST(AssemblyPathTest, ChoosesLiteralPathOnlyForPlainCaseSensitiveText) {
  const LineTerminator crlf = LineTerminator::crlf();
  const LineTerminator nul = LineTerminator::of_byte(0);
  const std::vector<PathCase> cases = {
      {{}, false, true, false, {}, AssemblyPath::Literal},
      {{}, false, false, true, {}, AssemblyPath::Literal},
      {{""}, false, false, false, {}, AssemblyPath::Literal},
      {{"foo"}, false, false, false, {}, AssemblyPath::Literal},
      {{"foo", "bar baz"}, false, false, false, {}, AssemblyPath::Literal},
      {{"héllo"}, false, false, false, {}, AssemblyPath::Literal},
      {{"a.b"}, false, false, false, {}, AssemblyPath::PatternText},
      {{"foo", "a~b"}, false, false, false, {}, AssemblyPath::PatternText},
      {{"a&b"}, false, false, false, {}, AssemblyPath::PatternText},
      {{"a.b"}, true, false, false, {}, AssemblyPath::Literal},
      {{"a.b"}, true, true, false, {}, AssemblyPath::PlainText},
      {{"foo"}, false, true, false, {}, AssemblyPath::PlainText},
      {{"foo"}, false, false, true, {}, AssemblyPath::PlainText},
      {{"Foo", "ba r"}, false, false, true, {}, AssemblyPath::PlainText},
      {{"a.b"}, false, true, false, {}, AssemblyPath::PatternText},
      {{"\xff"}, true, true, false, {}, AssemblyPath::PatternText},
      {{std::string("a\0b", 3)}, true, true, false, {}, AssemblyPath::PatternText},
      {{"a\nb"}, true, false, false, LineTerminator::of_byte('\n'), AssemblyPath::PatternText},
      {{"a\nb"}, true, false, false, std::nullopt, AssemblyPath::Literal},
      {{"a\rb"}, true, false, false, crlf, AssemblyPath::PatternText},
      {{"a\rb"}, true, false, false, LineTerminator::of_byte('\n'), AssemblyPath::Literal},
      {{std::string("a\0b", 3)}, true, false, false, nul, AssemblyPath::PatternText},
  };
  for (const PathCase& c : cases) {
    BuiltinRegexConfig cfg;
    // Set for every row, yet it decides only the "a\0b" row with case folding. The case-sensitive
    // "a\0b" row is sent to the pattern-text path by its NUL terminator.
    cfg.forbidden_byte = 0;
    cfg.fixed_strings = c.fixed;
    cfg.case_insensitive = c.icase;
    cfg.smart_case = c.smart;
    cfg.line_terminator = c.lt;
    // The first two rows have no patterns, and indexing an empty vector would be undefined.
    std::string label = c.patterns.empty() ? "<none>" : c.patterns[0];
    EXPECT_EQ(choose_assembly_path(c.patterns, cfg), c.want) << label;
  }
}

TEST(AssemblyPathTest, LiteralPathLogsItsCountAndMatchesBytesVerbatim) {
  for (std::size_t n : {0u, 2u}) {
    // Must exist before the build, since the message is logged while the literal tree is being
    // assembled.
    testing::LogCapture logs;
    std::vector<std::string> patterns(n, "a.b");
    BuiltinRegexConfig cfg = default_config();
    cfg.fixed_strings = true;
    auto m = build(patterns, cfg);
    ASSERT_TRUE(m);
    EXPECT_TRUE(logs.has("DEBUG|quenn_regex::config|assembling HIR from " + std::to_string(n) +
                         " fixed string literals"));
    // With n = 0 the alternation has no branches and matches nothing. With n = 2 the dot is an
    // ordinary byte, so "xa.by" matches and "axb" does not.
    EXPECT_EQ(*m->has_match("xa.by"), n > 0);
    EXPECT_FALSE(*m->has_match("axb"));
    EXPECT_FALSE(*m->has_match(""));
  }
}

// No pattern differs from one empty pattern, which would match everywhere, even in an empty
// haystack. choose_assembly_path tests for an empty list before it looks at the case settings, so
// all three modes build the same branchless tree.
TEST(AssemblyPathTest, NoPatternNeverMatchesWithAnyCaseSetting) {
  for (int mode = 0; mode < 3; ++mode) {
    BuiltinRegexConfig cfg = default_config();
    cfg.case_insensitive = mode == 1;
    cfg.smart_case = mode == 2;
    auto m = build({}, cfg);
    ASSERT_TRUE(m);
    for (std::string_view hay : {"", "a", "anything at all\n"}) {
      EXPECT_FALSE(*m->has_match(hay));
      // The arrow goes through the outer result, taking the search to have succeeded, and asks the
      // optional inside. False here means no match, not an error.
      EXPECT_FALSE(m->find_from(hay, 0)->has_value());
      EXPECT_FALSE(m->fast_line_probe(hay)->has_value());
    }
  }
}

// The two join_patterns calls show that escaping depends on the flag alone: "c|d" becomes "c\|d"
// as a fixed string, while "a.b" is left as it is when read as a regex.
TEST(AssemblyPathTest, FixedStringsCaseInsensitiveAreEscapedThenFolded) {
  EXPECT_EQ(join_patterns(std::vector<std::string>{"a.b", "c|d"}, true), "(?:a\\.b)|(?:c\\|d)");
  EXPECT_EQ(join_patterns(std::vector<std::string>{"a.b", "x"}, false), "(?:a.b)|(?:x)");
  BuiltinRegexConfig cfg = default_config();
  cfg.fixed_strings = true;
  cfg.case_insensitive = true;
  // This build takes the plain-text path and never calls join_patterns. The dot stays literal
  // because that path folds the characters one by one without parsing, so "A.B" is found and "aXb"
  // is not.
  auto m = build({"a.b"}, cfg);
  ASSERT_TRUE(m);
  EXPECT_TRUE(*m->has_match("xA.By"));
  EXPECT_FALSE(*m->has_match("aXb"));
}

// Builds the same words twice, once directly and once by parsing the joined, escaped text, and
// demands equal trees. A change to how plain_text_tree folds letters or nests its nodes must keep
// this equality, or the two paths could match differently.
TEST(AssemblyPathTest, PlainTextTreeIsThePatternTextTree) {
  // Words with letters of one, two and three cases, letters without case, and characters
  // of several bytes; under -i and smart case, with and without Unicode.
  const std::vector<std::vector<std::string>> lists = {
      {"foo", "Kelvin", "strasse", "straße", "ΣΊΣΥΦΟΣ", "x_1", ""},
      {"a.b", "c|d", "日本", "Ǆemal", "ﬀ"},
      {"lower", "only", "ſ", "é"},
  };
  for (const auto& words : lists) {
    // Modes 0 and 1 ignore case outright, 2 and 3 use smart case, and the even ones are Unicode.
    // The first list holds uppercase letters, so smart case leaves it unfolded, while the last has
    // none and is folded.
    for (int mode = 0; mode < 4; ++mode) {
      BuiltinRegexConfig cfg = default_config();
      cfg.fixed_strings = true;
      cfg.unicode = mode % 2 == 0;
      cfg.case_insensitive = mode < 2;
      cfg.smart_case = mode >= 2;
      // Without this guard a word that fell to the pattern-text path would make the comparison
      // below check that path against itself.
      ASSERT_EQ(choose_assembly_path(words, cfg), AssemblyPath::PlainText);
      auto plain = assemble_tree(words, cfg);
      ASSERT_TRUE(plain);
      const std::string text = join_patterns(words, true);
      auto ast = rx::parse(text);
      ASSERT_TRUE(ast);
      rx::TranslateOptions t;
      // The reference takes its smart case decision from the parsed text, while the plain-text
      // path decodes the raw words. Equal trees therefore also show that the two decisions agree.
      t.case_insensitive = cfg.case_insensitive || SmartCaseScan(*ast).should_be_case_insensitive();
      t.unicode = cfg.unicode;
      t.multi_line = true;
      t.utf8 = false;
      auto parsed = rx::translate(*ast, text, t);
      ASSERT_TRUE(parsed);
      EXPECT_TRUE(*plain == *parsed) << words[0] << " mode " << mode;
    }
  }
}

// Checks translate_pieces against a single translation of the joined text. In the first list
// "c(d)" must number its group 3, after the two groups of the pattern before it, which is what
// captures_before carries over. In the fourth, each pattern is valid alone and only the set of
// names seen so far notices the second "n".
TEST(AssemblyPathTest, PatternsTranslatedOneByOneGiveTheJoinedTree) {
  // Groups numbered across patterns, flags that end with their pattern, folding, smart
  // case, comments of the x flag, and errors that the joined text reports.
  const std::vector<std::vector<std::string>> lists = {
      {"(a)(?P<x>b)", "c(d)", "(?i)e|f", "g"},
      {"(?x)a b # note", "[a-z]+\\d", "kelvin"},
      {"Foo(bar)?", "baz{2,3}"},
      {"x", "(?P<n>a)", "(?P<n>b)"},
      {"a", "\\p{Nope}"},
  };
  for (const auto& patterns : lists) {
    // Mode 0 is case-sensitive, 1 ignores case and 2 is smart case, which makes translate_pieces
    // scan every pattern before it translates the first.
    for (int mode = 0; mode < 3; ++mode) {
      BuiltinRegexConfig cfg = default_config();
      cfg.case_insensitive = mode == 1;
      cfg.smart_case = mode == 2;
      ASSERT_EQ(choose_assembly_path(patterns, cfg), AssemblyPath::PatternText);
      auto got = assemble_tree(patterns, cfg);
      const std::string text = join_patterns(patterns, false);
      auto ast = rx::parse(text);
      // Holds the parse error if there is one. Otherwise the empty error is only a placeholder,
      // replaced by the result of the translation below.
      std::expected<rx::Hir, rx::Error> want = std::unexpected(ast ? rx::Error{} : ast.error());
      if (ast) {
        rx::TranslateOptions t;
        t.case_insensitive =
            cfg.case_insensitive || (cfg.smart_case && SmartCaseScan(*ast).should_be_case_insensitive());
        t.multi_line = true;
        t.utf8 = false;
        want = rx::translate(*ast, text, t);
      }
      ASSERT_EQ(got.has_value(), want.has_value()) << patterns[0] << " mode " << mode;
      if (got) {
        // The pattern-text path strips a configured terminator after translation, so the reference
        // needs the same step before the trees can be equal.
        auto stripped = strip_terminator(*want, '\n');
        ASSERT_TRUE(stripped);
        EXPECT_TRUE(*got == *stripped) << patterns[0] << " mode " << mode;
      } else {
        // The user must see the error of the joined text. translate_pieces returns nothing on a
        // failure, and pattern_text_tree then parses the joined text to obtain this message.
        EXPECT_EQ(got.error().display(), want.error().message()) << patterns[0];
      }
    }
  }
}

struct SmartCase {
  std::string pattern;
  bool insensitive;
};

// Case is ignored only if the pattern has at least one literal and none is uppercase. "\w+" has no
// literal, so it stays sensitive. The L of "\pL" and the name in "[[:upper:]]" are not literals,
// but "\x41" is the letter A, and range ends and negated class members count too.
TEST(SmartCaseScanTest, DecidesFromTheLiteralsOfThePattern) {
  const std::vector<SmartCase> cases = {
      {"foo", true},         {"Foo", false},         {"\\w+", false},
      {"foo\\pL", true},     {"[a-z]x", true},       {"[A-z]x", false},
      {"\\x41", false},      {"\\x{61}b", true},     {"(?:foo)|(?:Bar)", false},
      {"é", true},           {"É", false},           {"[[:upper:]]x", true},
      {"\\d\\s.^$", false},  {"(?i)foo", true},      {"a[^B]", false},
      {"[a&&[^Q]]", false},
  };
  for (const SmartCase& c : cases) {
    auto ast = rx::parse(c.pattern);
    ASSERT_TRUE(ast) << c.pattern;
    EXPECT_EQ(SmartCaseScan(*ast).should_be_case_insensitive(), c.insensitive) << c.pattern;
  }
}

// A single uppercase letter in any pattern turns folding off for the whole list: "Bar" makes "foo"
// case-sensitive as well, so "FOO" is not found.
TEST(SmartCaseScanTest, AllPatternsDecideTogether) {
  BuiltinRegexConfig cfg = default_config();
  cfg.smart_case = true;
  auto both = build({"foo", "Bar"}, cfg);
  ASSERT_TRUE(both);
  EXPECT_FALSE(*both->has_match("FOO"));
  EXPECT_TRUE(*both->has_match("Bar"));
  EXPECT_FALSE(*both->has_match("bar"));
  auto lower = build({"foo", "bar"}, cfg);
  ASSERT_TRUE(lower);
  EXPECT_TRUE(*lower->has_match("FOO"));
  EXPECT_TRUE(*lower->has_match("bAr"));
}

struct Boundary {
  std::string pattern;
  std::string haystack;
  // False selects whole-line matching, so every row runs under exactly one of the two boundaries.
  bool word;
  bool unicode;
  bool want;
};

// A half assertion looks only at the character outside the match. "@foo" fits in "x @foo y"
// because a space precedes it, but not in "a@foo", where "a" is a word character. "éfoo" depends
// on Unicode, as é is a word character only there. "foo|bar" must not match "xbar", which holds
// because the boundaries wrap the whole alternation and not just its outer branches.
TEST(BoundaryTest, WordAndLineRegexpSemantics) {
  const std::vector<Boundary> cases = {
      {"@foo", "x @foo y", true, true, true},
      {"@foo", "a@foo", true, true, false},
      {"@foo", "@foo", true, true, true},
      {"foo", "foobar", true, true, false},
      {"foo", "foo-bar", true, true, true},
      {"foo", "éfoo", true, true, false},
      {"foo", "éfoo", true, false, true},
      {"foo", "foo_", true, false, false},
      {"a.c", "xx abc yy", true, true, true},
      {"a.c", "xxabc", true, true, false},
      {"foo|bar", "bar", false, true, true},
      {"foo|bar", "xbar", false, true, false},
      {"foo", "foo", false, true, true},
      {"foo", "foo ", false, true, false},
      {"fo*", "fooo", false, true, true},
      {"", "", false, true, true},
      {"", "a", false, true, false},
  };
  for (const Boundary& c : cases) {
    BuiltinRegexConfig cfg = default_config();
    cfg.word_regexp = c.word;
    cfg.line_regexp = !c.word;
    cfg.unicode = c.unicode;
    auto m = build({c.pattern}, cfg);
    ASSERT_TRUE(m) << c.pattern;
    EXPECT_EQ(*m->has_match(c.haystack), c.want) << c.pattern << " in " << c.haystack;
  }
}

// The line assertions hold at each line within the buffer, not just at its ends. In
// "abb\nbb\nbbc\n" the first line fails on "a" and the third on "c", which leaves bytes 4 to 6.
TEST(BoundaryTest, LineRegexpFindsWholeLinesInABuffer) {
  BuiltinRegexConfig cfg = default_config();
  cfg.line_regexp = true;
  auto m = build({"b+"}, cfg);
  ASSERT_TRUE(m);
  auto found = m->find_from("abb\nbb\nbbc\n", 0);
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ(**found, quenn_matcher::Match(4, 6));

  // The flag and the terminator are separate fields and both must change: the flag selects the
  // CRLF assertions, the terminator what is stripped from the tree. The match ends at 7, before
  // the "\r".
  cfg.crlf = true;
  cfg.line_terminator = LineTerminator::crlf();
  auto crlf = build({"b+"}, cfg);
  ASSERT_TRUE(crlf);
  auto in_crlf = crlf->find_from("abb\r\nbb\r\n", 0);
  ASSERT_TRUE(in_crlf->has_value());
  EXPECT_EQ(**in_crlf, quenn_matcher::Match(5, 7));
}

struct ErrorCase {
  std::string pattern;
  BuiltinRegexConfig config;
  std::string text;  // with hints
};

// Starts from the struct's own defaults, in which both fields are empty, so passing nullopt really
// lifts that restriction.
BuiltinRegexConfig with(std::optional<LineTerminator> lt, std::optional<std::uint8_t> forbidden) {
  BuiltinRegexConfig c;
  c.line_terminator = lt;
  c.forbidden_byte = forbidden;
  return c;
}

// In the class of "\r" and "\n" the message names "\n" because CRLF is stripped in two passes: the
// first removes "\r", and the second finds a class with nothing but "\n" left. NUL gives the
// banned text when it is the forbidden byte and the "not allowed" text when it is the terminator.
TEST(BuildErrorTest, MessagesAndHintsAsTheUserReadsThem) {
  const std::string multiline_hint =
      "\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
      "When multiline mode is enabled, new line characters can be matched.";
  const std::string text_hint =
      "\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
      "binary detection is enabled and matching a NUL byte is impossible.";
  const std::string banned = "pattern contains \"\\0\" but it is impossible to match";
  const auto lf = LineTerminator::of_byte('\n');
  const std::vector<ErrorCase> cases = {
      {"a\nb", with(lf, 0), "the literal \"\\n\" is not allowed in a regex" + multiline_hint},
      {"[\\n]", with(lf, 0), "the literal \"\\n\" is not allowed in a regex" + multiline_hint},
      {"ab|c\\n", with(lf, 0), "the literal \"\\n\" is not allowed in a regex" + multiline_hint},
      {"\\r", with(LineTerminator::crlf(), 0),
       "the literal \"\\r\" is not allowed in a regex" + multiline_hint},
      {"[\\r\\n]", with(LineTerminator::crlf(), 0),
       "the literal \"\\n\" is not allowed in a regex" + multiline_hint},
      {"\\x00", with(LineTerminator::of_byte(0), std::nullopt),
       "the literal \"\\0\" is not allowed in a regex" + multiline_hint},
      {"\\x00", with(lf, 0), banned + text_hint},
      {"[\\x00]", with(lf, 0), banned + text_hint},
      {"a\\x00b", with(lf, 0), banned + text_hint},
      {"(?:x|a\\x00)+", with(std::nullopt, 0), banned + text_hint},
  };
  for (const ErrorCase& c : cases) {
    auto m = build({c.pattern}, c.config);
    ASSERT_FALSE(m) << c.pattern;
    EXPECT_EQ(error_text_with_hints(m.error()), c.text) << c.pattern;
  }
}

// A class is refused only when the unwanted byte is its sole member. "[\x00-\x01]" can still match
// 0x01, and "[\na]" loses its line feed and goes on matching "a".
TEST(BuildErrorTest, AcceptedWhereTheRestrictionIsLifted) {
  const auto lf = LineTerminator::of_byte('\n');
  struct Ok {
    std::string pattern;
    BuiltinRegexConfig config;
    std::string haystack;
  };
  const std::vector<Ok> cases = {
      {"a\nb", with(std::nullopt, 0), "a\nb"},
      {"\\x00", with(lf, std::nullopt), std::string("\0", 1)},
      {"[\\x00-\\x01]", with(lf, 0), std::string("\x01", 1)},
      {"[^a]", with(lf, 0), "b"},
      {"[\\na]", with(lf, 0), "a"},
  };
  for (const Ok& c : cases) {
    auto m = build({c.pattern}, c.config);
    ASSERT_TRUE(m) << c.pattern << ": " << m.error().display();
    EXPECT_TRUE(*m->has_match(c.haystack)) << c.pattern;
  }
}

// Syntax errors and an exceeded program size both reach the user in the error's own text, and a
// syntax error gains no hint.
TEST(BuildErrorTest, ParseErrorsAndSizeLimitCarryTheEnginesText) {
  auto bad = build({"a("});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), BuiltinRegexError::Kind::Regex);
  EXPECT_NE(bad.error().display().find("a("), std::string::npos);
  EXPECT_EQ(error_text_with_hints(bad.error()), bad.error().display());

  BuiltinRegexConfig small = default_config();
  small.size_limit = 100;
  auto big = build({"\\w{50}"}, small);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().display(), "compiled regex exceeds size limit of 100");

  BuiltinRegexConfig shallow = default_config();
  // Four nested groups are one more than this limit, while the same pattern builds under the
  // default config.
  shallow.nest_limit = 3;
  EXPECT_FALSE(build({"((((a))))"}, shallow));
  EXPECT_TRUE(build({"((((a))))"}));
}

// "a)|(?:b" would become the valid "(?:a)|(?:b)" once wrapped, and a trailing backslash would
// escape the closing parenthesis. Parsing each pattern alone, before any joining, is what rejects
// them.
TEST(BuildErrorTest, EachPatternStandsOnItsOwnWhenJoined) {
  // Rejected alone, so rejected joined, with the error of the pattern as written.
  struct Bad {
    std::vector<std::string> patterns;
    std::string shown;
  };
  for (const Bad& c : std::vector<Bad>{{{"a)|(?:b"}, "a)|(?:b"},
                                       {{"x", "a)|(?:b"}, "a)|(?:b"},
                                       {{"a\\"}, "a\\"},
                                       {{"ok", "b\\"}, "b\\"}}) {
    auto m = build(c.patterns);
    ASSERT_FALSE(m) << c.shown;
    const std::string text = m.error().display();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    // The wrapper must not show up in the message, which proves that the error came from the
    // pattern parsed alone and not from the joined text.
    EXPECT_EQ(text.find("(?:" + c.shown), std::string::npos) << text;
  }
  // A trailing comment under the "x" flag does not swallow the wrapping group.
  auto x = build({"(?x)fo o #comment", "c#d"});
  // join_patterns adds a line feed after the comment, so the closing parenthesis is not read as
  // part of it.
  ASSERT_TRUE(x) << x.error().display();
  EXPECT_TRUE(*x->has_match("foo"));
  EXPECT_TRUE(*x->has_match("c#d"));
  // The x flag ends with the first pattern's group. If it leaked into "c#d", the "#" would start a
  // comment, the pattern would shrink to "c", and both this haystack and the next would match.
  EXPECT_FALSE(*x->has_match("c#"));
  EXPECT_FALSE(*x->has_match("cd"));
}

// At this level display() already includes the hint, whereas the errors from build() above need
// error_text_with_hints to add it.
TEST(BuildErrorTest, ProgramErrorCarriesTheTextWithHints) {
  auto m = build_builtin_matcher(std::vector<std::string>{"\\x00"}, default_config());
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().display(),
            "pattern contains \"\\0\" but it is impossible to match\n\nConsider enabling text "
            "mode with the --text flag (or -a for short). Otherwise,\nbinary detection is enabled "
            "and matching a NUL byte is impossible.");
  EXPECT_TRUE(build_builtin_matcher(std::vector<std::string>{"ok"}, default_config()));
}

TEST(BuildErrorTest, OtherMessages) {
  // 0xFF lies above the ASCII range, which ends at 0x7F, and is shown as a hex escape because it
  // has no printable form.
  EXPECT_EQ(BuiltinRegexError::invalid_line_terminator(0xFF).display(),
            "line terminators must be ASCII, but \"\\xFF\" is not");
  EXPECT_EQ(BuiltinRegexError::regex("x y").display(), "x y");
  // Neither the 7 nor the "no" appears in the result: an error of this kind is reported with a
  // fixed text instead of the size limit message.
  EXPECT_EQ(size_limit_message(rx::CompileError{rx::CompileError::Kind::TooBig, 7, "no"}).display(),
            "error building NFA");
}

}  // namespace
}  // namespace quenn_regex
