// The statistics block and the final JSON summary message.
#include "core/stats_report.h"

#include <gtest/gtest.h>

namespace vlk {
namespace {

// Compares both report forms with exact strings, built from one sample. Its six counts all differ,
// so two swapped fields would fail the comparison.
quenn_printer::SearchStats sample() {
  quenn_printer::SearchStats s;
  s.add_matches(7);
  s.add_matched_lines(5);
  s.add_searches_with_match(2);
  s.add_searches(3);
  s.add_bytes_printed(40);
  s.add_bytes_searched(1000);
  s.add_elapsed(quenn_printer::Duration{0, 12345000});
  return s;
}

TEST(StatsReport, TextBlock) {
  // The 5000 ns are 5 microseconds, the last of the six decimals, hence "2.000005".
  EXPECT_EQ(summary_stats_text(flags::OutputMode::Standard, sample(), quenn_printer::Duration{2, 5000}),
            "\n7 matches\n5 matched lines\n2 files contained matches\n3 files searched\n40 bytes printed\n"
            "1000 bytes searched\n0.012345 seconds spent searching\n2.000005 seconds total\n");
}

TEST(StatsReport, JsonMembersSortedByName) {
  // The 400 ns are too small for the six decimals of "human", which shows "1.000000s", while
  // "nanos" still carries them exactly.
  std::string text = summary_stats_text(flags::OutputMode::JSON, sample(), quenn_printer::Duration{1, 400});
  EXPECT_EQ(text,
            "{\"data\":{\"elapsed_total\":{\"human\":\"1.000000s\",\"nanos\":400,\"secs\":1},"
            "\"stats\":{\"bytes_printed\":40,\"bytes_searched\":1000,\"elapsed\":{\"human\":\"0.012345s\","
            "\"nanos\":12345000,\"secs\":0},\"matched_lines\":5,\"matches\":7,\"searches\":3,"
            "\"searches_with_match\":2}},\"type\":\"summary\"}\n");
}

}  // namespace
}  // namespace vlk
