// The logging facade's global state.
#include "base/log.h"

#include <mutex>

namespace base {

namespace detail {
// Until set_max_log_level is called, only Error and Warn are admitted.
std::atomic<int> g_max_level{static_cast<int>(LogLevel::Warn)};
}

namespace {
std::mutex g_logger_mutex;
std::shared_ptr<Logger> g_logger;
}  // namespace

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Off: return "OFF";
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  // Reached only by a value cast from outside the enumerators.
  return "OFF";
}

void set_max_log_level(LogLevel level) {
  detail::g_max_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

std::shared_ptr<Logger> set_logger(std::shared_ptr<Logger> logger) {
  std::lock_guard lock(g_logger_mutex);
  // After the swap the parameter holds the previous logger, so the old one is handed back rather
  // than destroyed under the lock.
  std::swap(g_logger, logger);
  return logger;
}

std::shared_ptr<Logger> current_logger() {
  std::lock_guard lock(g_logger_mutex);
  return g_logger;
}

void log_write(LogLevel level, std::string_view target, std::string_view file, unsigned line,
               std::string_view message) {
  // The copied pointer keeps the logger alive if another thread replaces it meanwhile. log() runs
  // without the mutex, so threads may enter it at once.
  auto logger = current_logger();
  if (!logger) return;
  logger->log(LogRecord{level, target, file, line, message});
}

}  // namespace base
