/*
 * Checks how the level threshold gates logging and what a record holds when it reaches the
 * installed logger. The fixture swaps in a recording logger before each test and saves the
 * previous logger and threshold. It puts both back afterwards, since they are shared state that
 * would otherwise leak into later tests. Each test sets its own threshold first.
 */
#include "base/log.h"

#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

struct Recorded {
  LogLevel level;
  std::string target, file, message;
  unsigned line;
};

class TestLogger : public Logger {
 public:
  void log(const LogRecord& r) override {
    // Copies the text into owned strings so that the records can be inspected after the logging
    // call has ended.
    records.push_back({r.level, std::string(r.target), std::string(r.file),
                       std::string(r.message), r.line});
  }
  std::vector<Recorded> records;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger = std::make_shared<TestLogger>();
    previous = set_logger(logger);
    previous_level = max_log_level();
  }
  void TearDown() override {
    set_logger(previous);
    set_max_log_level(previous_level);
  }
  std::shared_ptr<TestLogger> logger;
  std::shared_ptr<Logger> previous;
  LogLevel previous_level{};
};

TEST_F(LogTest, ThresholdFiltersWithoutEvaluatingArguments) {
  set_max_log_level(LogLevel::Warn);
  int evaluated = 0;
  auto costly = [&] {
    evaluated++;
    return std::string("x");
  };
  // Both levels lie below Warn. The counter staying at 0 shows that the macros test the level
  // before evaluating their arguments.
  VLK_DEBUG("t", "never ", costly());
  VLK_TRACE("t", costly());
  EXPECT_EQ(evaluated, 0);
  EXPECT_TRUE(logger->records.empty());

  VLK_WARN("vlk::search", "kept ", 42, ' ', costly());
  EXPECT_EQ(evaluated, 1);
  ASSERT_EQ(logger->records.size(), 1u);
  EXPECT_EQ(logger->records[0].level, LogLevel::Warn);
  EXPECT_EQ(logger->records[0].target, "vlk::search");
  EXPECT_EQ(logger->records[0].message, "kept 42 x");
  EXPECT_EQ(logger->records[0].file, "src/base/log_test.cpp");
  EXPECT_GT(logger->records[0].line, 0u);
}

TEST_F(LogTest, LevelsAreOrdered) {
  set_max_log_level(LogLevel::Debug);
  EXPECT_TRUE(log_enabled(LogLevel::Error));
  EXPECT_TRUE(log_enabled(LogLevel::Debug));
  EXPECT_FALSE(log_enabled(LogLevel::Trace));
  // Off shuts out even Error.
  set_max_log_level(LogLevel::Off);
  EXPECT_FALSE(log_enabled(LogLevel::Error));
  EXPECT_EQ(log_level_name(LogLevel::Trace), "TRACE");
}

}  // namespace
}  // namespace base
