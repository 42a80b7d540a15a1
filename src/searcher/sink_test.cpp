// Tests of the sink answer type and the defaults a sink inherits.
#include "searcher/sink.h"

#include <gtest/gtest.h>

#include "searcher/testing/recording_sink.h"

namespace quenn_searcher {
namespace {

// Declares on_match alone and inherits the other five operations, which is the least a sink can do
// and still satisfy the concept.
struct MatchOnlySink : SinkDefaults {
  int matches = 0;
  SinkResult on_match(const SearcherView&, const LineMatch&) {
    ++matches;
    return SinkResult::go_on();
  }
};
static_assert(SearchSink<MatchOnlySink>);

// Without on_match the concept must fail, so a sink that forgets it is rejected at compile time.
struct NoMatchSink : SinkDefaults {};
static_assert(!SearchSink<NoMatchSink>, "on_match has no default");

TEST(SinkResultTest, ThreeOutcomes) {
  SinkResult go = SinkResult::go_on();
  SinkResult stop = SinkResult::stop();
  // The implicit conversion lets a sink operation return an error directly.
  SinkResult err = base::Error::msg("disk full");
  EXPECT_TRUE(go.is_go_on() && !go.is_stop() && !go.is_error());
  EXPECT_TRUE(stop.is_stop() && !stop.is_go_on() && !stop.is_error());
  EXPECT_TRUE(err.is_error() && !err.is_go_on() && !err.is_stop());
  EXPECT_EQ(err.error().display(), "disk full");
  EXPECT_TRUE(SinkResult::from(base::Result<void>{}).is_go_on());
  // The error is moved out of the failed write, and its errno must survive so that a broken pipe
  // is still recognised.
  SinkResult failed_write = SinkResult::from(std::unexpected(base::Error::io(EPIPE)));
  ASSERT_TRUE(failed_write.is_error());
  EXPECT_TRUE(failed_write.error().is_broken_pipe());
  EXPECT_TRUE(SinkResult::from_bool(false).is_stop());
}

TEST(SinkDefaultsTest, DefaultsGoOn) {
  MatchOnlySink sink;
  // A default view is enough, since the defaults ignore their arguments.
  SearcherView view;
  EXPECT_TRUE(sink.on_search_start(view).is_go_on());
  EXPECT_TRUE(sink.on_context(view, ContextLine{}).is_go_on());
  EXPECT_TRUE(sink.on_context_break(view).is_go_on());
  EXPECT_TRUE(sink.on_binary_data(view, 3).is_go_on());
  EXPECT_TRUE(sink.on_search_end(view, SearchEnd{}).has_value());
}

}  // namespace
}  // namespace quenn_searcher
