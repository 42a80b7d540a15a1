// Helpers shared by the tests of the built-in matcher: building from a few settings and
// capturing log lines.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "regex/matcher_builder.h"

namespace quenn_regex::testing {

// The settings the program uses when no flag changes them: line feed as terminator and
// NUL forbidden (binary detection on).
inline BuiltinRegexConfig default_config() {
  BuiltinRegexConfig c;
  c.line_terminator = quenn_matcher::LineTerminator::of_byte('\n');
  c.forbidden_byte = 0;
  return c;
}

inline std::expected<BuiltinRegexMatcher, BuiltinRegexError> build(
    std::vector<std::string> patterns, const BuiltinRegexConfig& config = default_config()) {
  return BuiltinRegexMatcherBuilder(config).build(patterns);
}

// Records "LEVEL|target|message" for every log line while alive, at TRACE.
class LogCapture {
 public:
  LogCapture() : logger_(std::make_shared<Sink>()), level_(base::max_log_level()) {
    previous_ = base::set_logger(logger_);
    base::set_max_log_level(base::LogLevel::Trace);
  }
  ~LogCapture() {
    base::set_max_log_level(level_);
    base::set_logger(previous_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return logger_->lines; }
  bool has(const std::string& line) const {
    for (const auto& l : logger_->lines)
      if (l == line) return true;
    return false;
  }
  // Lines of one target, in order.
  std::vector<std::string> of(const std::string& target) const {
    std::vector<std::string> out;
    std::string prefix = "|" + target + "|";
    for (const auto& l : logger_->lines)
      if (l.find(prefix) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  struct Sink : base::Logger {
    void log(const base::LogRecord& r) override {
      lines.push_back(std::string(base::log_level_name(r.level)) + "|" + std::string(r.target) +
                      "|" + std::string(r.message));
    }
    std::vector<std::string> lines;
  };
  std::shared_ptr<Sink> logger_;
  std::shared_ptr<base::Logger> previous_;
  base::LogLevel level_;
};

}  // namespace quenn_regex::testing
