// Which trees the literal searchers run alone, and random literal sets (case variants,
// words inside and around one another, non-ASCII words, whole-word and whole-line bounds)
// searched by them and by the PikeVM side by side.
#include "rx/literal_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "rx/regex.h"
#include "rx/regex_pattern.h"
#include "rx/translate.h"
#include "rx/utf8.h"

namespace rx {
namespace {

// Parses a pattern into the tree the planner takes. ASSERT macros return without a value and
// cannot be used in a function that returns one, so a pattern that fails to parse is recorded by
// EXPECT and comes back as the fail node, and the calling test runs on.
Hir tree_of(const std::string& pattern, bool icase = false, bool unicode = true) {
  TranslateOptions t;
  t.case_insensitive = icase;
  t.unicode = unicode;
  t.utf8 = false;
  auto h = parse_to_hir(pattern, {}, t);
  EXPECT_TRUE(h) << pattern;
  return h ? *h : Hir::fail();
}

// Two rows that turn on member counts: [a-z]{2}é refuses units because [a-z] is not the case
// closure of a, then becomes a run of four positions, two classes and the two bytes of é. a{3}
// gives three positions of one member each, which a run does not accept.
TEST(LiteralPlan, RecognisedShapes) {
  enum class Want { None, Plain, Units, Run };
  struct Case {
    std::string pattern;
    bool icase;
    Want want;
    std::optional<Look> start, end;
  } cases[] = {
      {"foo|bar", false, Want::Plain, {}, {}},
      {"foo", true, Want::Units, {}, {}},
      {"(?i)foo|Bar", false, Want::Units, {}, {}},
      {"\\b{start-half}(?:foo|bar)\\b{end-half}", false, Want::Plain, Look::WordStartHalfUnicode,
       Look::WordEndHalfUnicode},
      {"\\b{start-half}(?:foo|bar)\\b{end-half}", true, Want::Units, Look::WordStartHalfUnicode,
       Look::WordEndHalfUnicode},
      {"(?m:^)(?:foo|bar)(?m:$)", true, Want::Units, Look::StartLF, Look::EndLF},
      {"(?mR:^)foo", false, Want::Plain, Look::StartCRLF, {}},
      {"\\bkelvin\\b", true, Want::Units, Look::WordUnicode, Look::WordUnicode},
      {"straße|σοφία", true, Want::Units, {}, {}},
      {"", false, Want::Plain, {}, {}},
      // The case-sensitive K is also a member of the folded k: one character, two units.
      {"(?i:k)|K", false, Want::None, {}, {}},
      // Fixed-length runs of single-byte classes.
      {"[A-Z]{4}[0-9]{3}", false, Want::Run, {}, {}},
      {"[ab]c", false, Want::Run, {}, {}},
      {"\\b[a-f0-9]{8}\\b", false, Want::Run, Look::WordUnicode, Look::WordUnicode},
      {"(?-u:\\d{3}-\\d{4})", false, Want::Run, {}, {}},
      {"[a-z]{2}é", false, Want::Run, {}, {}},
      // Unicode digits are not single bytes; (?i)k holds the Kelvin sign.
      {"\\d{3}-\\d{4}", false, Want::None, {}, {}},
      {"(?i)k[0-9]", false, Want::None, {}, {}},
      {"a{3}", false, Want::None, {}, {}},
      // Not literal sets: repetitions of any length, captures, inner assertions.
      {"fo+", false, Want::None, {}, {}},
      {"[ab]{1,3}", false, Want::None, {}, {}},
      {"(foo)|bar", false, Want::None, {}, {}},
      {"foo\\bbar", false, Want::None, {}, {}},
      {"\\b{start-half}\\b{end-half}", false, Want::None, {}, {}},
      {"\\b(?:|foo)\\b", false, Want::None, {}, {}},
      // ASCII word assertions tell the Kelvin sign from k.
      {"(?-u:\\b)(?i:k)", false, Want::None, {}, {}},
  };
  for (const auto& c : cases) {
    auto plan = plan_literals(tree_of(c.pattern, c.icase), '\n');
    if (c.want == Want::None) {
      EXPECT_FALSE(plan) << c.pattern;
      // There is no plan to dereference, so the field checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(plan) << c.pattern;
    // Plain has no check of its own: it is the case where units are absent and the run is empty,
    // so these two lines together tell the three kinds apart.
    EXPECT_EQ(plan->units.has_value(), c.want == Want::Units) << c.pattern;
    EXPECT_EQ(!plan->run.empty(), c.want == Want::Run) << c.pattern;
    EXPECT_EQ(plan->bounds.start, c.start) << c.pattern;
    EXPECT_EQ(plan->bounds.end, c.end) << c.pattern;
  }
}

TEST(LiteralPlan, SetsOfTheTreeAreExact) {
  auto plan = plan_literals(tree_of("(?i)ks|É|x_1"), '\n');
  ASSERT_TRUE(plan && plan->units);
  const auto& set = *plan->units;
  ASSERT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.single_bytes());
  // Literals hold indices into the set's units, so the k-th character of a literal takes two
  // lookups.
  auto unit = [&](size_t lit, size_t k) { return set.units()[set.literals()[lit][k]]; };
  // Encodings are listed in code point order, the order in which the builder walks the class
  // ranges: K, k, then the Kelvin sign with its three bytes.
  EXPECT_EQ(unit(0, 0), (prefilter::Unit{"K", "k", "\xE2\x84\xAA"}));
  EXPECT_EQ(unit(0, 1), (prefilter::Unit{"S", "s", "\xC5\xBF"}));
  EXPECT_EQ(unit(1, 0), (prefilter::Unit{"\xC3\x89", "\xC3\xA9"}));
  // The underscore has no other case, so it reaches the builder as part of a literal and becomes a
  // unit with a single encoding.
  EXPECT_EQ(unit(2, 1), (prefilter::Unit{"_"}));
  // A class counts as one byte however long its encodings are, and a literal counts its own bytes:
  // ks gives 2, É gives 1, x gives 1 and _1 gives 2.
  EXPECT_EQ(plan->bytes, 6u);
  // Without Unicode, folding stays within ASCII and units are bytes.
  auto ascii = plan_literals(tree_of("ks", true, false), '\n');
  ASSERT_TRUE(ascii && ascii->units);
  // The folded k is now the byte class of K and k; the Kelvin sign, whose encoding is longer than
  // a byte, is not in it.
  EXPECT_TRUE(ascii->units->single_bytes());
}

// Words over a small alphabet, so that they overlap, contain and extend one another, in
// every case and with the letters that fold to characters of other lengths.
struct RandomWords {
  // Every choice comes from this one seeded stream, and one test also draws from it directly.
  // Adding, removing or reordering a draw changes all later rounds, and with them the counts the
  // tests check at their ends.
  std::mt19937 rng;
  explicit RandomWords(uint32_t seed) : rng(seed) {}

