// CaptureLogger: a logger for tests that keeps every record as "LEVEL target: message",
// installed at a chosen threshold for the life of the object.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/str_cat.h"

namespace quenn_searcher::testing {

class CaptureLogger {
 public:
  explicit CaptureLogger(base::LogLevel level = base::LogLevel::Trace)
      : sink_(std::make_shared<Sink>()), old_level_(base::max_log_level()) {
    old_ = base::set_logger(sink_);
    base::set_max_log_level(level);
  }
  ~CaptureLogger() {
    base::set_logger(old_);
    base::set_max_log_level(old_level_);
  }
  CaptureLogger(const CaptureLogger&) = delete;
  CaptureLogger& operator=(const CaptureLogger&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->mu);
    return sink_->lines;
  }
  // The messages logged to one target, in order.
  std::vector<std::string> messages(std::string_view target) const {
    std::lock_guard lock(sink_->mu);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sink_->lines.size(); i++)
      if (sink_->targets[i] == target) out.push_back(sink_->messages[i]);
    return out;
  }
  void clear() {
    std::lock_guard lock(sink_->mu);
    sink_->lines.clear();
    sink_->targets.clear();
    sink_->messages.clear();
  }

 private:
  struct Sink : base::Logger {
    void log(const base::LogRecord& r) override {
      std::lock_guard lock(mu);
      lines.push_back(base::str_cat(base::log_level_name(r.level), " ", r.target, ": ", r.message));
      targets.emplace_back(r.target);
      messages.emplace_back(r.message);
    }
    mutable std::mutex mu;
    std::vector<std::string> lines, targets, messages;
  };
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<base::Logger> old_;
  base::LogLevel old_level_;
};

}  // namespace quenn_searcher::testing
