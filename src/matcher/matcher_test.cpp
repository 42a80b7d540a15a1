// Tests of the match records, the result type and the default match iteration.
#include "matcher/matcher.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"

namespace quenn_matcher {
namespace {

// A matcher over std::regex, so the iteration can be tested with empty matches and
// boundary assertions without depending on a real engine adapter.
class StdRegexMatcher : public MatcherBase<StdRegexMatcher, NoError> {
 public:
  using Captures = SlotCaptureGroups;
  explicit StdRegexMatcher(const std::string& pattern) : re_(pattern) {}

  MatchResult<std::optional<Match>, NoError> find_from(std::string_view h,
                                                       std::uint64_t start) const {
    // A start equal to the size is allowed, since an empty match may still sit at the very end;
    // anything larger would form a pointer range that runs backwards.
    VLK_ASSERT(start <= h.size(), "start beyond the haystack");
    std::cmatch m;
    // With match_prev_avail the regex may read the byte before the search position, so \b sees the
    // real neighbour instead of treating the start as the beginning of the text. At 0 there is no
    // such byte and the flag must stay off.
    auto flags = start > 0 ? std::regex_constants::match_prev_avail
                           : std::regex_constants::match_default;
    if (!std::regex_search(h.data() + start, h.data() + h.size(), m, re_, flags))
      return std::optional<Match>();
    // The position is relative to where the search began. For "foo" in "foo foo" from 1 it is 3,
    // which gives 1 + 3 = 4 and the match 4..7.
    std::uint64_t s = start + m.position(0);
    return std::optional<Match>(Match(s, s + m.length(0)));
  }
  // One slot, for the whole match; parenthesised groups of the pattern are not recorded.
  MatchResult<Captures, NoError> new_capture_groups() const { return Captures(1); }
  MatchResult<bool, NoError> captures_from(std::string_view h, std::uint64_t start,
                                           Captures& groups) const {
    // Clearing first keeps the span of an earlier search from surviving one that finds nothing.
    groups.clear();
    auto m = *find_from(h, start);
    if (m) groups.set(0, *m);
    return m.has_value();
  }
  std::optional<std::size_t> group_index(std::string_view) const { return std::nullopt; }

