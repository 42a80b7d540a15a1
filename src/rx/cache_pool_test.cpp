// The cache pool never lends one cache to two searches at once, on one thread or many.
#include "rx/cache_pool.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>
#include <vector>

namespace rx {
namespace {

TEST(CachePool, NestedSearchesOnOneThreadGetTheirOwnCaches) {
  Program program;
  CachePool pool(&program);
  RegexCache* first = nullptr;
  {
    auto outer = pool.get();
    first = &*outer;
    auto inner = pool.get();
    auto innermost = pool.get();
    EXPECT_NE(&*inner, first);
    EXPECT_NE(&*innermost, first);
    EXPECT_NE(&*innermost, &*inner);
  }
  // The owner's cache is lent again once it is back.
  auto again = pool.get();
  EXPECT_EQ(&*again, first);
}

TEST(CachePool, ConcurrentSearchesGetDistinctCaches) {
  Program program;
  program.group_count = 3;
  CachePool pool(&program);
  auto owner = pool.get();
  // More threads than the pool has slots: the late ones share a slot's number and take
  // from the stack. Every thread holds its cache until all hold one.
  constexpr int kThreads = 40;
  std::vector<RegexCache*> lent(kThreads);
  std::barrier all_hold(kThreads);
  std::vector<std::thread> threads;
  for (int round = 0; round < 3; ++round) {
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        auto guard = pool.get();
        lent[t] = &*guard;
        EXPECT_EQ(guard->slots.size(), 6u);
        all_hold.arrive_and_wait();
      });
    }
    for (auto& t : threads) t.join();
    threads.clear();
    std::set<RegexCache*> distinct(lent.begin(), lent.end());
    distinct.insert(&*owner);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads) + 1) << "round " << round;
  }
}

}  // namespace
}  // namespace rx
