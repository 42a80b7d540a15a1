// The logging facade: levels, a process-wide threshold, targets, and a pluggable logger.
// A message is built only when its level is admitted, so a disabled log line costs one
// relaxed atomic load.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/str_cat.h"

namespace base {

// Ordered so that a level is admitted when it is <= the threshold.
enum class LogLevel : int { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view log_level_name(LogLevel level);  // "ERROR", "WARN", ...

struct LogRecord {
  LogLevel level;
  std::string_view target;  // module path, e.g. "vlk::flags::hiargs"
  std::string_view file;    // source file of the call, empty when unknown
  unsigned line;            // 0 when unknown
  std::string_view message;
};

class Logger {
 public:
  virtual ~Logger() = default;
  virtual void log(const LogRecord& record) = 0;
  virtual void flush() {}
};

namespace detail {
extern std::atomic<int> g_max_level;
}

inline LogLevel max_log_level() {
  return static_cast<LogLevel>(detail::g_max_level.load(std::memory_order_relaxed));
}
inline bool log_enabled(LogLevel level) {
  return static_cast<int>(level) <= detail::g_max_level.load(std::memory_order_relaxed);
}
void set_max_log_level(LogLevel level);

// Installs the process-wide logger; returns the previous one. With none installed,
// records are dropped.
std::shared_ptr<Logger> set_logger(std::shared_ptr<Logger> logger);
std::shared_ptr<Logger> current_logger();

void log_write(LogLevel level, std::string_view target, std::string_view file, unsigned line,
               std::string_view message);

}  // namespace base

// VLK_LOG(level, target, parts...): the parts are concatenated with base::str_cat, and are
// not evaluated at all unless the level is admitted.
#define VLK_LOG(level, target, ...)                                              \
  do {                                                                           \
    if (::base::log_enabled(level)) [[unlikely]]                                 \
      ::base::log_write(level, target, __FILE__, __LINE__, ::base::str_cat(__VA_ARGS__)); \
  } while (0)

#define VLK_ERROR(target, ...) VLK_LOG(::base::LogLevel::Error, target, __VA_ARGS__)
#define VLK_WARN(target, ...) VLK_LOG(::base::LogLevel::Warn, target, __VA_ARGS__)
#define VLK_INFO(target, ...) VLK_LOG(::base::LogLevel::Info, target, __VA_ARGS__)
#define VLK_DEBUG(target, ...) VLK_LOG(::base::LogLevel::Debug, target, __VA_ARGS__)
#define VLK_TRACE(target, ...) VLK_LOG(::base::LogLevel::Trace, target, __VA_ARGS__)