 private:
  std::regex re_;
};
static_assert(Matcher<StdRegexMatcher>);

// The visitor returns true to go on, so the iteration runs until the haystack is exhausted.
std::vector<Match> all_matches(const StdRegexMatcher& m, std::string_view h, std::uint64_t start) {
  std::vector<Match> out;
  auto r = m.each_match_in(h, start, [&](const Match& x) {
    out.push_back(x);
    return true;
  });
  // With NoError the result type has no error to carry, so dropping r hides no failure.
  static_assert(std::is_same_v<decltype(r), Infallible<void>>);
  return out;
}

TEST(EachMatchIn, VisitsMatchesAndStepsOverEmptyOnes) {
  struct Case {
    const char* pattern;
    std::string haystack;
    std::uint64_t start;
    std::vector<Match> want;
  };
  // In "abba", b* matches empty at 0, then 1..3; the empty match at 3 touches that end and is
  // dropped, and the one at 4 is kept. A start equal to the haystack size still yields the empty
  // match there.
  const Case cases[] = {
      // The empty match at 4 directly follows 1..4 and is skipped.
      {"a*", "baaa", 0, {{0, 0}, {1, 4}}},
      {"(?:)", "ab", 0, {{0, 0}, {1, 1}, {2, 2}}},
      {"(?:)", "ab", 2, {{2, 2}}},
      {"x", "ab", 2, {}},
      {"b*", "abba", 0, {{0, 0}, {1, 3}, {4, 4}}},
      {"a|", "aab", 0, {{0, 1}, {1, 2}, {3, 3}}},
      {"foo", "foo foo", 0, {{0, 3}, {4, 7}}},
      {"foo", "foo foo", 1, {{4, 7}}},
      {"", "", 0, {{0, 0}}},
      // The byte before the start counts for a word boundary.
      {"\\bo\\w*", "foo oo", 1, {{4, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " over " + c.haystack);
    EXPECT_EQ(all_matches(StdRegexMatcher(c.pattern), c.haystack, c.start), c.want);
  }
}

// The visitor returns true on call 1 and false on call 2, so two of the four matches are visited.
TEST(EachMatchIn, StopsWhenTheVisitorSaysSo) {
  StdRegexMatcher m("a");
  int calls = 0;
  (void)m.each_match_in("aaaa", 0, [&](const Match&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

TEST(EachCaptureMatchIn, VisitsFilledGroupsWithTheSameStepping) {
  StdRegexMatcher m("a*");
  auto groups = *m.new_capture_groups();
  std::vector<Match> seen;
  (void)m.each_capture_match_in("baaa", 0, groups, [&](const SlotCaptureGroups& g) {
    // The same groups object is refilled by every search, so the span is copied out during the
    // visit.
    seen.push_back(*g.get(0));
    return true;
  });
  EXPECT_EQ(seen, (std::vector<Match>{{0, 0}, {1, 4}}));
}

TEST(EachMatchIn, FirstErrorEndsTheIterationAndIsReturned) {
  testing::SubstringMatcherConfig c;
  c.needles = {"x"};
  // The failure check looks at the whole haystack, so "x boom x" fails on its first search even
  // though an x comes before the poison.
  c.fail_on = "boom";
  testing::FallibleSubstringMatcher m(c);
  int visits = 0;
  auto ok = m.each_match_in("x x x", 0, [&](const Match&) { return ++visits > 0; });
  EXPECT_TRUE(ok.has_value());
  EXPECT_EQ(visits, 3);
  auto bad = m.each_match_in("x boom x", 0, [&](const Match&) { return true; });
  // Fatal on purpose: the lines below read error(), which needs a failed result.
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().display(), "substring matcher failed on boom");
  EXPECT_EQ(to_io_error(bad.error()).display(), "substring matcher failed on boom");
  auto groups = *m.new_capture_groups();
  auto bad2 = m.each_capture_match_in("boom", 0, groups, [](const auto&) { return true; });
  EXPECT_FALSE(bad2.has_value());
}

// StdRegexMatcher defines none of the methods called here, so this exercises what MatcherBase
// supplies.
TEST(EachMatchIn, DefaultHasMatchUsesFindFrom) {
  StdRegexMatcher m("b+");
  EXPECT_TRUE(*m.has_match("abba"));
  EXPECT_FALSE(*m.has_match("aaa"));
  EXPECT_FALSE(m.line_terminator().has_value());
  EXPECT_FALSE(m.never_matching_bytes().has_value());
}

TEST(MatchRecord, SettersAndShift) {
  Match m(2, 5);
  EXPECT_EQ(m.set_start(5), Match(5, 5));
  EXPECT_EQ(m.set_end(2), Match(2, 2));
  // Still computed from 2..5: the setters above return new records and leave m as it was.
  EXPECT_EQ(m.shifted(10), Match(12, 15));
  EXPECT_EQ(m.len(), 3u);
  EXPECT_TRUE(Match(4, 4).is_empty());
}

TEST(MatchRecordDeathTest, InvariantViolationsAreFatal) {
  EXPECT_DEATH((void)Match(5, 3), "assertion failed: start <= end");
  EXPECT_DEATH((void)Match(2, 5).set_start(7), "7 is not <= 5");
  EXPECT_DEATH((void)Match(4, 5).set_end(3), "4 is not <= 3");
  // Adding 1 to the largest end would wrap to 0, below the shifted start of 2.
  EXPECT_DEATH((void)Match(1, UINT64_MAX).shifted(1), "overflow");
}

TEST(LineTerminatorRecord, BytesEqualityAndDebugForm) {
  LineTerminator lf, nul = LineTerminator::of_byte(0), crlf = LineTerminator::crlf();
  EXPECT_EQ(lf.debug_string(), "LineTerminator(Byte(10))");
  EXPECT_EQ(nul.debug_string(), "LineTerminator(Byte(0))");
  EXPECT_EQ(crlf.debug_string(), "LineTerminator(CRLF)");
  EXPECT_EQ(lf.byte(), '\n');
  EXPECT_EQ(crlf.byte(), '\n');
  // The explicit length is needed because a view built from the literal alone would stop at the
  // NUL and be empty.
  EXPECT_EQ(nul.bytes(), std::string_view("\0", 1));
  EXPECT_EQ(crlf.bytes(), "\r\n");
  EXPECT_EQ(lf.bytes(), "\n");
  EXPECT_TRUE(crlf.is_crlf());
  EXPECT_FALSE(lf.is_crlf());
  EXPECT_EQ(lf, LineTerminator::of_byte('\n'));
  EXPECT_NE(lf, crlf);  // same byte, different variant
  EXPECT_NE(lf, nul);
  EXPECT_EQ(crlf, LineTerminator::crlf());
}

TEST(ByteMaskRecord, Membership) {
  ByteMask m;
  // These values sit on the edges of the 64-bit words, where a wrong word index or shift would
  // show; checking absence before each insert also catches a neighbour's bit spilling over.
  for (int b : {0, 63, 64, 127, 128, 255}) {
    EXPECT_FALSE(m.contains(b));
    m.insert(b);
    EXPECT_TRUE(m.contains(b)) << b;
  }
  EXPECT_FALSE(m.contains(1));
  // Of the inserted values only 0 and 63 fall in the first word; 64 begins the second.
  EXPECT_EQ(m.words()[0], (std::uint64_t{1} << 63) | 1);
  ByteMask all = ByteMask::all();
  all.remove('\n');
  EXPECT_FALSE(all.contains('\n'));
  EXPECT_TRUE(all.contains('\r'));
}

TEST(NoErrorDeathTest, DisplayingOneIsABug) {
  EXPECT_DEATH((void)NoError{}.display(), "BUG for NoError: an impossible error occurred");
  EXPECT_DEATH((void)to_io_error(NoError{}), "BUG for NoError: an impossible error occurred");
  Infallible<int> r(3);
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(*r, 3);
  EXPECT_DEATH((void)r.error(), "BUG for NoError");
}

TEST(SubstringMatcherForTests, DeclarationsProbesAndCalls) {
  auto m = testing::SubstringMatcher::line_oriented("needle");
  EXPECT_EQ(m.line_terminator(), LineTerminator());
  ASSERT_TRUE(m.never_matching_bytes().has_value());
  EXPECT_TRUE(m.never_matching_bytes()->contains('\n'));
  EXPECT_FALSE(m.never_matching_bytes()->contains('e'));
  auto probe = *m.fast_line_probe("a\nb needle\nc");
  ASSERT_TRUE(probe.has_value());
  // The needle occupies 4..10, and a certain probe reports the end of the match.
  EXPECT_EQ(*probe, LineProbe::certain(10));
  EXPECT_FALSE(m.fast_line_probe("nothing")->has_value());
  // Copies share one set of counters, so the call made on the clone shows up in m.
  auto clone = m;
  (void)clone.has_match("needle");
  EXPECT_EQ(m.calls().has_match.load(), 1u);
  EXPECT_EQ(m.calls().fast_line_probe.load(), 2u);

  testing::SubstringMatcherConfig c;
  c.needles = {"ab", "b"};
  c.group_names = {"first", "second"};
  c.probe = testing::ProbeMode::Possible;
  testing::SubstringMatcher two(c);
  auto g = *two.new_capture_groups();
  EXPECT_EQ(g.len(), 3u);
  ASSERT_TRUE(*two.captures_from("xxb ab", 0, g));
  // "b" at 2 beats "ab" at 4 because the leftmost position wins over list order. It is needle 1,
  // so group 2 is filled and group 1 stays unset.
  EXPECT_EQ(g.get(0), Match(2, 3));
  EXPECT_EQ(g.get(1), std::nullopt);
  EXPECT_EQ(g.get(2), Match(2, 3));
  EXPECT_EQ(two.group_index("second"), 2u);
  // With no probe needle set, the first byte of "ab" is sought. It is found at 2, giving 3,
  // although neither needle occurs in the text.
  EXPECT_EQ(*two.fast_line_probe("xxa"), LineProbe::possible(3));
  EXPECT_FALSE(testing::SubstringMatcher::plain("x").line_terminator().has_value());
}

}  // namespace
}  // namespace quenn_matcher
