// The backtracker against the PikeVM on random trees, haystacks and spans.
#include "rx/backtrack.h"

#include <gtest/gtest.h>

#include "rx/nfa_compiler.h"
#include "rx/nfa_random_test.h"
#include "rx/pikevm.h"

namespace rx {
namespace {

// Both engines must agree on whether there is a match, on its end and on every slot. The caches
// are reused for four haystacks per tree, so state left over from one search would show as a
// difference in the next.
TEST(Backtracker, AgreesWithPikeVmOnRandomTrees) {
  testing::RandomTrees gen(11);
  for (int round = 0; round < 3000; ++round) {
    gen.reset_groups();
    Hir tree = gen.tree();
    auto nfa = compile_nfa(tree, {});
    ASSERT_TRUE(nfa) << debug_string(tree);
    PikeVm vm(&*nfa);
    Backtracker bt(&*nfa);
    PikeVm::Cache vc;
    vm.init_cache(vc);
    Backtracker::Cache bc;
    for (int h = 0; h < 4; ++h) {
      std::string hay = gen.haystack();
      // The + 1 lets the span start at the very end, which covers empty spans.
      size_t s = hay.empty() ? 0 : gen.rng()() % (hay.size() + 1);
      size_t e = s + (hay.size() == s ? 0 : gen.rng()() % (hay.size() - s + 1));
      Input in(hay, s, e);
      in.anchored = gen.rng()() % 4 == 0;
      std::vector<size_t> a(nfa->slot_count), b(nfa->slot_count);
      auto ma = vm.search(vc, in, a.data(), a.size());
      auto mb = bt.search(bc, in, b.data(), b.size());
      ASSERT_EQ(ma.has_value(), mb.has_value()) << debug_string(tree) << "hay=" << hay << " " << s << ".." << e;
      // Slots are compared only after a match.
      if (!ma) continue;
      ASSERT_EQ(ma->end, mb->end) << debug_string(tree) << "hay=" << hay;
      ASSERT_EQ(a, b) << debug_string(tree) << "hay=" << hay << " " << s << ".." << e;
    }
  }
}

// The haystack is one byte over the limit. Starting at 1 brings the span back to exactly the
// limit, which shows that the span counts and not the haystack's length.
TEST(Backtracker, RefusesSpansBeyondItsBudget) {
  auto nfa = compile_nfa(Hir::star(Hir::literal("a")), {});
  ASSERT_TRUE(nfa);
  Backtracker bt(&*nfa);
  std::string big(bt.max_haystack_len() + 1, 'a');
  EXPECT_FALSE(bt.can_search(Input(big)));
  EXPECT_TRUE(bt.can_search(Input(big, 1, big.size())));
}

}  // namespace
}  // namespace rx
