// Tests of the byte-order-mark test for slices.
#include "searcher/slice_transcoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/str_cat.h"

namespace quenn_searcher {
namespace {

// Runs a table of slices through the mark test with a logger installed that keeps each record as
// "target: message", so that both the answer and the trace line are checked. A second test covers
// the overload that takes an optional encoding.
struct CapturingLogger : base::Logger {
  std::vector<std::string> lines;
  void log(const base::LogRecord& r) override {
    lines.push_back(base::str_cat(r.target, ": ", r.message));
  }
};

TEST(SliceNeedsTranscodingTest, Cases) {
  // A mark counts only when whole: EF BB gives false, FF FE alone gives true. A forced encoding
  // gives true even for an empty slice.
  struct Case {
    bool forced;
    bool sniff;
    std::string slice;
    bool want;
    const char* log;  // the trace line, or nullptr for none
  } cases[] = {
      {false, true, "\xEF\xBB\xBFtext", true,
       "quenn_searcher::searcher: found byte-order mark (BOM) for encoding Encoding { UTF-8 }"},
      {false, true, "\xEF\xBB", false, nullptr},
      {false, true, "\xFF\xFE", true,
       "quenn_searcher::searcher: found byte-order mark (BOM) for encoding Encoding { UTF-16LE }"},
      {false, true, std::string("\xFE\xFF\x00", 3), true,
       "quenn_searcher::searcher: found byte-order mark (BOM) for encoding Encoding { UTF-16BE }"},
      {false, true, "\xFF", false, nullptr},
      {false, true, "", false, nullptr},
      {false, true, "plain", false, nullptr},
      {false, false, "\xEF\xBB\xBFtext", false, nullptr},
      {true, false, "", true, nullptr},
      {true, true, "\xEF\xBB\xBF", true, nullptr},
  };
  auto logger = std::make_shared<CapturingLogger>();
  auto previous = base::set_logger(logger);
  base::set_max_log_level(base::LogLevel::Trace);
  for (const auto& c : cases) {
    // All cases share one logger; a line left by an earlier case would fail the comparisons below.
    logger->lines.clear();
    EXPECT_EQ(slice_needs_transcoding(c.forced, c.sniff, c.slice), c.want) << c.slice;
    if (c.log) {
      EXPECT_EQ(logger->lines, std::vector<std::string>{c.log});
    } else {
      EXPECT_TRUE(logger->lines.empty()) << c.slice;
    }
  }
  // EXPECT failures do not leave the function, so this is reached even when a case fails.
  base::set_max_log_level(base::LogLevel::Warn);
  base::set_logger(previous);
}

TEST(SliceNeedsTranscodingTest, OptionalEncoding) {
  // The overload asks only whether the optional holds a value, so an empty type will do.
  struct FakeEncoding {};
  EXPECT_TRUE(slice_needs_transcoding(std::optional<FakeEncoding>(FakeEncoding{}), false, ""));
  EXPECT_FALSE(slice_needs_transcoding(std::optional<FakeEncoding>(), true, "abc"));
}

}  // namespace
}  // namespace quenn_searcher
