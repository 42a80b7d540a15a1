// Tests of durations and search statistics.
#include "printer/stats.h"

#include <gtest/gtest.h>

namespace quenn_printer {
namespace {

// Checks the carry between nanoseconds and seconds, the rounding of the readable form, and the
// sums and JSON of SearchStats. The statistics tests share sample(), whose counters are all
// different, so that a mix-up of two fields shows. Adding it to itself doubles each counter and
// makes 1.5 s into exactly 3 s, which also takes the carry.
TEST(Duration, CarriesNanoseconds) {
  Duration d{0, 999999999};
  d.add(Duration{0, 1});
  EXPECT_EQ(d, (Duration{1, 0}));
  // The nanos reach 999999999, one below the limit, so no carry may happen here.
  d.add(Duration{2, 999999999});
  EXPECT_EQ(d, (Duration{3, 999999999}));
  EXPECT_EQ(Duration::from_std(std::chrono::milliseconds(2005)), (Duration{2, 5000000}));
}

TEST(Duration, HumanForm) {
  EXPECT_EQ(human_duration(Duration{2, 5000000}), "2.005000s");
  EXPECT_EQ(human_duration(Duration{0, 0}), "0.000000s");
  EXPECT_EQ(human_duration(Duration{0, 500000000}), "0.500000s");
  // 1499 ns is 1.499 microseconds, which rounds down to one in the sixth decimal.
  EXPECT_EQ(human_duration(Duration{0, 1499}), "0.000001s");
}

SearchStats sample() {
  SearchStats s;
  s.add_elapsed(Duration{1, 500000000});
  s.add_searches(2);
  s.add_searches_with_match(1);
  s.add_bytes_searched(100);
  s.add_bytes_printed(30);
  s.add_matched_lines(4);
  s.add_matches(5);
  return s;
}

TEST(SearchStats, AddsFieldWise) {
  SearchStats a = sample();
  a.add(sample());
  EXPECT_EQ(a.elapsed(), (Duration{3, 0}));
  EXPECT_EQ(a.searches(), 4u);
  EXPECT_EQ(a.searches_with_match(), 2u);
  EXPECT_EQ(a.bytes_searched(), 200u);
  EXPECT_EQ(a.bytes_printed(), 60u);
  EXPECT_EQ(a.matched_lines(), 8u);
  EXPECT_EQ(a.matches(), 10u);
}

TEST(SearchStats, JsonForms) {
  // The tree form sorts names at both levels; the streamed form below keeps the order of the write
  // calls.
  EXPECT_EQ(sample().to_json_value().to_string(),
            "{\"bytes_printed\":30,\"bytes_searched\":100,\"elapsed\":{\"human\":\"1.500000s\","
            "\"nanos\":500000000,\"secs\":1},\"matched_lines\":4,\"matches\":5,\"searches\":2,"
            "\"searches_with_match\":1}");
  std::string out;
  base::JsonWriter w(out);
  sample().write_json(w);
  EXPECT_EQ(out,
            "{\"elapsed\":{\"secs\":1,\"nanos\":500000000,\"human\":\"1.500000s\"},\"searches\":2,"
            "\"searches_with_match\":1,\"bytes_searched\":100,\"bytes_printed\":30,\"matched_lines\":4,"
            "\"matches\":5}");
}

}  // namespace
}  // namespace quenn_printer
