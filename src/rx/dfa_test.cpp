// The lazy DFAs against the PikeVM on random trees, with roomy and with tiny caches.
#include "rx/dfa.h"

#include <gtest/gtest.h>

#include "rx/nfa_compiler.h"
#include "rx/nfa_random_test.h"
#include "rx/pikevm.h"

namespace rx {
namespace {

// For each random tree, PikeVm gives the reference answer and both DFAs must agree with it: the
// forward one on the end, the reverse one on the start. A Quit is an allowed outcome, so it is
// counted or skipped and never fails the test.
void compare_on_random_trees(uint32_t seed, uint64_t cache_limit, int rounds) {
  testing::RandomTrees gen(seed);
  int quits = 0, checked = 0;
  for (int round = 0; round < rounds; ++round) {
    gen.reset_groups();
    Hir tree = gen.tree();
    auto fwd = compile_nfa(tree, {});
    NfaCompileOptions ro;
    ro.reverse = true;
    auto rev = compile_nfa(tree, ro);
    ASSERT_TRUE(fwd && rev);
    PikeVm vm(&*fwd);
    PikeVm::Cache vc;
    vm.init_cache(vc);
    LazyDfa dfa(&*fwd, LazyDfa::Semantics::LeftmostFirst, cache_limit);
    LazyDfa rdfa(&*rev, LazyDfa::Semantics::All, cache_limit);
    // The caches outlive the haystack loop, so later searches run on states that earlier ones left
    // behind.
    LazyDfa::Cache dc, rc;
    dfa.init_cache(dc);
    rdfa.init_cache(rc);
    for (int h = 0; h < 6; ++h) {
      std::string hay = gen.haystack(16);
      // The + 1 lets the span begin at the very end. With 5 bytes, s is 0 to 5, and s = 3 leaves e
      // between 3 and 5.
      size_t s = hay.empty() ? 0 : gen.rng()() % (hay.size() + 1);
      size_t e = s + (hay.size() == s ? 0 : gen.rng()() % (hay.size() - s + 1));
      Input in(hay, s, e);
      in.anchored = gen.rng()() % 4 == 0;
      size_t slots[2];
      auto want = vm.search(vc, in, slots, 2);
      auto got = dfa.search_forward(dc, in, nullptr);
      std::string what = debug_string(tree) + "hay=" + ::testing::PrintToString(hay) + " span " + std::to_string(s) + ".." +
                         std::to_string(e) + (in.anchored ? " anchored" : "");
      if (got.outcome == LazyDfa::Outcome::Quit) {
        ++quits;
        continue;
      }
      ++checked;
      ASSERT_EQ(got.outcome == LazyDfa::Outcome::Match, want.has_value()) << what;
      Input early = in;
      early.earliest = true;
      // An earliest search may stop at another end, so only the presence of a match is compared.
      auto any = dfa.search_forward(dc, early, nullptr);
      if (any.outcome != LazyDfa::Outcome::Quit) {
        ASSERT_EQ(any.outcome == LazyDfa::Outcome::Match, want.has_value()) << what;
      }
      if (!want) continue;
      ASSERT_EQ(got.pos, want->end) << what;
      auto start = rdfa.search_reverse(rc, Input(hay, s, want->end));
      if (start.outcome == LazyDfa::Outcome::Quit) continue;
      ASSERT_EQ(start.outcome, LazyDfa::Outcome::Match) << what;
      if (in.anchored) {
        ASSERT_EQ(slots[0], s) << what;
      } else {
        ASSERT_EQ(start.pos, slots[0]) << what;
      }
    }
  }
  // Fails when forward searches quit at least as often as they are compared, which would leave
  // little tested.
  EXPECT_GT(checked, quits);
}

TEST(LazyDfa, AgreesWithPikeVm) { compare_on_random_trees(5, 1 << 20, 4000); }

TEST(LazyDfa, AgreesWithPikeVmWhileClearingATinyCache) { compare_on_random_trees(9, 3000, 1500); }

}  // namespace
}  // namespace rx
