/*
 * Checks that contexts pile up in front of the root cause while the root's message and errno stay
 * reachable, and that a Result holds either a value or such an error.
 */
#include "base/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Error, ContextChainDisplaysOutermostFirst) {
  Error e = Error::msg("root");
  e.context("middle");
  // The move selects the rvalue overload of context, and outer takes over the chain; e is not read
  // afterwards.
  Error outer = std::move(e).context("outer");
  EXPECT_EQ(outer.display(), "outer: middle: root");
  EXPECT_EQ(outer.root_message(), "root");
  EXPECT_EQ(outer.chain().size(), 3u);
  EXPECT_FALSE(outer.is_io());
}

TEST(Error, IoErrorKeepsErrnoThroughContext) {
  Error e = Error::io_with(ENOENT, "some/path").context("searching");
  EXPECT_EQ(e.display(), "searching: some/path: No such file or directory (os error 2)");
  EXPECT_EQ(e.io_errno(), ENOENT);
  EXPECT_FALSE(e.is_broken_pipe());
}

TEST(Error, BrokenPipeIsFoundUnderAnyContext) {
  Error e = Error::io(EPIPE).context("writing").context("printing");
  EXPECT_TRUE(e.is_broken_pipe());
  // The wording does not count: msg stores errno 0, so the comparison with EPIPE fails.
  EXPECT_FALSE(Error::msg("Broken pipe").is_broken_pipe());
}

TEST(Error, ResultCarriesValueOrError) {
  Result<int> ok = 3;
  Result<int> bad = std::unexpected(Error::msg("no"));
  EXPECT_EQ(*ok, 3);
  EXPECT_EQ(bad.error().display(), "no");
}

}  // namespace
}  // namespace base
