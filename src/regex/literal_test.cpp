// Tests of inner-literal extraction, the sequence judgements and the fast line regex.
#include "regex/literal.h"

#include <gtest/gtest.h>

#include "rx/byte_ranks.h"
#include "regex/test_support.h"
#include "rx/translate.h"

namespace quenn_regex {
namespace {

rx::Hir tree_of(std::string_view pattern) {
  rx::TranslateOptions o;
  o.multi_line = true;
  o.utf8 = false;
  auto h = rx::parse_to_hir(pattern, {}, o);
  EXPECT_TRUE(h) << pattern;
  return *h;
}

// The true is the prefix flag, which the union test clears on one side to see the result lose it.
InnerSeq seq_of(std::vector<rx::Literal> lits) { return InnerSeq{rx::Seq(std::move(lits)), true}; }

// Spreads i over the leading bytes so that the literals differ: with len 3, i = 27 gives "Bb1".
// len must be at least 1, because of the modulus and the write to s[0].
std::vector<rx::Literal> n_literals(std::size_t n, std::size_t len, char tag = 'a') {
  std::vector<rx::Literal> out;
  for (std::size_t i = 0; i < n; ++i) {
    std::string s(len, tag);
    s[0] = static_cast<char>('A' + i / 26);
    s[1 % len] = static_cast<char>('a' + i % 26);
    if (len > 2) s[2] = static_cast<char>('0' + i % 10);
    out.push_back(rx::Literal::exact(s));
  }
  return out;
}

TEST(InnerLiteralExtractorTest, ExtractsFromTrees) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\\w+foo\\d+bar", "Seq[I(\"foo\")]"},
      {"[abc]x", "Seq[E(\"ax\"), E(\"bx\"), E(\"cx\")]"},
      {"[a-z]x", "Seq[I(\"x\")]"},
      {"a{3}", "Seq[E(\"aaa\")]"},
      {"a{12}", "Seq[I(\"aaaaaaaaaa\")]"},
      {"(?:ab){2,5}", "Seq[I(\"abab\")]"},
      {"a*b", "Seq[I(\"a\"), E(\"b\")]"},
      {"a+", "Seq[I(\"a\")]"},
      {"a?b", "Seq[E(\"ab\"), E(\"b\")]"},
      {"a??b", "Seq[E(\"b\"), E(\"ab\")]"},
      {"(foo|bar)\\s+(baz|quux)", "Seq[I(\"foo\"), I(\"bar\")]"},
      {"\\bhello\\b", "Seq[E(\"hello\")]"},
      {"(?-u:[^\\x00-\\xFF])", "Seq[]"},
      {"\\w+", "Seq[inf]"},
      {"[é]", "Seq[E(\"\\xC3\\xA9\")]"},
      {"(?:a|b)(?:c|d)", "Seq[E(\"ac\"), E(\"ad\"), E(\"bc\"), E(\"bd\")]"},
  };
  InnerLiteralExtractor ex;
  for (const auto& [pattern, want] : cases)
    EXPECT_EQ(ex.extract(tree_of(pattern)).seq.debug(), want) << pattern;
}

TEST(InnerLiteralExtractorTest, LongLiteralsAreCutAndSurrogatesSkipped) {
  InnerLiteralExtractor ex;
  // The range holds U+D7FF and two surrogates, which have no UTF-8 form. Only the bytes ED 9F BF
  // remain, and they stay exact.
  InnerSeq cps = ex.extract(rx::Hir::codepoints(rx::CodepointClass::of(0xD7FF, 0xD801)));
  EXPECT_EQ(cps.seq.debug(), "Seq[E(\"\\xED\\x9F\\xBF\")]");
  // Of 150 bytes the first 100 are kept, and the cut makes the literal inexact.
  InnerSeq s = ex.extract(rx::Hir::literal(std::string(150, 'q')));
  EXPECT_EQ(s.seq.literals()[0], rx::Literal::inexact(std::string(100, 'q')));
}

TEST(InnerLiteralExtractorTest, UnionCutsToFourBytesOrGivesUp) {
  InnerLiteralExtractor ex;
  // 40 + 30 six-byte literals (70 > 64) sharing few four-byte prefixes: cut, deduped on
  // each side, and then held.
  auto grouped = [](std::size_t n, std::string stem) {
    std::vector<rx::Literal> out;
    // The fourth byte changes once in ten literals. 40 of them give preA to preD and 30 give zzzA
    // to zzzC, so cutting to four bytes leaves 4 + 3 = 7 literals.
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(rx::Literal::exact(stem + char('A' + i / 10) + char('a' + i % 10) + 'z'));
    return out;
  };
  InnerSeq u = ex.union_(seq_of(grouped(40, "pre")), seq_of(grouped(30, "zzz")));
  EXPECT_EQ(u.seq.debug(),
            "Seq[I(\"preA\"), I(\"preB\"), I(\"preC\"), I(\"preD\"), I(\"zzzA\"), "
            "I(\"zzzB\"), I(\"zzzC\")]");
  // Distinct in their first four bytes: too many remain.
  std::vector<rx::Literal> wide;
  // The first two bytes already differ for each i, as in "Aaxyz" and "Baxyz" for 0 and 26. Cutting
  // to four bytes merges none of the 70, which is still above 64, so the union becomes infinite.
  for (int i = 0; i < 70; ++i) wide.push_back(rx::Literal::exact(std::string{char('A' + i / 26), char('a' + i % 26), 'x', 'y', 'z'}));
  std::vector<rx::Literal> first(wide.begin(), wide.begin() + 40), second(wide.begin() + 40, wide.end());
  EXPECT_FALSE(ex.union_(seq_of(first), seq_of(second)).seq.is_finite());
  InnerSeq b = seq_of(n_literals(2, 3));
  // One side without the flag is enough to clear it on the union.
  b.prefix = false;
  EXPECT_FALSE(ex.union_(seq_of(n_literals(2, 3)), b).prefix);
}

TEST(InnerLiteralExtractorTest, CrossOfTooManyMakesTheSecondInfinite) {
  InnerLiteralExtractor ex;
  // 9 × 8 = 72 products exceed the limit of 64. The second side then counts as infinite, so the
  // nine literals of the first stay as they are but lose their exactness.
  InnerSeq c = ex.cross(seq_of(n_literals(9, 3)), seq_of(n_literals(8, 3, 'b')));
  ASSERT_TRUE(c.seq.is_finite());
  EXPECT_EQ(c.seq.len(), 9u);
  for (const rx::Literal& l : c.seq.literals()) EXPECT_FALSE(l.is_exact());

  std::vector<rx::Literal> with_empty = n_literals(8, 3);
  // Eight literals and the empty one again make 9 × 8 = 72. An empty literal followed by anything
  // says nothing about the text, so here the whole result turns infinite.
  with_empty.push_back(rx::Literal::exact(""));
  EXPECT_FALSE(ex.cross(seq_of(with_empty), seq_of(n_literals(8, 3, 'b'))).seq.is_finite());

  // Within the limit: exact literals extended in order, inexact ones kept.
  InnerSeq a = seq_of({rx::Literal::exact("a"), rx::Literal::inexact("b")});
  InnerSeq bc = seq_of({rx::Literal::exact("x"), rx::Literal::inexact("y")});
  // ay is inexact because y is. b is not extended, since an inexact literal already has unknown
  // text after it, and it keeps its place after the products of a.
  EXPECT_EQ(ex.cross(a, bc).seq.debug(), "Seq[E(\"ax\"), I(\"ay\"), I(\"b\")]");
}

TEST(InnerSeqTest, ChoosePrefersLongerThenMoreLiterals) {
  InnerSeq abc = seq_of({rx::Literal::exact("abc")});
  InnerSeq xyz = seq_of({rx::Literal::exact("xyz"), rx::Literal::exact("wxyz")});
  InnerSeq abcd = seq_of({rx::Literal::exact("abcd")});
  // The shortest literal has three bytes on both sides, so the larger count wins. In the next
  // check a shortest length of four beats three, although that side holds fewer literals. The
  // winner comes back inexact even when its literals went in exact.
  EXPECT_EQ(InnerSeq::choose(abc, xyz).seq.debug(), "Seq[I(\"xyz\"), I(\"wxyz\")]");
  EXPECT_EQ(InnerSeq::choose(abcd, xyz).seq.debug(), "Seq[I(\"abcd\")]");
  EXPECT_EQ(InnerSeq::choose(InnerSeq::infinite(), abc).seq.debug(), "Seq[I(\"abc\")]");
  EXPECT_EQ(InnerSeq::choose(seq_of({rx::Literal::exact(" ")}), abc).seq.debug(),
            "Seq[I(\"abc\")]");
  EXPECT_EQ(InnerSeq::choose(InnerSeq::empty(), abc).seq.debug(), "Seq[I(\"abc\")]");
  // Equal in length and in count, so the first argument is kept.
  EXPECT_EQ(InnerSeq::choose(abc, seq_of({rx::Literal::exact("xyz")})).seq.debug(),
            "Seq[I(\"abc\")]");
}

TEST(InnerSeqTest, GoodAndReallyGood) {
  // The one-literal cases differ only in their bytes, which shows that a single byte is judged by
  // how common it is: e and the space fail while x passes.
  auto one = [](std::string s) { return seq_of({rx::Literal::exact(s)}); };
  EXPECT_FALSE(one("e").is_good());
  EXPECT_FALSE(one(" ").is_good());
  EXPECT_FALSE(one("").is_good());
  EXPECT_FALSE(one("\xC3").is_good());
  EXPECT_TRUE(one("x").is_good());
  // Pins the rank of x, so that a change to the rank table shows up here and not only as a changed
  // judgement.
  EXPECT_EQ(rx::byte_frequency_rank('x'), 240);
  EXPECT_LT(rx::byte_frequency_rank('a'), 250);
  EXPECT_LT(rx::byte_frequency_rank('\n'), 250);
  // Four single-byte literals are too many, and the same list without q passes. With two-byte
  // literals the limit is higher: 64 pass and 65 fail.
  EXPECT_FALSE(seq_of({rx::Literal::exact("x"), rx::Literal::exact("y"), rx::Literal::exact("z"),
                       rx::Literal::exact("q")})
                   .is_good());
  EXPECT_TRUE(seq_of({rx::Literal::exact("x"), rx::Literal::exact("y"), rx::Literal::exact("z")}).is_good());
  EXPECT_TRUE(seq_of(n_literals(64, 2)).is_good());
  EXPECT_FALSE(seq_of(n_literals(65, 2)).is_good());
  EXPECT_FALSE(InnerSeq::infinite().is_good());
  EXPECT_FALSE(InnerSeq::empty().is_good());

  // The stricter judgement takes eight literals of three bytes but not nine, and refuses two-byte
  // literals even when there are only two.
  EXPECT_TRUE(seq_of(n_literals(8, 3)).is_really_good());
  EXPECT_FALSE(seq_of(n_literals(9, 3)).is_really_good());
  EXPECT_FALSE(seq_of(n_literals(2, 2)).is_really_good());
}

TEST(FastLineRegexTest, BuiltOnlyWhenItHelps) {
  struct Case {
    std::string pattern;
    bool word = false;
    bool multiline = false;
    std::string trace;  // the deciding TRACE line, or the DEBUG line of the regex built
  };
  // The rows with two literal parts compare what the engine already searches for with what could
  // be extracted. ENOENT and baz are worth a regex of their own, but zqj and xjq are made of rare
  // letters and ing of common ones, so there the engine is left alone.
  const std::vector<Case> cases = {
      {"\\w+foo\\d+", false, false, "DEBUG|quenn_regex::literal|extracted fast line regex: \"foo\""},
      {"hello", true, false, "DEBUG|quenn_regex::literal|extracted fast line regex: \"hello\""},
      {"foo|bar", false, false,
       "TRACE|quenn_regex::literal|skipping inner literal extraction, existing regex is "
       "believed to already be accelerated"},
      // A prefilter on foo|bar stops far more often than one on the suffix baz.
      {"(foo|bar).*baz", false, false, "DEBUG|quenn_regex::literal|extracted fast line regex: \"baz\""},
      {"error.*ENOENT", false, false, "DEBUG|quenn_regex::literal|extracted fast line regex: \"ENOENT\""},
      {"(zqj|xjq).*ing", false, false,
       "TRACE|quenn_regex::literal|skipping inner literal extraction, existing regex is "
       "believed to already be accelerated"},
      {"\\w+foo", false, true,
       "TRACE|quenn_regex::literal|skipping inner literal extraction, no line terminator is set"},
      {"\\w+e\\w+", false, false,
       "TRACE|quenn_regex::literal|throwing away inner literals because they might be slow"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, made before the build, so a line logged for an earlier pattern
    // cannot satisfy this one.
    testing::LogCapture logs;
    BuiltinRegexConfig cfg = testing::default_config();
    cfg.word_regexp = c.word;
    // Without a line terminator a match may span lines, so the search for candidate lines does not
    // apply.
    if (c.multiline) cfg.line_terminator.reset();
    auto m = testing::build({c.pattern}, cfg);
    ASSERT_TRUE(m) << c.pattern;
    EXPECT_TRUE(logs.has(c.trace)) << c.pattern;
    // A DEBUG line is logged only when a fast regex is built, so the level of the expected line
    // also tells whether the matcher must have one.
    EXPECT_EQ(m->has_fast_line_regex(), c.trace.starts_with("DEBUG")) << c.pattern;
  }
}

// The fast line regex may only skip lines the main regex cannot match: over random lines
// built from pieces of each pattern, every line with a match also holds an inner literal.
TEST(FastLineRegexTest, NeverSkipsAMatchingLine) {
  struct Case {
    std::string pattern;
    std::vector<std::string> pieces;  // random lines are made of these
  };
  const std::vector<Case> cases = {
      {"\\w+foo\\d+", {"a", "foo", "1", "2", " ", "x"}},
      {"(?:ab|cd)+xyz[0-9]{2}", {"ab", "cd", "xyz", "1", "2", "x"}},
      {"z(?:foo|bar)\\s+baz?q", {"z", "foo", "bar", " ", "ba", "baz", "q"}},
      {"[a-c]{2}\\d+qq", {"a", "b", "c", "1", "qq", "q"}},
      {"\\d{3}-xy(?:zw)*", {"1", "2", "-", "xy", "zw"}},
      {"(?:quux)?k\\w+lmn", {"quux", "k", "a", "lmn", " "}},
      {"a(b|c)*dd?e{2,4}fgh", {"a", "b", "c", "d", "e", "ee", "fgh"}},
      {"(?i)hello\\W+world", {"hello", "HELLO", " ", "!", "world", "WORLD", "x"}},
      {"(?:x[0-9]y){2,3}\\w", {"x", "1", "y", "z", "x1y"}},
      {"\\bzap\\b.*?zop", {"zap", "zop", " ", "a"}},
      // Suffixes far rarer than the prefixes the engine's own prefilter looks for.
      {"(foo|bar).*baz", {"foo", "bar", "baz", "ba", "z", " "}},
      {"(?:error|warn)\\w*:.*ENOENT", {"error", "warn", ":", "ENOENT", "ENO", "x", " "}},
  };
  std::uint32_t seed = 7;
  // A fixed seed makes a failure repeat. The shift drops the low 16 bits because the low bits of
  // such a generator repeat after short cycles, which the small moduli below would expose.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::size_t with_fast_regex = 0, beside_prefilter = 0;
  for (const auto& [pattern, pieces] : cases) {
    for (bool prefilter : {false, true}) {
      auto m = testing::build({pattern});
      ASSERT_TRUE(m) << pattern;
      // Judged against a main regex without a prefilter of its own, so that the engine's
      // acceleration of some of these patterns does not hide the extraction; and with one,
      // for literals rarer than those it looks for.
      rx::Hir tree = tree_of(pattern);
      rx::RegexConfig config;
      config.use_prefilter = prefilter;
      auto main_regex = rx::Regex::compile(tree, config);
      ASSERT_TRUE(main_regex);
      auto fast = make_fast_line_regex(tree, *main_regex, quenn_matcher::LineTerminator());
      ASSERT_TRUE(fast);
      // Finding no useful literals is a valid outcome. The totals after the loops keep the test
      // from passing with too many patterns skipped.
      if (!fast->has_value()) continue;
      // The conditional picks which of the two counters is raised, so a fast regex kept beside the
      // engine's own prefilter is counted apart.
      ++(main_regex->is_accelerated() ? beside_prefilter : with_fast_regex);
      std::size_t matched = 0;
      for (int i = 0; i < 3000; ++i) {
        std::string line;
        // One to nine pieces per line, short enough for full matches to turn up by chance among
        // 3000 lines.
        for (int n = 1 + next() % 9; n > 0; --n) line += pieces[next() % pieces.size()];
        // Only one direction is checked. A hit on a line that does not match merely costs a second
        // look, while a miss on a matching line would lose a result.
        if (!*m->has_match(line)) continue;
        ++matched;
        EXPECT_TRUE((*fast)->find_end(rx::Input(line)).has_value()) << pattern << " matches " << line;
      }
      // Without at least one matching line, the check inside the loop would never have run.
      EXPECT_GT(matched, 0u) << pattern;
    }
  }
  EXPECT_GE(with_fast_regex, 8u);
  EXPECT_GE(beside_prefilter, 2u);
}

TEST(FastLineRegexTest, AlternationOfLiteralsIsLeftToTheEngine) {
  rx::Hir tree = tree_of("foo|bar");
  rx::RegexConfig plain;
  plain.use_prefilter = false;
  auto regex = rx::Regex::compile(tree, plain);
  ASSERT_TRUE(regex);
  // The other reason for skipping foo|bar, an engine that is already accelerated, has to be ruled
  // out first, or the alternation check would not be what decides.
  ASSERT_FALSE(regex->is_accelerated());
  testing::LogCapture logs;
  auto fast = make_fast_line_regex(tree, *regex, quenn_matcher::LineTerminator());
  ASSERT_TRUE(fast);
  EXPECT_FALSE(fast->has_value());
  // Compares the whole log, so an extraction step logged before the decision would fail the test
  // too.
  EXPECT_EQ(logs.lines(), std::vector<std::string>{
                              "TRACE|quenn_regex::literal|skipping inner literal extraction, found "
                              "alternation of literals, deferring to regex engine"});
}

TEST(FastLineRegexTest, LogsTheExtractionSteps) {
  testing::LogCapture logs;
  ASSERT_TRUE(testing::build({"\\w+foo\\d+bar"}));
  // Filtered by target, because the same build also logs the final regex under
  // quenn_regex::matcher.
  std::vector<std::string> lines = logs.of("quenn_regex::literal");
  // Stops the test before the indexing below can run past the end.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "TRACE|quenn_regex::literal|extracted inner literals: Seq[I(\"foo\")]");
  EXPECT_EQ(lines[1],
            "TRACE|quenn_regex::literal|extracted inner literals after optimization: Seq[I(\"foo\")]");
  EXPECT_EQ(lines[2], "DEBUG|quenn_regex::literal|extracted fast line regex: \"foo\"");
}

}  // namespace
}  // namespace quenn_regex
