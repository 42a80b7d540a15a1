// The compiler's size bound against the compiler's own count: never above it, so a tree
// refused by the bound would have been refused by the count.
#include "rx/nfa_compiler.h"

#include <gtest/gtest.h>

#include "rx/nfa_random_test.h"
#include "rx/translate.h"

namespace rx {
namespace {

// Whether the compiler, counting as it builds, stays within `limit`.
bool fits(const Hir& tree, NfaCompileOptions opt, uint64_t limit) {
  opt.size_limit = limit;
  return compile_nfa(tree, opt).has_value();
}

void expect_bound_below_count(const Hir& tree, const std::string& what) {
  for (bool reverse : {false, true}) {
    NfaCompileOptions opt;
    opt.reverse = reverse;
    const uint64_t bound = nfa_size_lower_bound(tree, opt);
    ASSERT_GT(bound, 0u) << what;
    EXPECT_FALSE(fits(tree, opt, bound - 1)) << what << (reverse ? " reversed" : "") << " bound " << bound;
  }
}

TEST(NfaSizeBound, NeverAboveTheCount) {
  const char* patterns[] = {"a", "abc", "[a-z]", "[^a]", "\\w", "\\w+", "\\w{50}", "(?i)kelvin", "(a|bc)*",
                            "(?:a*)*", "x{3,7}", "(x)+?", "\\pL{2,}", "foo|foobar|bar", "(foo|bar)baz",
                            "\\b\\w+\\b", "(?s:.)", ".{0,5}", "[\\x{10000}-\\x{10FFFF}]", "(a|)+", "é|ü|☃"};
  for (const char* p : patterns) {
    TranslateOptions t;
    t.utf8 = false;
    auto tree = parse_to_hir(p, {}, t);
    ASSERT_TRUE(tree) << p;
    expect_bound_below_count(*tree, p);
  }
  testing::RandomTrees r(13);
  for (int round = 0; round < 500; ++round) expect_bound_below_count(r.tree(), "random " + std::to_string(round));
}

TEST(NfaSizeBound, CountsEveryCopyOfARepeatedClass) {
  TranslateOptions t;
  auto two = parse_to_hir("\\w{2}", {}, t);
  auto many = parse_to_hir("\\w{10000}", {}, t);
  ASSERT_TRUE(two && many);
  for (bool reverse : {false, true}) {
    NfaCompileOptions opt;
    opt.reverse = reverse;
    // Each copy at the class's full count, well past the default limit.
    const uint64_t pair = nfa_size_lower_bound(*two, opt);
    EXPECT_GT(pair, 100u * sizeof(NfaState));
    EXPECT_EQ(nfa_size_lower_bound(*many, opt), 5000 * pair);
    EXPECT_GT(nfa_size_lower_bound(*many, opt), NfaCompileOptions{}.size_limit);
  }
}

TEST(NfaCompiler, ReversedUnicodeClassesStayNearTheForwardSize) {
  // A list of thousands of patterns holds a class in each. Reversed, the continuation
  // bytes that end many encodings overlap; a union with a state per trie edge made the
  // program 1.7 to 2.3 times the forward one.
  const struct {
    const char* pattern;
    double most;  // reversed bytes per forward byte
  } cases[] = {{"\\d", 1.3}, {"[\\x{80}-\\x{10FFFF}]", 1.3}, {"\\p{Greek}|\\d", 1.5},
               {"\\w", 2.0}, {"\\pL", 2.0}};
  for (const auto& c : cases) {
    auto tree = parse_to_hir(c.pattern);
    ASSERT_TRUE(tree) << c.pattern;
    NfaCompileOptions fwd, rev;
    rev.reverse = true;
    auto f = compile_nfa(*tree, fwd);
    auto r = compile_nfa(*tree, rev);
    ASSERT_TRUE(f && r) << c.pattern;
    auto bytes = [](const Nfa& n) {
      return static_cast<double>(n.states.size() * sizeof(NfaState) + n.transitions.size() * sizeof(Transition) +
                                 n.alternatives.size() * sizeof(StateId));
    };
    EXPECT_LE(bytes(*r), c.most * bytes(*f)) << c.pattern << ": " << bytes(*r) << " reversed, " << bytes(*f) << " forward";
  }
}

}  // namespace
}  // namespace rx
