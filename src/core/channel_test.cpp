// The channel of the parallel file listing.
#include "core/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vlk {
namespace {

// Checks the channel's order, closing and batching. Only the first test uses threads; the others
// work both ends from one thread, where recv cannot block because a value is queued or the last
// sender is gone.
TEST(Channel, DeliversEverythingAndClosesWithTheLastSender) {
  auto [tx, rx] = Channel<int>::make();
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    // The sender is copied on this thread while the lambda is built, so every producer is counted
    // before tx is reset.
    producers.emplace_back([t, s = Channel<int>::Sender(tx)]() mutable {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.send(t * 1000 + i));
    });
  }
  // The original sender counts too: if it stayed, recv would wait forever once the producers had
  // finished.
  tx.reset();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto v = rx.recv()) {
    int t = *v / 1000;
    EXPECT_GT(*v % 1000, last[t]);  // each sender's values arrive in order
    last[t] = *v % 1000;
    ++count;
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(count, 4000);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = Channel<int>::make();
  EXPECT_TRUE(tx.send(1));
  rx.close();
  EXPECT_FALSE(tx.send(2));
  std::vector<int> batch{3, 4};
  EXPECT_FALSE(tx.send_all(batch));
  EXPECT_TRUE(batch.empty());
}

TEST(Channel, BatchesArriveWholeAndInOrderAmongSingleValues) {
  auto [tx, rx] = Channel<int>::make();
  std::vector<int> batch{2, 3, 4};
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(tx.send_all(batch));
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(rx.recv(), 1);  // takes what is queued at once; later sends still follow
  EXPECT_TRUE(tx.send(5));
  batch = {6};
  EXPECT_TRUE(tx.send_all(batch));
  tx.reset();
  std::vector<int> got;
  while (auto v = rx.recv()) got.push_back(*v);
  // 2, 3 and 4 come from the batch the receiver already took, 5 and 6 from the queue.
  EXPECT_EQ(got, (std::vector<int>{2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace vlk