  std::string word() {
    static const char* kChars[] = {"a", "b", "k", "s", "K", "S", "é", "É", "σ", "ς", "_", "1", "ß"};
    std::string w;
    // The first six entries of the table must stay the ASCII letters: two draws in three pick
    // among those alone, the third among all 13. This keeps words similar enough to overlap. A
    // word has one to four characters and is never empty.
    for (size_t n = 1 + rng() % 4; n > 0; --n) w += kChars[rng() % (rng() % 3 ? 6 : std::size(kChars))];
    return w;
  }
  std::string hay() {
    // Besides whole characters the pieces include \xff, which never occurs in UTF-8, and \xCF, the
    // lead byte of σ and ς on its own, so the searchers also meet broken encodings. CR and LF come
    // both singly and as a pair, for the two kinds of line bounds.
    static const char* kPieces[] = {"a", "b", "k", "K", "s", "S", "\xE2\x84\xAA", "\xC5\xBF", "é", "É", "σ", "Σ",
                                    "ς", "ß", "ẞ", " ", "\n", "\r\n", "\r", "_", "1", "-", "\xff", "\xCF", "☃"};
    std::string h;
    for (size_t n = rng() % 40; n > 0; --n) h += kPieces[rng() % std::size(kPieces)];
    return h;
  }
  // Alternatives, each maybe in its own case group, maybe between bounds.
  std::string pattern(bool& icase) {
    std::string alts;
    // One pattern in four is a big set of 60 to 89 alternatives; the others have one to six.
    const size_t n = rng() % 4 == 0 ? 60 + rng() % 30 : 1 + rng() % 6;
    const bool mixed = rng() % 4 == 0;
    for (size_t i = 0; i < n; ++i) {
      if (i) alts += "|";
      std::string w = word();
      // The condition groups as (mixed && rng() % 2), so a number is drawn here only for mixed
      // patterns.
      alts += mixed && rng() % 2 ? "(?i:" + w + ")" : w;
    }
    // Mixed patterns stay case-sensitive as a whole, since a global flag would fold the words
    // outside the groups too. Of the other three quarters two thirds fold, so half of all patterns
    // do.
    icase = !mixed && rng() % 3 != 0;
    static const char* kBounds[][2] = {{"", ""},
                                       {"\\b{start-half}", "\\b{end-half}"},
                                       {"(?m:^)", "(?m:$)"},
                                       {"(?mR:^)", "(?mR:$)"},
                                       {"\\b", "\\b"},
                                       {"(?-u:\\b{start-half})", "(?-u:\\b{end-half})"},
                                       {"", "(?m:$)"}};
    const auto& b = kBounds[rng() % std::size(kBounds)];
    // The group makes the bounds apply to all alternatives, as | binds more loosely than
    // concatenation. It must not capture, because the planner refuses trees with captures.
    return std::string(b[0]) + "(?:" + alts + ")" + b[1];
  }
};

TEST(LiteralPlan, RandomSetsAgreeWithThePikeVm) {
  RandomWords r(41);
  PatternOptions pike;
  // With these three engines off the reference side is left to the PikeVM, independent of the
  // literal searchers under test.
  pike.regex.use_dfa = false;
  pike.regex.use_backtrack = false;
  pike.regex.use_prefilter = false;
  int planned = 0, searched = 0;
  for (int round = 0; round < 1500; ++round) {
    bool icase = false;
    const std::string pattern = r.pattern(icase);
    PatternOptions fast;
    fast.case_insensitive = icase;
    // The reference options outlive the round, so the flag has to be set each time, also when it
    // is false.
    pike.case_insensitive = icase;
    auto got = compile_pattern(pattern, fast);
    auto want = compile_pattern(pattern, pike);
    ASSERT_TRUE(got && want) << pattern;
    if (got->strategy_name() == "literals") ++planned;
    for (int h = 0; h < 8; ++h) {
      const std::string hay = r.hay();
      // Starts advance by bytes, so some fall inside a character, and the last one leaves nothing
      // to search.
      for (size_t from = 0; from <= hay.size(); ++from) {
        // The whole haystack goes in with an offset, not a substring, so the bytes before the
        // start remain there for the bounds to look at.
        Input in(hay, from, hay.size());
        auto m = want->find(in);
        ASSERT_EQ(got->find(in), m) << pattern << " icase " << icase << " on " << ::testing::PrintToString(hay)
                                    << " from " << from;
        ASSERT_EQ(got->find_end(in), m ? std::optional<size_t>(m->end) : std::nullopt) << pattern;
        // Ends the search halfway through the rest: from 4 in a haystack of 10 bytes it ends at 7,
        // which can cut through a word or a character.
        Input to(hay, from, from + (hay.size() - from) / 2);
        ASSERT_EQ(got->find(to), want->find(to)) << pattern << " to " << to.end;
        in.anchored = true;
        ASSERT_EQ(got->find(in), want->find(in)) << pattern << " anchored at " << from;
        ++searched;
      }
    }
  }
  // Most random sets are literal sets; the rest share a unit's character with a literal.
  EXPECT_GT(planned, 1000);
  // Guards against a test that passes by searching little. There are 12000 haystacks averaging
  // about 20 pieces, and each adds one search more than its length in bytes.
  EXPECT_GT(searched, 100000);
}

// The tree the matcher assembles from plain words under case folding: one class of its
// cases per character, between the bounds.
Hir folded_words_tree(const std::vector<std::string>& words, bool unicode, const prefilter::Bounds& b) {
  TranslateCache folded;
  std::vector<Hir> alts;
  for (const std::string& w : words) {
    std::vector<Hir> pieces;
    for (size_t i = 0; i < w.size();) {
      // The result is used unchecked, so the words must be valid UTF-8. The loop header has no
      // increment; the index moves on by the length of the decoded character.
      auto d = decode_utf8(std::string_view(w).substr(i));
      pieces.push_back(folded.case_folded(d->cp, unicode));
      i += d->len;
    }
    alts.push_back(Hir::concat(std::move(pieces)));
  }
  Hir tree = Hir::alternation(std::move(alts));
  // Only the start is tested, yet the end is dereferenced below: bounds must have both assertions
  // or neither.
  if (!b.start) return tree;
  return Hir::concat({Hir::look(*b.start), std::move(tree), Hir::look(*b.end)});
}

TEST(LiteralPlan, CaseFoldedWordsPlanAsTheirTree) {
  RandomWords r(47);
  static const std::optional<Look> kBounds[][2] = {{std::nullopt, std::nullopt},
                                                   {Look::StartLF, Look::EndLF},
                                                   {Look::StartCRLF, Look::EndCRLF},
                                                   {Look::WordStartHalfAscii, Look::WordEndHalfAscii},
                                                   {Look::WordStartHalfUnicode, Look::WordEndHalfUnicode}};
  RegexConfig pike;
  pike.use_dfa = false;
  pike.use_backtrack = false;
  pike.use_prefilter = false;
  int planned = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> words;
    const size_t n = round % 5 == 0 ? 50 + r.rng() % 50 : 1 + r.rng() % 6;
    for (size_t i = 0; i < n; ++i) {
      static const char* kOthers[] = {"", "€", "x", "ǅ", "-"};
      // One word in eight comes from this list. The empty word is refused between bounds but
      // allowed without them if another word brings a class; € and - have no cases, and ǅ has
      // three.
      words.push_back(r.rng() % 8 ? r.word() : kOthers[r.rng() % std::size(kOthers)]);
    }
    const bool unicode = r.rng() % 4 != 0;
    const auto& lk = kBounds[r.rng() % std::size(kBounds)];
    const prefilter::Bounds bounds{lk[0], lk[1], '\n'};
    const Hir tree = folded_words_tree(words, unicode, bounds);
    const std::string label = ::testing::PrintToString(words) + (unicode ? " unicode" : " bytes") + " bounds " +
                              std::to_string(&lk - &kBounds[0]);
    auto want = plan_literals(tree, '\n');
    auto got = plan_case_folded_words(words, unicode, bounds);
    // Taken exactly where the tree plans as units; then the very same plan.
    ASSERT_EQ(got.has_value(), want && want->units) << label;
    // Sets without a units plan on either side end here, for instance words made only of
    // characters without cases.
    if (!got) continue;
    ++planned;
    // The comparison is ordered, here and for the literals below, which refer to units by index.
    // Both ways of planning must therefore create their units in the same sequence.
    ASSERT_TRUE(std::ranges::equal(got->units->units(), want->units->units())) << label;
    ASSERT_TRUE(std::ranges::equal(got->units->literals(), want->units->literals())) << label;
    ASSERT_EQ(got->bytes, want->bytes) << label;
    ASSERT_EQ(got->bounds.start, want->bounds.start) << label;
    ASSERT_EQ(got->bounds.end, want->bounds.end) << label;
    // One side is compiled from the words' plan alone, the other from the tree, so the search also
    // checks that the plan means what the tree means.
    auto fast = Regex::compile_literals(*got);
    auto slow = Regex::compile(tree, pike);
    ASSERT_TRUE(fast && slow) << label;
    ASSERT_EQ(fast->strategy_name(), "literals");
    for (int h = 0; h < 4; ++h) {
      const std::string hay = r.hay();
      for (size_t from = 0; from <= hay.size(); ++from) {
        Input in(hay, from, hay.size());
        ASSERT_EQ(fast->find(in), slow->find(in)) << label << " on " << ::testing::PrintToString(hay) << " from " << from;
      }
    }
  }
  EXPECT_GT(planned, 1000);
}

TEST(LiteralPlan, RandomRunsAgreeWithThePikeVm) {
  // Runs of classes that overlap one another and the literals around them, repeated, in
  // both Unicode modes and between bounds; the haystacks are long enough for the vector
  // scan and full of near misses.
  std::mt19937 rng(43);
  // Some pieces depend on the mode: [^a] is a class of single bytes without Unicode, but with it
  // holds characters beyond ASCII and rules out a run. Such patterns are still compared, only by
  // another strategy.
  static const char* kPieces[] = {"[a-c]", "[^a]", "[0-9]", "[ab]", "a", "b", "[a-z]", "(?-u:\\d)", "[\\x00-\\x7f]",
                                  "[c-e]{2}", "b{3}", "[a-c0-2]{2}", "-", "[^\\n]"};
  static const char* kBounds[][2] = {{"", ""}, {"\\b", "\\b"}, {"(?m:^)", "(?m:$)"}, {"\\b{start-half}", ""}};
  PatternOptions pike;
  pike.regex.use_dfa = false;
  pike.regex.use_backtrack = false;
  pike.regex.use_prefilter = false;
  int runs = 0;
  for (int round = 0; round < 400; ++round) {
    std::string pattern;
    for (size_t n = 2 + rng() % 6; n > 0; --n) pattern += kPieces[rng() % std::size(kPieces)];
    const auto& b = kBounds[rng() % std::size(kBounds)];
    pattern = std::string(b[0]) + pattern + b[1];
    PatternOptions fast;
    // One draw sets both sides, since the two modes give the same pattern different matches.
    fast.unicode = pike.unicode = rng() % 2 == 0;
    auto got = compile_pattern(pattern, fast);
    auto want = compile_pattern(pattern, pike);
    ASSERT_TRUE(got && want) << pattern;
    if (got->strategy_name() == "literals") ++runs;
    for (int h = 0; h < 4; ++h) {
      std::string hay(rng() % 200, 'a');
      // The 13 outcomes are the 12 bytes written here and, at index 12, the terminating zero of
      // the string. No continuation byte is among them, so \xc3 is always a broken character.
      for (auto& ch : hay) ch = "abcde012-\n \xc3"[rng() % 13];
      // The step of one to four bytes is drawn anew each time, so the end of the haystack is not
      // always tried.
      for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 4) {
        Input in(hay, from, hay.size());
        ASSERT_EQ(got->find(in), want->find(in))
            << pattern << " on " << ::testing::PrintToString(hay) << " from " << from;
        in.anchored = true;
        ASSERT_EQ(got->find(in), want->find(in)) << pattern << " anchored at " << from;
      }
    }
  }
  // Fails if the planner stops recognising runs, which the comparisons alone would not show, as
  // they also hold for other strategies.
  EXPECT_GT(runs, 250);
}

}  // namespace
}  // namespace rx
