// The registry of started children and the handler of the stop signals. Everything the
// handler touches is a lock-free atomic, and it calls only async-signal-safe functions.
#include "platform/children.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {

namespace {

// More than enough: each search thread has at most one child at a time.
constexpr int kSlots = 1024;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_spawning{0};
std::atomic<int> g_stopping{0};  // the signal being handled, or 0

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStopSignals) sigaddset(&set, sig);
  return set;
}

void nap_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Whether the child is gone: reaped here, or by its reader on another thread.
bool reaped(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, options);
    if (r == pid) return true;
    if (r < 0 && errno == EINTR) continue;
    return r < 0;  // ECHILD: someone else reaped it
  }
}

void on_stop(int sig) {
  const int saved_errno = errno;
  int expected = 0;
  if (!g_stopping.compare_exchange_strong(expected, sig)) {
    errno = saved_errno;
    return;  // another thread handles the first one and ends the process
  }
  // A child being started is adopted before the children are ended (at most 2 s).
  for (int i = 0; i < 200 && g_spawning.load() > 0; ++i) nap_ms(10);
  pid_t pids[kSlots];
  int n = 0;
  for (auto& slot : g_children) {
    if (pid_t pid = slot.load(); pid > 0) {
      pids[n++] = pid;
      if (::kill(-pid, SIGTERM) != 0) ::kill(pid, SIGTERM);
    }
  }
  // A grace period of 2 s to end; then they are killed.
  for (int round = 0; round < 200; ++round) {
    int left = 0;
    for (int i = 0; i < n; ++i) {
      if (pids[i] != 0 && reaped(pids[i], WNOHANG)) pids[i] = 0;
      left += pids[i] != 0;
    }
    if (left == 0) break;
    nap_ms(10);
  }
  for (int i = 0; i < n; ++i) {
    if (pids[i] == 0) continue;
    if (::kill(-pids[i], SIGKILL) != 0) ::kill(pids[i], SIGKILL);
    reaped(pids[i], 0);
  }
  // The process ends by the signal itself, as if it had not been caught.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kStopSignals) {
      struct sigaction old = {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      // A signal the process was started to ignore stays ignored.
      if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa = {};
      sa.sa_handler = on_stop;
      sa.sa_mask = stop_set();
      sa.sa_flags = SA_RESTART;
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

}  // namespace

ChildSpawn::ChildSpawn() {
  install_handlers();
  const sigset_t set = stop_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_mask_);
  g_spawning.fetch_add(1);
  // Either the handler sees this spawn and waits for it, or this sees the handler, and
  // starts nothing more.
  if (g_stopping.load() != 0) {
    g_spawning.fetch_sub(1);
    wait_for_stop();
  }
}

ChildSpawn::~ChildSpawn() {
  g_spawning.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

void ChildSpawn::adopt(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, pid)) return;
  }
}

void forget_child(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

bool stopping() { return g_stopping.load() != 0; }

void wait_for_stop() {
  for (;;) ::pause();
}

}  // namespace platform
