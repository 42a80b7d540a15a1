// The engine adapter: dialect rewriting and byte-oriented matching semantics.
#include "globset/regex_adapter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace globset {
namespace {

// The flag groups and escapes globs and configuration readers write are taken as they are.
TEST(RegexAdapter, GlobDialect) {
  struct Case {
    const char* re;
    const char* hay;
    bool want;
  } cases[] = {
      {"(?-u)^a$", "a", true},
      {"(?-u)(?i)^a$", "A", true},
      {"(?im-u)^x$", "y\nX\nz", true},
      {"(?-u)^(?:a|b)$", "b", true},
      {"(?-u)^(?:a|)$", "", true},
      {"(?-u)^[(?-u)]$", "?", true},
      {"(?-u)^\\(?-u$", "(-u", true},
      {"(?-u)^[\\]a]$", "]", true},
      {"(?-u)^[^/]*\\.rs$", "a/b.rs", false},
      {"(?-u)^(?:/?|.*/)foo$", "foo", true},
      {"(?-u)^a(?:/|/.*/)b$", "a/x/y/b", true},
      {"(?-u)^[\\-]$", "-", true},
      {"(?-u)^[^a-c]$", "\xff", true},
  };
  // "(?-u)" sets flags only where a group can open. In "[(?-u)]" its characters are class members,
  // so "?" matches, and in "\(?-u" the "?" makes the escaped parenthesis optional. "(?im-u)" turns
  // on multi-line mode, which lets "^x$" match the middle line of "y\nX\nz".
  for (const Case& c : cases) {
    auto r = Regex::compile(c.re);
    ASSERT_TRUE(r.has_value()) << c.re << ": " << r.error();
    EXPECT_EQ(r->is_match(c.hay), c.want) << c.re;
  }
}

TEST(RegexAdapter, ByteSemantics) {
  struct Case {
    const char* re;
    std::string hay;
    bool want;
  } cases[] = {
      {"(?-u)^.*$", "a\nb", true},            // dot crosses newlines
      {"(?-u)^foo$", "foo\n", false},         // "$" is the very end
      {"(?-u)^[\\xc3\\xa9]$", "\xc3", true},  // classes of bytes
      {"(?-u)^\\xc3\\xa9$", "\xc3\xa9", true},
      {"(?-u)^\\xff$", "\xff", true},  // no UTF-8 requirement
      {"(?-u)(?i)^abc$", "ABC", true},
      {"(?-u)(?i)^\\xc3\\xa9$", "\xc3\x89", false},  // only ASCII folds
      {"(?-u)^\\#\\&\\-\\~$", "#&-~", true},
  };
  // A class takes one byte, so "[\xc3\xa9]" matches "\xc3" alone, while the same two escapes
  // outside a class must both be there in order.
  for (const Case& c : cases) {
    auto r = Regex::compile(c.re);
    ASSERT_TRUE(r.has_value()) << c.re << ": " << r.error();
    EXPECT_EQ(r->is_match(c.hay), c.want) << c.re;
  }
  // An expression that does not parse comes back as an error value.
  EXPECT_FALSE(Regex::compile("(?-u)^(a$").has_value());
}

// Many stars over a long path would backtrack for ages; the answer must stay exact.
TEST(RegexAdapter, NoCatastrophicBacktracking) {
  auto re = Regex::compile("(?-u)^.*a.*a.*a.*a.*a.*a.*a.*a.*a.*a.*b$");
  ASSERT_TRUE(re.has_value());
  // The required "b" is there, so only exhaustive backtracking could say no.
  std::string hay = std::string(400, 'a') + "bx";
  // "$" holds only at the very end and the last byte is "x", so no split of the "a" run among the
  // stars can succeed.
  EXPECT_FALSE(re->is_match(hay));
  // 401 bytes are the 400 "a" and the "b", without the "x".
  EXPECT_TRUE(re->is_match(hay.substr(0, 401)));
  // The first "b" is not the last byte, so a star has to run across it to reach the one at the
  // end.
  EXPECT_TRUE(re->is_match(std::string(200, 'a') + "b" + std::string(200, 'a') + "b"));
  // The alternation of both patterns matches through the second one, so the set must go on to test
  // each pattern by itself, and the costly first one has to answer no there as well.
  auto set = RegexSet::compile({"(?-u)^.*a.*a.*a.*a.*a.*a.*a.*a.*a.*a.*b$", "(?-u)^a.*$"});
  std::vector<std::size_t> out;
  set->which_match(hay, out);
  EXPECT_EQ(out, std::vector<std::size_t>{1});
}

TEST(RegexAdapter, SetAndGroups) {
  // The "(?i)" of the third pattern must not leak into the others when they are joined; each is
  // wrapped in its own group for that.
  auto set = RegexSet::compile({"(?-u)^a.*$", "(?-u)^.*b$", "(?-u)(?i)^C$"});
  ASSERT_TRUE(set.has_value());
  std::vector<std::size_t> out;
  set->which_match("ab", out);
  EXPECT_EQ(out, (std::vector<std::size_t>{0, 1}));
  // which_match appends, so the 0 and 1 from the previous call would otherwise stay in front.
  out.clear();
  set->which_match("c", out);
  EXPECT_EQ(out, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(set->is_match("xyz"));

  // Multi-line "^" lets the match begin on the second line, at byte 7. Group 1 is the value alone,
  // bytes 24 to 27.
  auto re = Regex::compile("(?im-u)^\\s*excludesfile\\s*=\\s*(\\S+)\\s*$");
  ASSERT_TRUE(re.has_value());
  std::string text = "[core]\n  ExcludesFile = ~/x\n";
  auto g = re->find_group(text, 1);
  ASSERT_TRUE(g.has_value());
  // The pair holds start and end, not start and length.
  EXPECT_EQ(text.substr(g->first, g->second - g->first), "~/x");

  MultiLiteral ml({"aa", "a"});
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> hits;
  ml.for_each_overlapping(
      "aaa", [&](std::size_t k, std::size_t s, std::size_t e) { hits.emplace_back(k, s, e); });
  EXPECT_EQ(hits.size(), 5u);  // "aa" twice, "a" three times
}

// Every occurrence, overlapping and nested ones and duplicate literals included, against
// a plain search for each literal.
TEST(RegexAdapter, MultiLiteralFindsAllOccurrences) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // back on the next run.
  std::mt19937 rng(7);
  // A word has 0 to max characters, so empty literals and an empty haystack occur too. With just
  // four letters, repeats and literals inside one another are common.
  auto word = [&](std::size_t max) {
    std::string w(rng() % (max + 1), 'a');
    for (char& ch : w) ch = "ab./"[rng() % 4];
    return w;
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> lits;
    // Odd rounds take 1 to 40 literals and even rounds 1 to 4, so both large and small lists are
    // searched.
    std::size_t n = 1 + rng() % (round % 2 ? 40 : 4);
    for (std::size_t i = 0; i < n; ++i) lits.push_back(word(round % 5 == 0 ? 3 : 6));
    std::string hay = word(30);
    std::set<std::tuple<std::size_t, std::size_t, std::size_t>> want, got;
    // Searching again from at + 1 rather than from the end of the hit keeps overlaps: "aa" in
    // "aaa" is found at 0 and 1. An empty literal is found at each position up to the end of the
    // haystack, after which find gives npos and the loop stops.
    for (std::size_t k = 0; k < lits.size(); ++k)
      for (std::size_t at = hay.find(lits[k]); at != std::string::npos; at = hay.find(lits[k], at + 1))
        want.emplace(k, at, at + lits[k].size());
    MultiLiteral ml(lits);
    // A set hides repeats, so the calls are counted as well; an occurrence reported twice would
    // pass the comparison of sets but not this one.
    std::size_t calls = 0;
    ml.for_each_overlapping(hay, [&](std::size_t k, std::size_t s, std::size_t e) {
      got.emplace(k, s, e);
      ++calls;
    });
    EXPECT_EQ(got, want) << "hay " << hay << ", " << lits.size() << " literals";
    EXPECT_EQ(calls, want.size());
  }
}

// Sets large enough to nest alternations several levels deep, flags differing per pattern.
TEST(RegexAdapter, LargeSetReportsEveryMatch) {
  // 150 patterns are more than the 64 allowed in one alternation, so the root has none of its own.
  // Its children cover 0 to 63, 64 to 127 and 128 to 149, each split into eights and then single
  // patterns.
  std::vector<std::string> patterns;
  for (int i = 0; i < 150; ++i) {
    std::string n = std::to_string(i);
    // The three forms differ in flags and anchoring, so one haystack can hit several rows of the
    // tree: "x100" matches 1 and 10 in the first row, as "x1" and "x10" with a free ending, and
    // 100 in the second.
    patterns.push_back(i % 3 == 0   ? "(?-u)(?i)^.*X" + n + "$"
                       : i % 3 == 1 ? "(?-u)^x" + n + "[^/]*$"
                                    : "(?-u)^(?:/?|.*/)x" + n + "$");
  }
  auto set = RegexSet::compile(patterns);
  ASSERT_TRUE(set.has_value());
  std::vector<Regex> singles;
  // Dereferenced unchecked because RegexSet::compile above has already compiled each of these
  // patterns and would have failed.
  for (const auto& p : patterns) singles.push_back(*Regex::compile(p));
  for (const std::string hay : {"x1", "x12", "a/x14", "ax3", "x100", "x7/b", "x149", "nothing", ""}) {
    std::vector<std::size_t> want, got;
    for (std::size_t i = 0; i < singles.size(); ++i)
      if (singles[i].is_match(hay)) want.push_back(i);
    set->which_match(hay, got);
    // want is built in ascending order, so this checks the order of the reported numbers as well
    // as which they are.
    EXPECT_EQ(got, want) << hay;
    // is_match takes a node's alternation at its word without going down to single patterns, so it
    // could disagree with which_match.
    EXPECT_EQ(set->is_match(hay), !want.empty()) << hay;
  }
  // One bad pattern fails the whole set, even beside a good one.
  EXPECT_FALSE(RegexSet::compile({"(?-u)^a$", "(?-u)^(b$"}).has_value());
  // An empty set compiles, and its root covers no pattern, so it matches nothing, not even an
  // empty haystack.
  auto none = RegexSet::compile({});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->is_match(""));
}

}  // namespace
}  // namespace globset
