// Messages for the user on standard error: notices (switched by --no-messages and
// --no-ignore-messages), error notices (which also mark the run as failed), and the
// logger that writes log lines. Every line starts with "vlk: " and is written under the
// standard-output lock and then the standard-error lock, so that no message cuts into a
// line of output from another thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

#include "base/log.h"

namespace base {

// The process's standard-output and standard-error locks; both reentrant. Every writer of
// standard output holds the first while it writes.
std::recursive_mutex& stdout_lock();
std::recursive_mutex& stderr_lock();

namespace detail {
extern std::atomic<bool> g_messages_enabled;
extern std::atomic<bool> g_ignore_messages_enabled;
extern std::atomic<bool> g_error_reported;
}  // namespace detail

inline bool messages_enabled() { return detail::g_messages_enabled.load(std::memory_order_relaxed); }
inline bool ignore_messages_enabled() {
  return detail::g_ignore_messages_enabled.load(std::memory_order_relaxed);
}
inline bool error_reported() { return detail::g_error_reported.load(std::memory_order_relaxed); }
void set_messages_enabled(bool on);
void set_ignore_messages_enabled(bool on);
// Clears error_reported; only tests need this.
void reset_error_reported_for_tests();

// Writes "vlk: " and the text under both locks. A failed write ends the process at once,
// with status 0 on a broken pipe and 2 otherwise, without flushing buffered output.
void write_stderr_locked(std::string_view text);

// With messages enabled: "vlk: " text "\n".
void notice(std::string_view text);
// Marks the run as failed (even with messages off), then notice().
void error_notice(std::string_view text);
// With messages and ignore messages enabled: "vlk: " text "\n"; never marks a failure.
void ignore_notice(std::string_view text);
// The error notice that a search found nothing to search at all.
void report_nothing_searched();

// The program's logger: one line per record through write_stderr_locked, as
// LEVEL|target|file:line: message.
class StderrLogger : public Logger {
 public:
  void log(const LogRecord& record) override;
};

// The text StderrLogger writes after "vlk: " (without the final "\n").
std::string format_log_line(const LogRecord& record);

}  // namespace base
