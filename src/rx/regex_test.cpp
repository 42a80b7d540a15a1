// The compiled regex as its users see it: strategies, the three searches, groups, errors,
// clones on threads and linear time on inputs that make backtracking explode.
#include "rx/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "rx/hir.h"
#include "rx/nfa_compiler.h"
#include "rx/nfa_random_test.h"
#include "rx/pikevm.h"
#include "rx/regex_pattern.h"
#include "rx/regex_test_configs.h"
#include "rx/translate.h"

namespace rx {
namespace {

Hir lit(const char* s) { return Hir::literal(s); }
// Explicit groups are numbered from 1 because index 0 is the whole match. Leaving out the name
// makes an unnamed group, for which group_name returns an empty string.
Hir cap(uint32_t index, Hir sub, std::optional<std::string> name = std::nullopt) {
  return Hir::capture(Capture{index, std::move(name), std::move(sub)});
}
// Both ends are inclusive, so cls('0', '9') is [0-9].
Hir cls(uint8_t lo, uint8_t hi) { return Hir::bytes(ByteClass::of(lo, hi)); }

TEST(Regex, AlternationOfLiteralsUsesThePrefilterAlone) {
  auto re = Regex::compile(Hir::alternation({lit("foo"), lit("foobar"), lit("bar")}));
  ASSERT_TRUE(re);
  EXPECT_EQ(re->strategy_name(), "literals");
  EXPECT_TRUE(re->is_accelerated());
  // The order of the alternatives decides, not their length: at offset 2 both foo and foobar fit,
  // but foo is listed first, so the match ends at 5 and not at 8.
  EXPECT_EQ(re->find(Input("xxfoobar")), (Match{2, 5, 0}));
  EXPECT_EQ(re->find_end(Input("xxbar")), 5u);
  // Anchored, a match has to begin at the start of the span. Offset 0 holds an x, so this fails,
  // while the next search begins its span at 2 and succeeds.
  EXPECT_EQ(re->find(Input("xxfoobar").set_anchored(true)), std::nullopt);
  EXPECT_EQ(re->find(Input("xxfoobar", 2, 8).set_anchored(true)), (Match{2, 5, 0}));
  Captures caps = re->new_captures();
  ASSERT_TRUE(re->captures(Input("a bar"), caps));
  EXPECT_EQ(caps.get(0), (Match{2, 5, 0}));
  EXPECT_EQ(caps.pattern(), 0u);
}

TEST(Regex, NeverMatchingTreeNeverMatches) {
  for (const auto& config : testing::every_strategy_config()) {
    auto re = Regex::compile(Hir::fail(), config);
    ASSERT_TRUE(re);
    EXPECT_EQ(re->find(Input("anything")), std::nullopt);
    EXPECT_EQ(re->find(Input("")), std::nullopt);
  }
}

// The captures result is the pivot: for each case find, find_end and is_match must tell the same
// story as group 0 of the captures, under every configuration.
TEST(Regex, SearchesAgreeAcrossStrategies) {
  // (?<word>[a-z]+)(=([0-9]+))?
  Hir tree = Hir::concat({cap(1, Hir::plus(cls('a', 'z')), "word"),
                          Hir::optional(cap(2, Hir::concat({lit("="), cap(3, Hir::plus(cls('0', '9')))})))});
  // groups[g] is the expected span of group g. In "12 key=42;" the digits and the space cannot
  // start a match, so key is 3..6, =42 is 6..9 and 42 is 7..9. From offset 4 of "key=42" only
  // digits remain, hence no match; from offset 1 the word is just ey, 1..3.
  struct Case {
    std::string hay;
    size_t start;
    std::vector<std::optional<Match>> groups;  // empty: no match
  } cases[] = {
      {"12 key=42;", 0, {Match{3, 9}, Match{3, 6}, Match{6, 9}, Match{7, 9}}},
      {"12 key;", 0, {Match{3, 6}, Match{3, 6}, std::nullopt, std::nullopt}},
      {"key=42", 4, {}},
      {"key=42", 1, {Match{1, 6}, Match{1, 3}, Match{3, 6}, Match{4, 6}}},
      {"", 0, {}},
  };
  for (const auto& config : testing::every_strategy_config()) {
    auto re = Regex::compile(tree, config);
    ASSERT_TRUE(re);
    // Three explicit groups plus the whole match as group 0.
    EXPECT_EQ(re->group_count(), 4u);
    EXPECT_EQ(re->group_index("word"), 1u);
    EXPECT_EQ(re->group_index("nope"), std::nullopt);
    EXPECT_EQ(re->group_name(1), "word");
    EXPECT_EQ(re->group_name(2), "");
    for (const auto& c : cases) {
      Input in(c.hay, c.start, c.hay.size());
      Captures caps = re->new_captures();
      bool matched = re->captures(in, caps);
      ASSERT_EQ(matched, !c.groups.empty()) << c.hay;
      EXPECT_EQ(re->is_match(in), matched) << c.hay;
      if (!matched) {
        EXPECT_EQ(re->find(in), std::nullopt);
        EXPECT_EQ(re->find_end(in), std::nullopt);
        // A failed search must also leave group 0 unset in the captures it was given.
        EXPECT_EQ(caps.get(0), std::nullopt);
        continue;
      }
      for (size_t g = 0; g < c.groups.size(); ++g) EXPECT_EQ(caps.get(g), c.groups[g]) << c.hay << " group " << g;
      EXPECT_EQ(re->find(in), c.groups[0]) << c.hay;
      // Reading groups[0] relies on the continue above: an empty list means no match and never
      // gets here.
      EXPECT_EQ(re->find_end(in), c.groups[0]->end) << c.hay;
    }
  }
}

// The span limits where a match may lie, not what assertions can look at. Were the haystack cut
// down to the span first, "cab" over 1..3 would look like a free-standing ab and wrongly match.
TEST(Regex, AssertionsSeeBytesOutsideTheSpan) {
  // \bab\b and (?m:^)x
  Hir word = Hir::concat({Hir::look(Look::WordUnicode), lit("ab"), Hir::look(Look::WordUnicode)});
  Hir line = Hir::concat({Hir::look(Look::StartLF), lit("x")});
  for (const auto& config : testing::every_strategy_config()) {
    auto w = Regex::compile(word, config);
    auto l = Regex::compile(line, config);
    ASSERT_TRUE(w && l);
    // The c before the span is a word character, so there is no boundary at 1. In the next line
    // the c after the span does the same at 2.
    EXPECT_EQ(w->find(Input("cab", 1, 3)), std::nullopt);
    EXPECT_EQ(w->find(Input("abc", 0, 2)), std::nullopt);
    EXPECT_EQ(w->find(Input("-ab-", 1, 3)), (Match{1, 3, 0}));
    // The literal is split in two because a hex escape takes every hex digit that follows, and a
    // and b are hex digits.
    EXPECT_EQ(w->find(Input("\xc3\xa9" "ab")), std::nullopt);  // é is a word character
    EXPECT_EQ(w->find(Input("\xff" "ab")), (Match{1, 3, 0}));  // invalid UTF-8 is not
    // Offset 1 starts the span but follows an a, so it is no line start; in the next line offset 2
    // follows a newline and is one.
    EXPECT_EQ(l->find(Input("ax", 1, 2)), std::nullopt);
    EXPECT_EQ(l->find(Input("a\nx", 2, 3)), (Match{2, 3, 0}));
  }
}

TEST(Regex, SizeLimitErrorCarriesTheLimit) {
  Repetition rep{1000, 1000, true, cls('a', 'z')};
  RegexConfig config;
  config.size_limit = 1000;
  auto re = Regex::compile(Hir::repetition(rep), config);
  ASSERT_FALSE(re);
  EXPECT_EQ(re.error().kind, CompileError::Kind::SizeLimit);
  EXPECT_EQ(re.error().limit, 1000u);
  // The same tree compiles under 10485760, so the refusal above comes from the limit and not from
  // the repetition itself.
  config.size_limit = 10u << 20;
  EXPECT_TRUE(Regex::compile(Hir::repetition(rep), config));
}

// The limit counts the pattern's own (forward) program: whether a pattern compiles does
// not depend on which searches are configured, although the reverse program of a class of
// multi-byte characters outgrows the forward one. Counts around the limit for each class,
// so that some compile and some are refused.
TEST(Regex, SizeLimitIsTheSameForEveryConfiguration) {
  PatternOptions full;
  full.regex.size_limit = 1 << 20;
  PatternOptions pikevm = full;
  pikevm.regex.use_dfa = pikevm.regex.use_backtrack = pikevm.regex.use_prefilter = false;
  size_t compiled = 0, refused = 0;
  for (const char* piece : {".+", ".", "\\w", "[^a]"}) {
    for (int n : {100, 500, 1000, 1500, 2000, 2500, 3000, 4000, 6000, 10000}) {
      std::string pattern = std::string(piece) + "{" + std::to_string(n) + "}";
      auto a = compile_pattern(pattern, full);
      auto b = compile_pattern(pattern, pikevm);
      ASSERT_EQ(a.has_value(), b.has_value()) << pattern;
      if (!a) {
        refused++;
        EXPECT_EQ(a.error(), "compiled regex exceeds size limit of 1048576") << pattern;
        continue;
      }
      compiled++;
      const auto len = static_cast<size_t>(n);
      // For n = 100 this is 99 x, a newline at 99 and 105 b. A dot cannot cross the newline, so
      // .{100} fails on the x run, one character short, and matches 100..200, while [^a]{100}
      // crosses it and matches 0..100. Starting at n skips straight to the b run.
      std::string hay = std::string(len - 1, 'x') + "\n" + std::string(len + 5, 'b');
      for (size_t start : {size_t{0}, static_cast<size_t>(n)}) {
        Input in(hay, start, hay.size());
        ASSERT_EQ(a->find(in), b->find(in)) << pattern << " from " << start;
      }
    }
  }
  // Without both outcomes the comparison of the two configurations would say nothing about one
  // side of the limit.
  EXPECT_GT(compiled, 0u);
  EXPECT_GT(refused, 0u);
}

TEST(Regex, ClonesSearchOnThreadsWithTheirOwnCaches) {
  Hir tree = Hir::concat({Hir::plus(cls('a', 'z')), lit("42")});
  auto re = Regex::compile(tree);
  ASSERT_TRUE(re);
  std::string hay;
  for (int i = 0; i < 2000; ++i) hay += "word ";
  hay += "abc42";
  // The 2000 words fill 10000 bytes and none is followed by 42, so the only match is the final
  // abc42, 10000..10005.
  const Match want{hay.size() - 5, hay.size(), 0};
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // More threads than a pool has slots of its own, so that some share a slot and borrow
  // from the locked stack.
  constexpr int kThreads = 20;
  for (int t = 0; t < kThreads; ++t) {
    // The clone is made on the main thread and owned by the closure, while re is captured by
    // reference and searched by all threads at once. re and hay must therefore outlive the
    // threads, which the joins below ensure.
    threads.emplace_back([&, copy = re->clone()] {
      for (int i = 0; i < 50; ++i) {
        if (copy.find(Input(hay)) == want && re->find(Input(hay)) == want) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), kThreads * 50);
}

TEST(Regex, StrategiesAgreeWithThePikeVmOnRandomTrees) {
  testing::RandomTrees gen(21);
  RegexConfig tiny_cache;
  tiny_cache.dfa_size_limit = 8000;
  const std::vector<RegexConfig> configs = testing::every_strategy_config();
  for (int round = 0; round < 2000; ++round) {
    gen.reset_groups();
    Hir tree = gen.tree();
    // Index 2 is the PikeVM-only entry, so this depends on the order in which
    // every_strategy_config returns its configurations.
    auto reference = Regex::compile(tree, configs[2]);
    ASSERT_TRUE(reference);
    for (const RegexConfig& config : {configs[0], configs[1], tiny_cache}) {
      auto re = Regex::compile(tree, config);
      ASSERT_TRUE(re);
      for (int h = 0; h < 3; ++h) {
        std::string hay = gen.haystack(20);
        // The modulus is size + 1 so that a search can also start at the very end, where only an
        // empty match is possible.
        size_t start = hay.empty() ? 0 : gen.rng()() % (hay.size() + 1);
        Input in(hay, start, hay.size());
        in.anchored = gen.rng()() % 5 == 0;
        auto want = reference->find(in);
        ASSERT_EQ(re->find(in), want) << debug_string(tree) << ::testing::PrintToString(hay);
        ASSERT_EQ(re->find_end(in), want ? std::optional<size_t>(want->end) : std::nullopt);
        ASSERT_EQ(re->is_match(in), want.has_value()) << debug_string(tree) << ::testing::PrintToString(hay);
        Captures a = re->new_captures(), b = reference->new_captures();
        ASSERT_EQ(re->captures(in, a), reference->captures(in, b));
        // Slots are compared after failed searches too, so a miss must leave the same slots behind
        // under both configurations.
        ASSERT_EQ(a.slots(), b.slots()) << debug_string(tree) << ::testing::PrintToString(hay);
      }
    }
  }
}

TEST(Regex, ManyGroupsWithoutTheDfasAgreeWithOnePass) {
  // Past a few dozen groups, a capture search the DFAs cannot narrow first finds the span
  // with two slots, then runs one start with every slot; that must give what a single
  // pass of the simulation gives. Lists of ambiguous alternatives, and long concatenations
  // of optional groups.
  std::mt19937 rng(37);
  const char* pieces[] = {"(a)", "(b+)", "(a|ab)", "(?:x)?", "(a*)", "[ab]", "(b?)(a)", "((a)|b)*", "x", "(ab|a)(b)?"};
  RegexConfig pike;
  pike.use_dfa = false;
  pike.use_backtrack = false;
  int matched = 0;
  for (int round = 0; round < 200; ++round) {
    std::string pattern;
    for (int k = 0; k < 30; ++k) {
      // Even rounds join 30 alternatives with |, odd rounds concatenate 30 optional groups.
      if (round % 2 == 0 && k) pattern += '|';
      if (round % 2) pattern += "(?:";
      for (int n = 1 + rng() % 3; n > 0; --n) pattern += pieces[rng() % std::size(pieces)];
      if (round % 2) pattern += ")?";
    }
    auto tree = parse_to_hir(pattern);
    ASSERT_TRUE(tree) << pattern;
    auto re = Regex::compile(*tree, pike);
    ASSERT_TRUE(re);
    // Keeps every pattern past the group count at which the two-step capture search matters.
    ASSERT_GT(re->group_count(), 33u) << pattern;
    auto nfa = compile_nfa(*tree, {});
    ASSERT_TRUE(nfa);
    // The VM gets only a pointer to the program and the searches pass none, so nfa has to stay
    // alive and unmoved while vm is used.
    PikeVm vm(&*nfa);
    PikeVm::Cache cache;
    vm.init_cache(cache);
    for (int h = 0; h < 4; ++h) {
      std::string hay;
      for (int n = rng() % 40; n > 0; --n) hay += "abx "[rng() % 4];
      Input in(hay);
      // Slots start as kNone, so groups that take no part in the match compare equal to the unset
      // ones in got.
      std::vector<size_t> want(nfa->slot_count, Captures::kNone);
      auto hm = vm.search(cache, in, want.data(), want.size());
      Captures got = re->new_captures();
      ASSERT_EQ(re->captures(in, got), hm.has_value()) << pattern << " " << hay;
      if (hm) {
        ASSERT_EQ(got.slots(), want) << pattern << " " << hay;
        ++matched;
      }
    }
  }
  // Odd rounds can always match empty, which alone gives 100 * 4 = 400 matches; passing 400 takes
  // at least one match from the alternations.
  EXPECT_GT(matched, 400);
}

TEST(Regex, ExplosivePatternsRunInLinearTime) {
  // (a+)+$, (x+x+)+y and ((a|aa)*b?)*c over a megabyte that nearly matches.
  Hir a_plus_plus = Hir::concat({Hir::plus(cap(1, Hir::plus(lit("a")))), Hir::look(Look::End)});
  Hir xx_y = Hir::concat({Hir::plus(cap(1, Hir::concat({Hir::plus(lit("x")), Hir::plus(lit("x"))}))), lit("y")});
  // The body of the outer star can match nothing at all, so this case also needs empty iterations
  // to end rather than loop.
  Hir nested = Hir::concat(
      {Hir::star(cap(1, Hir::concat({Hir::star(Hir::alternation({lit("a"), lit("aa")})), Hir::optional(lit("b"))}))),
       lit("c")});
  struct Case {
    Hir tree;
    std::string hay;
  } cases[] = {
      {a_plus_plus, std::string(1 << 20, 'a') + "!"},
      {xx_y, std::string(1 << 20, 'x')},
      {nested, std::string(1 << 20, 'a')},
  };
  for (const auto& config : testing::every_strategy_config()) {
    for (const auto& c : cases) {
      auto re = Regex::compile(c.tree, config);
      ASSERT_TRUE(re);
      // Timing begins after compilation, so the bound covers the searches only.
      auto begin = std::chrono::steady_clock::now();
      Captures caps = re->new_captures();
      EXPECT_EQ(re->find(Input(c.hay)), std::nullopt);
      EXPECT_FALSE(re->captures(Input(c.hay), caps));
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      // The bound is loose on purpose of slow machines: a linear scan of a megabyte fits well
      // within it, whereas trying every way to split the run would not finish.
      EXPECT_LT(secs, 60.0);
    }
  }
}

}  // namespace
}  // namespace rx
