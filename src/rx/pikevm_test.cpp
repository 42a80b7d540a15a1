// PikeVM slot storage: results of searches with and without slots, and the space the
// slots of a list of patterns with groups take.
#include "rx/pikevm.h"

#include <gtest/gtest.h>

#include <string>

#include "rx/nfa_compiler.h"
#include "rx/translate.h"

namespace rx {
namespace {

Nfa nfa_of(const std::string& pattern) {
  auto tree = parse_to_hir(pattern);
  EXPECT_TRUE(tree) << pattern;
  NfaCompileOptions o;
  o.size_limit = size_t{1} << 30;
  auto nfa = compile_nfa(*tree, o);
  EXPECT_TRUE(nfa) << pattern;
  return std::move(*nfa);
}

TEST(PikeVm, SlotsOfAPatternListStayWithTheLiveThreads) {
  // 3,000 alternatives of one group each: 6,002 slots over some 100,000 states, which a
  // table of slots per state would hold 600 million times over. Live threads are few and
  // share their slots until a capture sets them apart.
  std::string pattern;
  for (int i = 0; i < 3000; ++i) {
    if (i) pattern += '|';
    pattern += "w" + std::to_string(i) + "x([0-9]+)y" + std::to_string(i) + "z";
  }
  const Nfa nfa = nfa_of(pattern);
  ASSERT_EQ(nfa.slot_count, 2u * 3001);
  PikeVm vm(&nfa);
  PikeVm::Cache cache;
  vm.init_cache(cache);
  const std::string hay = "w1x2y3z w2999x" + std::string(5000, '7') + "y2999z w12x3y12z";
  std::vector<size_t> slots(nfa.slot_count);
  auto m = vm.search(cache, Input(hay), slots.data(), slots.size());
  ASSERT_TRUE(m);
  const size_t start = hay.find("w2999x"), digits = start + 6;
  EXPECT_EQ(m->end, hay.find(" w12"));
  EXPECT_EQ(slots[0], start);
  EXPECT_EQ(slots[1], m->end);
  EXPECT_EQ(slots[2 * 3000], digits);
  EXPECT_EQ(slots[2 * 3000 + 1], digits + 5000);
  for (size_t g = 1; g < 3000; ++g) EXPECT_EQ(slots[2 * g], Captures::kNone) << g;
  // A few blocks of 6,002 slots, not one per state.
  EXPECT_LT(cache.blocks.capacity_bytes(), size_t{1} << 20);

  // Without slots the search finds the same end and allocates none.
  PikeVm::Cache bare;
  vm.init_cache(bare);
  auto e = vm.search(bare, Input(hay), nullptr, 0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->end, m->end);
  EXPECT_EQ(bare.blocks.capacity_bytes(), 0u);
  EXPECT_TRUE(bare.curr_block.empty());
}

TEST(PikeVm, SharedSlotsSplitWhereThreadsPartTable) {
  // Threads that share a block part at captures inside alternations and repetitions; each
  // must keep its own values.
  struct Case {
    const char* pattern;
    const char* hay;
    std::vector<size_t> want;  // slots; kNone as -1
  };
  const size_t N = Captures::kNone;
  const Case cases[] = {
      {"(a)|(ab)|(abc)", "abc", {0, 1, 0, 1, N, N, N, N}},
      {"(?:(a)|(b))+", "ab", {0, 2, 0, 1, 1, 2}},
      {"(a*)(a*)(a)", "aaa", {0, 3, 0, 2, 2, 2, 2, 3}},
      {"(?:(x)|(x)y)z", "xyz", {0, 3, N, N, 0, 1}},
      {"((a)|b)*c", "abac", {0, 4, 2, 3, 2, 3}},
      {"(a)(?:(b)|(c))(d)?", "acd", {0, 3, 0, 1, N, N, 1, 2, 2, 3}},
  };
  for (const auto& c : cases) {
    const Nfa nfa = nfa_of(c.pattern);
    PikeVm vm(&nfa);
    PikeVm::Cache cache;
    vm.init_cache(cache);
    std::vector<size_t> slots(nfa.slot_count, 99);
    ASSERT_TRUE(vm.search(cache, Input(c.hay), slots.data(), slots.size())) << c.pattern;
    EXPECT_EQ(slots, c.want) << c.pattern;
    // A second search with the same cache starts from clean blocks.
    std::vector<size_t> again(nfa.slot_count, 99);
    ASSERT_TRUE(vm.search(cache, Input(c.hay), again.data(), again.size()));
    EXPECT_EQ(again, c.want) << c.pattern;
  }
}

}  // namespace
}  // namespace rx
