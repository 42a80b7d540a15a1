// Tests of the PCRE2 matcher's searches: iteration, captures, invalid UTF-8, errors and
// the match data pool.
#include "pcre2/pcre2_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "matcher/interpolate.h"
#include "pcre2/pcre2_matcher_builder.h"

namespace quenn_pcre2 {
namespace {

Pcre2Matcher build(const std::string& pattern, Pcre2Config config = {}) {
  auto m = Pcre2MatcherBuilder(config).build(std::vector<std::string>{pattern});
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().display());
  return std::move(*m);
}

std::vector<Match> all_matches(const Pcre2Matcher& m, std::string_view h, std::uint64_t start = 0) {
  std::vector<Match> out;
  auto r = m.each_match_in(h, start, [&](const Match& x) {
    out.push_back(x);
    return true;
  });
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().display());
  return out;
}

TEST(Pcre2Search, EachMatchInVisitsInOrderAndStepsOverEmptyMatches) {
  struct Case {
    std::string pattern;
    std::string haystack;
    std::uint64_t start;
    std::vector<Match> want;
  };
  const Case cases[] = {
      {"a*", "baaa", 0, {{0, 0}, {1, 4}}},
      {"", "ab", 0, {{0, 0}, {1, 1}, {2, 2}}},
      {"", "ab", 2, {{2, 2}}},
      {"", "", 0, {{0, 0}}},
      {"x", "", 0, {}},
      {"foo", "foo\nfoo", 0, {{0, 3}, {4, 7}}},
      // Multi-line is always on, and ^ holds after a final newline too, as the built-in
      // engine's does: that is where an empty line starts in a subject cut at its end.
      {"^", "a\nb\n", 0, {{0, 0}, {2, 2}, {4, 4}}},
      {"\\bo\\w*", "foo oo", 1, {{4, 6}}},             // the byte before start counts
      {"(?<=a)b", "ab", 1, {{1, 2}}},                  // look-behind sees before start
      // Empty matches never land inside a multi-byte character.
      {"", "a\xC3\xA9" "b", 0, {{0, 0}, {1, 1}, {3, 3}, {4, 4}}},
      {"x*", "\xE2\x82\xAC\xE2\x82\xAC", 0, {{0, 0}, {3, 3}, {6, 6}}},
      {"(?<=\xC3\xA9)", "a\xC3\xA9" "b", 0, {{3, 3}}},
      // Invalid UTF-8 is a barrier that nothing matches, not an error.
      {"\\w+", "ab\xFF" "cd", 0, {{0, 2}, {3, 5}}},
      {"a.b", "a\xFF" "b a\xC3\xA9" "b", 0, {{4, 8}}},
      {"[^x]", "\xFF", 0, {}},
      {"", "\xFF", 0, {{0, 0}, {1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("/" + c.pattern + "/ over \"" + c.haystack + "\"");
    EXPECT_EQ(all_matches(build(c.pattern), c.haystack, c.start), c.want);
  }
}

TEST(Pcre2Search, StartInsideACharacterMovesToTheNextOne) {
  // PCRE2 accepts such an offset in UTF mode without an error, but left alone its JIT
  // reports an empty match inside the character.
  const std::string h = "a\xC3\xA9" "b\xF0\x9F\x98\x80";
  struct Case {
    std::string pattern;
    std::uint64_t start;
    std::optional<Match> want;
  };
  const Case cases[] = {
      {"", 2, Match(3, 3)},
      {"(?<=\xC3\xA9)", 2, Match(3, 3)},
      {"", 5, Match(8, 8)},
      {"", 7, Match(8, 8)},
      {"\\w", 2, Match(3, 4)},
      {"", 8, Match(8, 8)},
  };
  for (const auto& c : cases) {
    auto r = build(c.pattern).find_from(h, c.start);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(*r, c.want) << c.pattern << " from " << c.start;
  }
  // Without Unicode every byte is a character.
  Pcre2Config bytes;
  bytes.unicode = false;
  EXPECT_EQ(*build("", bytes).find_from(h, 2), Match(2, 2));
}

TEST(Pcre2Search, FindFromEdges) {
  Pcre2Matcher empty = build("x*");
  EXPECT_EQ(*empty.find_from("", 0), Match(0, 0));
  EXPECT_EQ(*empty.find_from("ab", 2), Match(2, 2));
  EXPECT_EQ(*build("x").find_from("", 0), std::nullopt);
  EXPECT_EQ(*build("b$").find_from("ab", 2), std::nullopt);
  EXPECT_TRUE(*build("b").has_match("abc"));
  EXPECT_FALSE(*build("d").has_match("abc"));
  EXPECT_FALSE(build("x").line_terminator().has_value());
  EXPECT_FALSE(build("x").never_matching_bytes().has_value());
}

TEST(Pcre2SearchDeathTest, StartBeyondTheHaystackIsFatal) {
  EXPECT_DEATH((void)build("x").find_from("ab", 3), "beyond the haystack");
}

TEST(Pcre2Search, CapturesAndReplacement) {
  Pcre2Matcher m = build("(?<year>\\d+)-(?<month>\\d+)(-x)?");
  auto groups = m.new_capture_groups();
  ASSERT_TRUE(groups.has_value());
  EXPECT_EQ(groups->len(), 4u);
  std::string_view h = "on 2024-05 and 1999-12-x";
  ASSERT_TRUE(*m.captures_from(h, 0, *groups));
  EXPECT_EQ(groups->get(0), Match(3, 10));
  EXPECT_EQ(groups->get(1), Match(3, 7));
  EXPECT_EQ(groups->get(2), Match(8, 10));
  EXPECT_EQ(groups->get(3), std::nullopt);  // did not take part
  EXPECT_EQ(groups->get(4), std::nullopt);  // no such group
  EXPECT_FALSE(*m.captures_from("none", 0, *groups));

  std::string out;
  auto r = m.each_capture_match_in(h, 0, *groups, [&](const Pcre2CaptureGroups& g) {
    out.append("[");
    quenn_matcher::expand_replacement("$month/$year$3", m, g, h, out);
    out.append("]");
    return true;
  });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(out, "[05/2024][12/1999-x]");
}

TEST(Pcre2Search, CatastrophicBacktrackingIsAnError) {
  Pcre2Matcher m = build("(?:a|a)+$");
  std::string line(64, 'a');
  line += "b";
  auto r = m.find_from(line, 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display().rfind("PCRE2: error matching: ", 0), 0u) << r.error().display();
  EXPECT_EQ(quenn_matcher::to_io_error(r.error()).display(), r.error().display());
  // The iteration ends with the same error, and a line test passes it on.
  auto it = m.each_match_in(line, 0, [](const Match&) { return true; });
  ASSERT_FALSE(it.has_value());
  EXPECT_EQ(it.error(), r.error());
  EXPECT_FALSE(m.has_match(line).has_value());
  // A failed search leaves the matcher usable.
  EXPECT_EQ(*m.find_from("aa", 0), Match(0, 2));
}

TEST(Pcre2Pool, OneBlockPerCloneUsedByOneThread) {
  Pcre2Matcher m = build("b");
  EXPECT_EQ(m.pooled_blocks_created(), 0u);
  for (int i = 0; i < 100; ++i) (void)m.has_match("abc");
  (void)all_matches(m, "bbbbbb");
  EXPECT_EQ(m.pooled_blocks_created(), 1u);
  Pcre2Matcher clone = m;
  EXPECT_EQ(clone.pooled_blocks_created(), 0u);
  EXPECT_EQ(clone.pattern(), m.pattern());
  std::thread([&] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(*clone.has_match("abc"));
  }).join();
  EXPECT_EQ(clone.pooled_blocks_created(), 1u);
  EXPECT_EQ(m.pooled_blocks_created(), 1u);
}

TEST(Pcre2Pool, ConcurrentSearchesGetBlocksOfTheirOwn) {
  Pcre2Matcher m = build("x");
  // The block goes back before the visitor runs, so a visitor that searches again
  // reuses it.
  (void)m.each_match_in("xx", 0, [&](const Match&) { return *m.has_match("x"); });
  EXPECT_EQ(m.pooled_blocks_created(), 1u);

  // Threads sharing one clone each hold their own block while they search.
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::string h(1000 + t, 'a');
      h += 'x';
      for (int i = 0; i < 500; ++i) {
        auto r = m.find_from(h, 0);
        if (!r || *r != Match(1000 + t, 1001 + t)) ok = false;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_TRUE(ok);
  EXPECT_LE(m.pooled_blocks_created(), 5u);
}

TEST(Pcre2Pool, BlocksLentAtOnceAreDistinctAndReused) {
  Pcre2Matcher m = build("x");
  int err = 0;
  PCRE2_SIZE off = 0;
  CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>("x"), 1, 0, &err, &off, nullptr));
  ASSERT_TRUE(code);
  MatchDataPool pool(code.get(), false, 1 << 20);
  {
    auto a = pool.take();
    MatchDataBlock* other = nullptr;
    std::thread([&] {
      auto b = pool.take();
      other = &b.block();
    }).join();
    EXPECT_NE(&a.block(), other);
    auto nested = pool.take();
    EXPECT_NE(&a.block(), &nested.block());
  }
  EXPECT_EQ(pool.blocks_created(), 2u);
  for (int i = 0; i < 10; ++i) {
    auto a = pool.take();
    std::thread([&] { auto b = pool.take(); }).join();
  }
  EXPECT_EQ(pool.blocks_created(), 2u);
}

}  // namespace
}  // namespace quenn_pcre2
