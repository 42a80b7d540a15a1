// Tests of the built-in matcher's operations: searches, probes, captures, group names,
// the reported terminator and clones.
#include "regex/matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "regex/test_support.h"

namespace quenn_regex {
namespace {

using quenn_matcher::LineTerminator;
using testing::default_config;

// For patterns that build under `cfg`: a failed build is recorded with its error text, but the
// value is taken from the result either way.
BuiltinRegexMatcher make(std::string pattern, BuiltinRegexConfig cfg = default_config()) {
  auto m = testing::build({std::move(pattern)}, cfg);
  EXPECT_TRUE(m) << (m ? "" : m.error().display());
  return std::move(*m);
}

// Collects the matches in the order the iteration reports them, beginning at offset `start` of the
// whole haystack, so assertions such as \b still see the bytes before it.
std::vector<Match> all_matches(const BuiltinRegexMatcher& m, std::string_view h,
                               std::uint64_t start = 0) {
  std::vector<Match> out;
  (void)m.each_match_in(h, start, [&](const Match& x) {
    // The callback's true asks for the next match; without it the list would stop early.
    out.push_back(x);
    return true;
  });
  return out;
}

TEST(BuiltinRegexMatcherTest, FindAndIterate) {
  struct Case {
    std::string pattern;
    std::string haystack;
    std::uint64_t start;
    std::vector<Match> want;
  };
  // An empty match is not reported where the previous match ended: a* on "baaa" gives the empty
  // match at 0, then 1 to 4, and nothing more at 4. In "foo oo" a search from 1 begins inside a
  // word, so \bo cannot match before offset 4. For \B on "é ", offsets 0 and 2 are word boundaries
  // and 1 lies inside the character, which leaves 3.
  const std::vector<Case> cases = {
      {"a*", "baaa", 0, {{0, 0}, {1, 4}}},
      {"", "ab", 0, {{0, 0}, {1, 1}, {2, 2}}},
      {"a*", "ab", 2, {{2, 2}}},
      {"x", "ab", 2, {}},
      {"\\bo\\w*", "foo oo", 1, {{4, 6}}},
      {"^b", "ab\nb", 1, {{3, 4}}},
      {"foo", "foo\nfoo", 0, {{0, 3}, {4, 7}}},
      // No empty match falls inside a multi-byte character; invalid bytes are characters
      // of their own.
      {"", "\xC3\xA9", 0, {{0, 0}, {2, 2}}},
      {"", "\xC3\xA9", 1, {{2, 2}}},
      {"", "a\xE2\x82", 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"\\B", "\xC3\xA9 ", 0, {{3, 3}}},
      {"\\w+", "ab\xFF" "cd", 0, {{0, 2}, {3, 5}}},
  };
  for (const Case& c : cases) {
    BuiltinRegexMatcher m = make(c.pattern);
    EXPECT_EQ(all_matches(m, c.haystack, c.start), c.want) << c.pattern << " in " << c.haystack;
    // A single search must agree with the first step of the iteration, also when there is nothing
    // to find.
    auto first = m.find_from(c.haystack, c.start);
    EXPECT_EQ(first->has_value(), !c.want.empty()) << c.pattern;
    if (!c.want.empty()) {
      EXPECT_EQ(**first, c.want.front()) << c.pattern;
    }
  }
}

TEST(BuiltinRegexMatcherTest, HasMatchOnEmptyLineIffPatternMatchesEmpty) {
  // An empty line has no word character, so \b fails on it, while "x|" matches through its empty
  // second branch.
  for (auto [pattern, want] : std::vector<std::pair<std::string, bool>>{
           {"a*", true}, {"^$", true}, {"", true}, {"a", false}, {"\\b", false}, {"x|", true}}) {
    EXPECT_EQ(*make(pattern).has_match(""), want) << pattern;
  }
}

TEST(BuiltinRegexMatcherTest, StartBeyondTheHaystackIsFatal) {
  // A start equal to the haystack's size is still valid, as the cases with start 2 on "ab" show; 3
  // is the first offset that trips the assertion.
  EXPECT_DEATH((void)make("x").find_from("ab", 3), "beyond the end of the haystack");
}

TEST(BuiltinRegexMatcherTest, ProbeWithAndWithoutFastLineRegex) {
  // \w+foo\d+ has the fast line regex "foo": its first hit, on a line the main regex
  // does not match, is only Possible.
  BuiltinRegexMatcher inner = make("\\w+foo\\d+");
  ASSERT_TRUE(inner.has_fast_line_regex());
  const std::string hay = "nothing\nfoo bar\nxfoo12\n";
  auto p = inner.fast_line_probe(hay);
  ASSERT_TRUE(p->has_value());
  // The first line takes 8 bytes with its line feed, so "foo" spans 8 to 11 and the probe gives
  // its end, not its start.
  EXPECT_EQ(**p, LineProbe::possible(11));
  EXPECT_FALSE(*inner.has_match("foo bar"));
  EXPECT_TRUE(*inner.has_match("xfoo12"));
  EXPECT_FALSE(inner.fast_line_probe("nothing\nat all\n")->has_value());

  // With no fast line regex the probe runs the main regex itself, so its hit needs no second check
  // of the line: "bar" spans 12 to 15.
  BuiltinRegexMatcher plain = make("bar");
  ASSERT_FALSE(plain.has_fast_line_regex());
  auto c = plain.fast_line_probe(hay);
  ASSERT_TRUE(c->has_value());
  EXPECT_EQ(**c, LineProbe::certain(15));
  EXPECT_FALSE(plain.fast_line_probe("nothing\n")->has_value());
}

TEST(BuiltinRegexMatcherTest, CapturesAndGroupNames) {
  BuiltinRegexMatcher m = make("(?P<word>[a-z]+)(?:(?P<num>\\d+)|(!))");
  EXPECT_EQ(m.group_index("word"), 1u);
  EXPECT_EQ(m.group_index("num"), 2u);
  EXPECT_EQ(m.group_index("nope"), std::nullopt);
  EXPECT_EQ(make("(a)(b)").group_index("a"), std::nullopt);

  auto groups = *m.new_capture_groups();
  // Group 0, the whole match, counts along with the three groups of the pattern, the unnamed one
  // included.
  EXPECT_EQ(groups.len(), 4u);
  // Groups read as absent before the first search has filled them.
  EXPECT_EQ(groups.get(0), std::nullopt);

  ASSERT_TRUE(*m.captures_from("-- abc!", 0, groups));
  EXPECT_EQ(groups.get(0), Match(3, 7));
  EXPECT_EQ(groups.get(1), Match(3, 6));
  EXPECT_EQ(groups.get(2), std::nullopt);  // its branch did not match
  EXPECT_EQ(groups.get(3), Match(6, 7));
  // An index past the last group reads as absent instead of failing.
  EXPECT_EQ(groups.get(4), std::nullopt);
  EXPECT_EQ(groups.pattern(), 0u);

  // The same groups object is searched into again. Starting at 1 drops the "a", so the match is
  // "b12", 1 to 4, with its digits at 2 to 4.
  ASSERT_TRUE(*m.captures_from("ab12 cd34", 1, groups));
  EXPECT_EQ(groups.get(0), Match(1, 4));
  EXPECT_EQ(groups.get(2), Match(2, 4));

  // A search that finds nothing must also clear what the previous one left in the slots, or
  // callers would read stale offsets.
  EXPECT_FALSE(*m.captures_from("ABC", 0, groups));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(groups.get(i), std::nullopt);
  EXPECT_EQ(groups.pattern(), std::nullopt);

  std::vector<std::pair<Match, std::optional<Match>>> seen;
  (void)m.each_capture_match_in("a1 b! c2", 0, groups, [&](const BuiltinRegexCaptures& g) {
    seen.emplace_back(*g.get(0), g.get(2));
    return true;
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].first, Match(3, 5));
  EXPECT_EQ(seen[1].second, std::nullopt);
  EXPECT_EQ(seen[2].second, Match(7, 8));
}

TEST(BuiltinRegexMatcherTest, ReportedLineTerminator) {
  struct Case {
    std::string pattern;
    std::optional<LineTerminator> config_lt;
    std::optional<LineTerminator> want;
  };
  const auto lf = LineTerminator::of_byte('\n');
  const auto nul = LineTerminator::of_byte(0);
  // One \A or \z in any branch is enough to withhold the terminator, since the builder looks at
  // the assertions of the whole tree; ^ and $ do not count.
  const std::vector<Case> cases = {
      {"foo", lf, lf},
      {"^foo$", lf, lf},
      {"\\Afoo", lf, std::nullopt},
      {"foo\\z", lf, std::nullopt},
      {"foo|(?:x\\z)", nul, std::nullopt},
      {"foo", nul, nul},
      {"foo", LineTerminator::crlf(), LineTerminator::crlf()},
      {"foo", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    BuiltinRegexConfig cfg;
    cfg.line_terminator = c.config_lt;
    EXPECT_EQ(make(c.pattern, cfg).line_terminator(), c.want) << c.pattern;
  }
}

TEST(BuiltinRegexMatcherTest, MultiLineSearchKeepsTerminatorsAndHasNoFastRegex) {
  // A default-constructed config has no line terminator, which is what makes this a multi-line
  // search; the fast line regex depends on a terminator, so even \w+foo\d+ gets none.
  BuiltinRegexConfig cfg;
  cfg.dot_matches_new_line = true;
  BuiltinRegexMatcher m = make("a.b", cfg);
  EXPECT_FALSE(m.has_fast_line_regex());
  EXPECT_EQ(m.line_terminator(), std::nullopt);
  EXPECT_EQ(all_matches(m, "xa\nb"), std::vector<Match>{Match(1, 4)});
  EXPECT_FALSE(make("\\w+foo\\d+", cfg).has_fast_line_regex());
}

TEST(BuiltinRegexMatcherTest, LogsTheFinalRegex) {
  // The capture has to exist before the matcher is built, because the line is logged during the
  // build.
  testing::LogCapture logs;
  BuiltinRegexConfig cfg = default_config();
  cfg.line_regexp = true;
  (void)make("a\"b", cfg);
  std::vector<std::string> lines = logs.of("quenn_regex::matcher");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("TRACE|quenn_regex::matcher|final regex: \"")) << lines[0];
  // The logged regex is in quoted, escaped form, so the quote in the pattern appears with a
  // backslash before it.
  EXPECT_NE(lines[0].find("a\\\"b"), std::string::npos) << lines[0];
}

// Case-folded plain words are built without their syntax tree, traced or not; the builds
// from the words and from the tree must give the same matcher, and tracing either logs the
// same lines.
TEST(BuiltinRegexMatcherTest, CaseFoldedWordsMatchAsTheirTreeDoes) {
  // The fixed seed lets a failing round be reproduced.
  std::mt19937 rng(53);
  // The letters include ones whose case folding is irregular: under Unicode rules k also folds
  // with the Kelvin sign, s with the long s, and σ, ς and Σ with one another. The haystack pieces
  // add those partners, stray bytes that are not valid UTF-8, and both kinds of line ending.
  static const char* kChars[] = {"a", "b", "k", "K", "s", "S", "é", "É", "σ", "ς", "ß", "_", "1", "€", "-"};
  static const char* kPieces[] = {"a", "B", "k", "K", "s", "S", "\xE2\x84\xAA", "\xC5\xBF", "é", "É", "σ", "Σ",
                                  "ς", "ß", "ẞ", "€", " ", "\n", "\r\n", "\r", "_", "1", "-", "\xff", "\xCF"};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> words;
    // Three rounds in four draw 1 to 5 words, the others 1 to 60. A word has 0 to 4 characters, so
    // empty and repeated words occur too.
    for (std::size_t n = 1 + rng() % (rng() % 4 ? 5 : 60); n > 0; --n) {
      std::string w;
      for (std::size_t k = rng() % 5; k > 0; --k) w += kChars[rng() % std::size(kChars)];
      words.push_back(std::move(w));
    }
    BuiltinRegexConfig cfg = default_config();
    // Exactly one case setting is on. Under smart case an uppercase letter in any word turns
    // folding off, and then both builds go through the tree.
    cfg.case_insensitive = rng() % 2;
    cfg.smart_case = !cfg.case_insensitive;
    cfg.unicode = rng() % 4 != 0;
    cfg.crlf = rng() % 4 == 0;
    // The flag and the terminator have to change together to describe a CRLF search.
    if (cfg.crlf) cfg.line_terminator = LineTerminator::crlf();
    cfg.word_regexp = rng() % 3 == 0;
    cfg.line_regexp = !cfg.word_regexp && rng() % 2;
    // A tiny program limit in about one round in ten exercises the failure path, where both roads
    // must refuse with the same message.
    if (rng() % 10 == 0) cfg.size_limit = 8;
    const std::string label = ::testing::PrintToString(words) + " i" + std::to_string(cfg.case_insensitive) +
                              " u" + std::to_string(cfg.unicode) + " crlf" + std::to_string(cfg.crlf) + " w" +
                              std::to_string(cfg.word_regexp) + " x" + std::to_string(cfg.line_regexp);
    auto fast = testing::build(words, cfg);
    std::vector<std::string> fast_trace, tree_trace;
    // Tracing makes the direct road build the tree as well, for the log alone, so this third
    // matcher checks that tracing changes nothing in the result. Each capture lives only inside
    // its lambda, which keeps the two logs apart.
    auto traced = [&] {
      testing::LogCapture tracing;
      auto m = testing::build(words, cfg);
      fast_trace = tracing.lines();
      return m;
    }();
    auto tree = [&] {
      testing::LogCapture tracing;
      // Turning direct planning off forces the road through the tree, the reference for the other
      // two builds.
      auto m = BuiltinRegexMatcherBuilder(cfg).plan_words_directly(false).build(words);
      tree_trace = tracing.lines();
      return m;
    }();
    ASSERT_EQ(fast.has_value(), tree.has_value()) << label;
    ASSERT_EQ(traced.has_value(), tree.has_value()) << label;
    EXPECT_EQ(fast_trace, tree_trace) << label;
    if (!fast) {
      EXPECT_EQ(fast.error().display(), tree.error().display()) << label;
      // With no matcher to search, only the errors could be compared.
      continue;
    }
    // The two roads gather this mask from different sources, one from the planned words and one
    // from the tree.
    ASSERT_EQ(fast->never_matching_bytes(), tree->never_matching_bytes()) << label;
    ASSERT_EQ(fast->line_terminator(), tree->line_terminator()) << label;
    ASSERT_EQ(fast->has_fast_line_regex(), tree->has_fast_line_regex()) << label;
    for (int h = 0; h < 6; ++h) {
      std::string hay;
      for (std::size_t n = rng() % 30; n > 0; --n) hay += kPieces[rng() % std::size(kPieces)];
      const auto want = all_matches(*tree, hay);
      ASSERT_EQ(all_matches(*fast, hay), want) << label << " on " << ::testing::PrintToString(hay);
      ASSERT_EQ(all_matches(*traced, hay), want) << label << " on " << ::testing::PrintToString(hay);
    }
  }
}

TEST(BuiltinRegexMatcherTest, ClonesSearchConcurrently) {
  const BuiltinRegexMatcher original = make("\\w+foo\\d+");
  std::string hay;
  // Every hundredth line matches, 20 of 2000. The others contain "foo" but have a space before it
  // and no digits after it.
  for (int i = 0; i < 2000; ++i) hay += i % 100 == 99 ? "zzfoo" + std::to_string(i) + "\n" : "nope foo\n";
  // Sized before the threads start, so each can write its own slot without a lock and without the
  // vector moving.
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // The clone is made by the capture, in the launching thread, before the new thread runs.
    threads.emplace_back([&, t, clone = original] {
      // Half the threads share the original, half use their own clone.
      const BuiltinRegexMatcher& m = t % 2 ? clone : original;
      std::size_t n = 0;
      for (int round = 0; round < 5; ++round)
        (void)m.each_match_in(hay, 0, [&](const Match&) {
          ++n;
          return true;
        });
      counts[t] = n;
    });
  }
  // Joining comes first: the counts are complete only then, and the threads hold references to
  // `original` and `hay`.
  for (auto& th : threads) th.join();
  // Five rounds of 20 matches give 100 per thread, whether it used the shared matcher or a clone.
  for (std::size_t n : counts) EXPECT_EQ(n, 5u * 20u);
  BuiltinRegexMatcher copy = original;
  EXPECT_TRUE(copy.has_fast_line_regex());
  EXPECT_EQ(copy.never_matching_bytes(), original.never_matching_bytes());
}

}  // namespace
}  // namespace quenn_regex
