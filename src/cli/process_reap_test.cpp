// A child leaves the registry of children before it is reaped, so that the stop handler
// never signals a reaped pid, which another process may have taken by then. This binary
// interposes the calls that reap and checks the registry at each one.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "cli/process.h"
#include "platform/children.h"
#include "platform/system.h"

namespace {

std::atomic<int> g_reaps{0};
std::atomic<int> g_reaped_while_registered{0};

void count_reap(bool was_registered) {
  ++g_reaps;
  if (was_registered) ++g_reaped_while_registered;
}

}  // namespace

extern "C" pid_t waitpid(pid_t pid, int* status, int options) {
  const bool registered = pid > 0 && platform::is_registered_child(pid);
  const auto r = static_cast<pid_t>(::syscall(SYS_wait4, pid, status, options, nullptr));
  if (r > 0 && r == pid) count_reap(registered);
  return r;
}

extern "C" int waitid(idtype_t idtype, id_t id, siginfo_t* info, int options) {
  const bool registered = idtype == P_PID && platform::is_registered_child(static_cast<pid_t>(id));
  const int r = static_cast<int>(::syscall(SYS_waitid, idtype, id, info, options, nullptr));
  if (r == 0 && (options & WNOWAIT) == 0 && info->si_pid != 0) count_reap(registered);
  return r;
}

namespace quenn_cli {
namespace {

TEST(ProcessReader, ForgetsTheChildBeforeReapingIt) {
  platform::ignore_sigpipe();
  struct Case {
    const char* script;
    bool thread;
    bool read_to_end;
  };
  const Case cases[] = {
      {"echo hi", false, true},
      {"echo hi", true, true},
      {"echo hi; exit 3", true, true},
      {"yes", true, false},  // closed early: it dies of the broken pipe
      {"yes", false, false},
  };
  for (const auto& c : cases) {
    const int reaps = g_reaps.load();
    auto reader = ProcessReaderBuilder().stderr_thread(c.thread).build(
        Command{"/bin/sh", {"-c", c.script}, Command::Stdin::Null});
    ASSERT_TRUE(reader.has_value()) << c.script;
    char buf[256];
    if (c.read_to_end) {
      for (;;) {
        auto n = reader->read(buf);
        if (!n || *n == 0) break;
      }
    } else {
      ASSERT_GT(reader->read(buf).value(), 0u);
    }
    (void)reader->close();
    EXPECT_EQ(g_reaps.load(), reaps + 1) << c.script;
  }
  EXPECT_EQ(g_reaped_while_registered.load(), 0);
}

}  // namespace
}  // namespace quenn_cli
