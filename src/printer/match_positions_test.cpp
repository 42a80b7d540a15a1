// Tests of locating matches inside reported lines and of replacing them.
#include "printer/match_positions.h"

#include <gtest/gtest.h>

#include "matcher/testing/substring_matcher.h"
#include "pcre2/pcre2_matcher_builder.h"
#include "printer/replacer.h"
#include "regex/matcher_builder.h"

namespace quenn_printer {
namespace {

using quenn_matcher::testing::FallibleSubstringMatcher;
using quenn_matcher::testing::SubstringMatcher;
using quenn_matcher::testing::SubstringMatcherConfig;
using quenn_searcher::SearcherView;

// Checks the second search that locates matches inside reported lines, and the replacer that
// rewrites them. The tables use a substring matcher built by this helper, together with view(),
// which sets the terminator and multi-line mode. One test runs the built-in and PCRE2 engines over
// the same lines, since anchors depend on where the subject starts and ends. The replacer tests go
// through replace(), which copies the result out for comparison.
SubstringMatcher needles(std::vector<std::string> n, std::vector<std::string> names = {}) {
  SubstringMatcherConfig c;
  c.needles = std::move(n);
  c.group_names = std::move(names);
  return SubstringMatcher(std::move(c));
}

// Sets both multi-line flags, though the limit of the second search depends on multi_line_active
// alone.
SearcherView view(LineTerminator t = LineTerminator(), bool multi = false) {
  SearcherView v;
  v.line_terminator = t;
  v.multi_line = multi;
  v.multi_line_active = multi;
  return v;
}

// In the row with offsets, the range starts at 3 and "b" lies at 4 and 5 in the buffer, so the
// results are 1-2 and 2-3. For "b\nx" over the range 0-3, single-line search stops at 2, before
// the newline, and finds nothing; multi-line search may look further and records 1-4 in full.
TEST(CollectMatchRanges, Table) {
  struct Case {
    const char* name;
    std::vector<std::string> needles;
    std::string_view buffer;
    Match range;
    bool multi;
    std::vector<Match> want;
  } cases[] = {
      {"empty pattern: every position, the last before the terminator", {""}, "abc\n", Match(0, 4), false,
       {Match(0, 0), Match(1, 1), Match(2, 2), Match(3, 3)}},
      {"no empty match touching the previous match", {"aa", ""}, "aab\n", Match(0, 4), false,
       {Match(0, 2), Match(3, 3)}},
      {"terminator-only line and the empty pattern", {""}, "\n", Match(0, 1), false, {Match(0, 0)}},
      {"terminator-only line and a real pattern", {"x"}, "\n", Match(0, 1), false, {}},
      {"offsets relative to the reported lines", {"b"}, "ab\nxbb\n", Match(3, 7), false,
       {Match(1, 2), Match(2, 3)}},
      {"nothing past the line's terminator single-line", {"b\nx"}, "ab\nxbb\n", Match(0, 3), false, {}},
      {"multi-line: full length past the lines", {"b\nx"}, "ab\nxbb\n", Match(0, 3), true, {Match(1, 4)}},
      {"multi-line: a match starting after the lines is not recorded", {"x"}, "ab\nxbb\n", Match(0, 3), true, {}},
      {"CRLF: the CR is outside the search", {"\r"}, "a\r\n", Match(0, 3), false, {}},
  };
  for (const auto& c : cases) {
    // The stale entry shows that the call clears the vector, even when it finds no match.
    std::vector<Match> got = {Match(9, 9)};
    // The row's name selects the terminator, so renaming the CRLF row would change what it tests.
    auto t = std::string_view(c.name).starts_with("CRLF") ? LineTerminator::crlf() : LineTerminator();
    ASSERT_TRUE(collect_match_ranges(view(t, c.multi), needles(c.needles), c.buffer, c.range, got)) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// The line with X in place of each range, as a replacement of the matches would give it.
std::string with_x(std::string_view line, const std::vector<Match>& ranges) {
  std::string out;
  // End of the last range handled. Ranges must be in order and not overlap; an empty one inserts X
  // without dropping a byte, so "a" with 0-0 and 1-1 gives "XaX".
  std::size_t p = 0;
  for (const Match& m : ranges) {
    out.append(line.substr(p, m.start() - p)).push_back('X');
    p = m.end();
  }
  return out.append(line.substr(p));
}

// Both engines through the second search: the subject ends where the reported line's text
// ends and the lines before it stay in view, so an empty line starts at the end of a subject
// that ends in a newline.
TEST(CollectMatchRanges, AnchorsAtLineEdgesOnBothEngines) {
  // \A matches on the first line alone, because earlier lines stay in view for the later ones. \z
  // matches on each line, because the subject is cut where that line's text ends.
  struct Case {
    std::string pattern;
    bool line_regexp;
    std::vector<std::vector<Match>> want;  // for each line of "a", "" and "b"
  } cases[] = {
      {"^", false, {{Match(0, 0)}, {Match(0, 0)}, {Match(0, 0)}}},
      {"$", false, {{Match(1, 1)}, {Match(0, 0)}, {Match(1, 1)}}},
      {"^$", false, {{}, {Match(0, 0)}, {}}},
      {"", true, {{}, {Match(0, 0)}, {}}},
      {"\\A", false, {{Match(0, 0)}, {}, {}}},
      {"\\z", false, {{Match(1, 1)}, {Match(0, 0)}, {Match(1, 1)}}},
      {"^\\z", false, {{}, {Match(0, 0)}, {}}},
      {"\\b", false, {{Match(0, 0), Match(1, 1)}, {}, {Match(0, 0), Match(1, 1)}}},
      {"\\B", false, {{}, {Match(0, 0)}, {}}},
      {"^\\w|\\w$", false, {{Match(0, 1)}, {}, {Match(0, 1)}}},
      {"(?:^|a)+", false, {{Match(0, 0)}, {Match(0, 0)}, {Match(0, 0)}}},
  };
  for (bool crlf : {false, true}) {
    const std::string_view nl = crlf ? "\r\n" : "\n";
    const std::string buffer = "a" + std::string(nl) + std::string(nl) + "b" + std::string(nl);
    // The ranges include the terminators: 0-2, 2-3 and 3-5 with "\n", and 0-3, 3-5 and 5-8 with
    // "\r\n".
    const Match lines[] = {Match(0, 1 + nl.size()), Match(1 + nl.size(), 1 + 2 * nl.size()),
                           Match(1 + 2 * nl.size(), buffer.size())};
    const SearcherView v = view(crlf ? LineTerminator::crlf() : LineTerminator());
    for (const Case& c : cases) {
      quenn_regex::BuiltinRegexConfig bc;
      bc.line_terminator = crlf ? LineTerminator::crlf() : LineTerminator::of_byte('\n');
      bc.crlf = crlf;
      bc.line_regexp = c.line_regexp;
      const std::vector<std::string> patterns = {c.pattern};
      auto builtin = quenn_regex::BuiltinRegexMatcherBuilder(bc).build(patterns);
      quenn_pcre2::Pcre2Config pc;
      pc.crlf = crlf;
      pc.line_regexp = c.line_regexp;
      auto pcre = quenn_pcre2::Pcre2MatcherBuilder(pc).build(patterns);
      // Both results are dereferenced below, so a pattern that fails to build must end the test
      // here.
      ASSERT_TRUE(builtin && pcre) << c.pattern;
      // A generic lambda, because the two engines have different matcher types and need the same
      // checks.
      auto check = [&](const auto& matcher, const char* engine) {
        // One replacer serves all three lines, so a result left over from an earlier line would
        // show up as a mismatch.
        MatchReplacer<std::decay_t<decltype(matcher)>> replacer;
        for (std::size_t i = 0; i < 3; ++i) {
          const std::string where = std::string(engine) + " " + c.pattern + (crlf ? " CRLF" : "") + " line " +
                                    std::to_string(i + 1);
          std::vector<Match> got;
          ASSERT_TRUE(collect_match_ranges(v, matcher, buffer, lines[i], got)) << where;
          EXPECT_EQ(got, c.want[i]) << where;
          ASSERT_TRUE(replacer.replace_all(v, matcher, buffer, lines[i], "X")) << where;
          const std::string_view text = i == 1 ? "" : i == 0 ? "a" : "b";
          auto replaced = replacer.replacement();
          // No replacement means no match, in which case the original line is compared. Otherwise
          // the replaced bytes must still end with the line's terminator.
          EXPECT_EQ(replaced ? std::string(replaced->bytes) : std::string(text) + std::string(nl),
                    with_x(text, c.want[i]) + std::string(nl))
              << where;
        }
      };
      check(*builtin, "built-in");
      check(*pcre, "PCRE2");
    }
  }
}

// The range covers the whole buffer, so "boom" falls within the searched part. The matcher's error
// must come back as the result of the call with its message intact, although the needle "a" also
// occurs in the line.
TEST(CollectMatchRanges, MatcherErrorBecomesIoError) {
  SubstringMatcherConfig c;
  c.needles = {"a"};
  c.fail_on = "boom";
  FallibleSubstringMatcher m(c);
  std::vector<Match> got;
  auto r = collect_match_ranges(view(), m, "a boom\n", Match(0, 7), got);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "substring matcher failed on boom");
}

// Owns its data, because the replacer that produced it is local to replace().
struct Replaced {
  std::string bytes;
  std::vector<Match> ranges;
};

Replaced replace(const SubstringMatcher& m, std::string_view buffer, Match range, std::string_view with,
                 SearcherView v = view()) {
  MatchReplacer<SubstringMatcher> r;
  EXPECT_TRUE(r.replace_all(v, m, buffer, range, with));
  auto got = r.replacement();
  // An empty result stands for "no replacement", so a test expecting text fails on its comparison.
  if (!got) return {};
  return {std::string(got->bytes), std::vector<Match>(got->ranges.begin(), got->ranges.end())};
}

// Ranges refer to the replaced text, not to the input: in the CRLF case "a" at 1-2 becomes "YY" at
// 1-3.
TEST(MatchReplacer, ReplacesWithReferences) {
  auto a = replace(needles({"a"}), "banana\n", Match(0, 7), "X");
  EXPECT_EQ(a.bytes, "bXnXnX\n");
  EXPECT_EQ(a.ranges, (std::vector<Match>{Match(1, 2), Match(3, 4), Match(5, 6)}));

  auto e = replace(needles({""}), "ab\n", Match(0, 3), "X");
  EXPECT_EQ(e.bytes, "XaXbX\n");
  EXPECT_EQ(e.ranges.size(), 3u);

  // "an" is both the whole match and group 1, which is also named n. "$$" gives a plain dollar
  // sign and so does a lone "$", while "$1x" names a group "1x" that does not exist and yields
  // nothing, leaving "ba".
  auto g = needles({"an"}, {"n"});
  struct Case {
    std::string_view with, want;
  } refs[] = {
      {"$$1", "b$1$1a\n"},      {"${1}x", "banxanxa\n"}, {"$1x", "ba\n"},
      {"<$n>", "b<an><an>a\n"}, {"$0$0", "banananana\n"},  {"$", "b$$a\n"},
  };
  for (const auto& c : refs) EXPECT_EQ(replace(g, "banana\n", Match(0, 7), c.with).bytes, c.want) << c.with;

  auto crlf = replace(needles({"a"}), "xa\r\n", Match(0, 4), "YY", view(LineTerminator::crlf()));
  EXPECT_EQ(crlf.bytes, "xYY\r\n");
  EXPECT_EQ(crlf.ranges, (std::vector<Match>{Match(1, 3)}));

  // Only the lines of the event are replaced, with the bytes around them left out.
  auto mid = replace(needles({"a"}), "a\nba\na\n", Match(2, 5), "-");
  EXPECT_EQ(mid.bytes, "b-\n");
}

// The match covers 1-4 but the lines end at 3, so the newline is consumed and "defgh" is not
// copied. When the match ends inside the lines, the rest of them follows, and the "a" on the next
// line is not touched.
TEST(MatchReplacer, MultiLineMatchPastTheLinesAppendsNothingAfterIt) {
  auto m = replace(needles({"b\nc"}), "ab\ncdefgh\n", Match(0, 3), "X", view(LineTerminator(), true));
  EXPECT_EQ(m.bytes, "aX");
  EXPECT_EQ(m.ranges, (std::vector<Match>{Match(1, 2)}));
  auto inside = replace(needles({"a"}), "ab\nab\n", Match(0, 3), "X", view(LineTerminator(), true));
  EXPECT_EQ(inside.bytes, "Xb\n");
}

// replace_all succeeds without a match, so callers must test replacement() rather than the call's
// result to know whether there is new text.
TEST(MatchReplacer, NoMatchMeansNoReplacement) {
  MatchReplacer<SubstringMatcher> r;
  EXPECT_FALSE(r.replacement());
  ASSERT_TRUE(r.replace_all(view(), needles({"z"}), "abc\n", Match(0, 4), "X"));
  EXPECT_FALSE(r.replacement());
}

}  // namespace
}  // namespace quenn_printer
