// Notices, error notices and the standard-error logger.
#include "base/messages.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace base {

namespace detail {
// Messages start off, so notices stay silent until set_messages_enabled(true). Relaxed access is
// enough for these independent flags, but they must not be used to publish other data between
// threads.
std::atomic<bool> g_messages_enabled{false};
std::atomic<bool> g_ignore_messages_enabled{false};
std::atomic<bool> g_error_reported{false};
}  // namespace detail

std::recursive_mutex& stdout_lock() {
  static std::recursive_mutex m;
  return m;
}

std::recursive_mutex& stderr_lock() {
  static std::recursive_mutex m;
  return m;
}

void set_messages_enabled(bool on) { detail::g_messages_enabled.store(on, std::memory_order_relaxed); }
void set_ignore_messages_enabled(bool on) {
  detail::g_ignore_messages_enabled.store(on, std::memory_order_relaxed);
}
void reset_error_reported_for_tests() {
  detail::g_error_reported.store(false, std::memory_order_relaxed);
}

namespace {

// Writes "vlk: ", text and suffix as one line with one system call where the descriptor
// takes it all, so that lines stay whole even for readers of standard error that do not
// share our locks. Nothing is allocated: this also reports memory running out.
void write_line_or_exit(std::string_view text, std::string_view suffix) {
  std::array<std::string_view, 3> parts = {std::string_view("vlk: "), text, suffix};
  std::size_t first = 0;
  while (first < parts.size()) {
    std::array<iovec, 3> iov{};
    int count = 0;
    for (std::size_t i = first; i < parts.size(); ++i)
      iov[count++] = iovec{const_cast<char*>(parts[i].data()), parts[i].size()};
    ssize_t n = ::writev(2, iov.data(), count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(n < 0 && errno == EPIPE ? 0 : 2);
    auto left = static_cast<std::size_t>(n);
    while (first < parts.size() && left >= parts[first].size()) left -= parts[first++].size();
    if (first < parts.size()) parts[first].remove_prefix(left);
  }
}

// Both locks: a message line never lands inside a line of the output, nor of another
// message.
void write_line_locked(std::string_view text, std::string_view suffix) {
  std::lock_guard out(stdout_lock());
  std::lock_guard err(stderr_lock());
  write_line_or_exit(text, suffix);
}

}  // namespace

void write_stderr_locked(std::string_view text) { write_line_locked(text, {}); }

void notice(std::string_view text) {
  if (!messages_enabled()) return;
  write_line_locked(text, "\n");
}

void error_notice(std::string_view text) {
  // Set before notice(), which returns early when messages are off.
  detail::g_error_reported.store(true, std::memory_order_relaxed);
  notice(text);
}

void ignore_notice(std::string_view text) {
  if (!ignore_messages_enabled()) return;
  notice(text);
}

void report_nothing_searched() {
  error_notice(
      "No files were searched, which means velkin probably applied a filter you didn't "
      "expect.\nRunning with --debug will show why files are being skipped.");
}

std::string format_log_line(const LogRecord& r) {
  std::string out;
  out += log_level_name(r.level);
  out += '|';
  out += r.target;
  if (!r.file.empty()) {
    out += '|';
    out += r.file;
    if (r.line != 0) {
      out += ':';
      out += std::to_string(r.line);
    }
  }
  out += ": ";
  out += r.message;
  return out;
}

void StderrLogger::log(const LogRecord& record) { write_line_locked(format_log_line(record), "\n"); }

}  // namespace base
