/*
 * Drives unless_out_of_memory with steps that return or throw on purpose, so no memory is really
 * exhausted; a counter or flag shows whether the failure action ran.
 */
#include "base/out_of_memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "base/error.h"

namespace base {
namespace {

Result<int> guarded(const std::function<int()>& step, int* failures) {
  // The explicit return type matters: the helper returns decltype(step()), and a plain int could
  // not hold the std::unexpected built on failure.
  return unless_out_of_memory([&]() -> Result<int> { return step(); }, [&] {
    ++*failures;
    return out_of_memory_error();
  });
}

TEST(UnlessOutOfMemory, ExhaustionBecomesTheErrorAndOtherFailuresPassThrough) {
  int failures = 0;
  EXPECT_EQ(guarded([] { return 7; }, &failures).value(), 7);
  EXPECT_EQ(failures, 0);

  auto exhausted = guarded([]() -> int { throw std::bad_alloc(); }, &failures);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().display(), "out of memory");
  EXPECT_EQ(failures, 1);

  // Sizes beyond what a container or new[] can describe are logic errors, not exhaustion.
  EXPECT_THROW(guarded([]() -> int { throw std::length_error("too long"); }, &failures),
               std::length_error);
  // std::bad_array_new_length derives from std::bad_alloc, so it passes through only because the
  // helper rethrows it in an earlier handler.
  EXPECT_THROW(guarded([]() -> int { throw std::bad_array_new_length(); }, &failures),
               std::bad_array_new_length);
  EXPECT_THROW(guarded([]() -> int { throw std::runtime_error("other"); }, &failures),
               std::runtime_error);
  // Still 1 from the std::bad_alloc case: the three rethrown exceptions never reached the failure
  // action.
  EXPECT_EQ(failures, 1);
}

TEST(UnlessOutOfMemory, AStepReturningNothingReportsThroughItsFailureAction) {
  bool failed = false;
  std::vector<int> done;
  unless_out_of_memory([&] { done.push_back(1); }, [&] { failed = true; });
  EXPECT_FALSE(failed);
  unless_out_of_memory(
      [&] {
        // Pushed before the throw to show that effects of a failed step stay; nothing is rolled
        // back.
        done.push_back(2);
        throw std::bad_alloc();
      },
      [&] { failed = true; });
  EXPECT_TRUE(failed);
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace base
