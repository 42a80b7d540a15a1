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

pid_t waitpid_retrying(pid_t pid, int* status, int options) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, options);
    if (r >= 0 || errno != EINTR) return r;
  }
}

namespace {

// More than enough: each search thread has at most one child at a time. A slot holds a
// registered pid, 0 when free, or the negated pid once the stop handler has taken the
// child over (it then signals and reaps it; nobody else does).
constexpr int kSlots = 4096;
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<pid_t> g_children[kSlots];
std::atomic<int> g_spawning{0};
std::atomic<int> g_stopping{0};  // the signal being handled, or 0
std::atomic<unsigned> g_caught{0};  // bit n: the stop handler catches signal n

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void nap_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Whether the child is gone: reaped here now (ECHILD cannot come from a child taken over,
// as no one else reaps those).
bool reaped(pid_t pid, int options) {
  const pid_t r = waitpid_retrying(pid, nullptr, options);
  return r == pid || r < 0;
}

bool forget_child(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t mine = pid;
    if (slot.compare_exchange_strong(mine, 0)) return true;
  }
  return false;
}

[[noreturn]] void wait_for_stop() {
  for (;;) ::pause();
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
  // Taken over, a child is no longer reaped by its reader, so its pid stays its own.
  int taken = 0;
  for (auto& slot : g_children) {
    pid_t pid = slot.load();
    if (pid <= 0 || !slot.compare_exchange_strong(pid, -pid)) continue;
    ++taken;
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);  // a stopped child acts on SIGTERM only once it runs
  }
  // A grace period of 2 s to end; then they are killed.
  for (int round = 0; round < 200 && taken > 0; ++round) {
    for (auto& slot : g_children) {
      pid_t v = slot.load();
      if (v < 0 && reaped(-v, WNOHANG)) {
        slot.store(0);
        --taken;
      }
    }
    if (taken > 0) nap_ms(10);
  }
  for (auto& slot : g_children) {
    if (pid_t v = slot.load(); v < 0) {
      ::kill(-v, SIGKILL);
      reaped(-v, 0);
      slot.store(0);
    }
  }
  // The process ends by the signal itself, as if it had not been caught.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

}  // namespace

void install_child_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction chld = {};
    if (::sigaction(SIGCHLD, nullptr, &chld) == 0 && !(chld.sa_flags & SA_SIGINFO) && chld.sa_handler == SIG_IGN) {
      chld.sa_handler = SIG_DFL;
      chld.sa_flags = 0;
      ::sigaction(SIGCHLD, &chld, nullptr);
    }
    sigset_t all_stops;
    sigemptyset(&all_stops);
    for (int sig : kStopSignals) sigaddset(&all_stops, sig);
    for (int sig : kStopSignals) {
      struct sigaction old = {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      // A signal the process was started to ignore stays ignored (nohup, a background
      // job of a shell without job control).
      if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa = {};
      sa.sa_handler = on_stop;
      sa.sa_mask = all_stops;
      sa.sa_flags = SA_RESTART;
      if (::sigaction(sig, &sa, nullptr) == 0) g_caught.fetch_or(1u << sig);
    }
  });
}

ChildSpawn::ChildSpawn() {
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &saved_mask_);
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

bool ChildSpawn::adopt(pid_t pid) {
  for (auto& slot : g_children) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, pid)) return true;
  }
  return false;
}

base::Result<int> wait_child(pid_t pid) {
  // Waits for the end without reaping: until it is reaped, the pid is not reused.
  siginfo_t info = {};
  int rc = 0;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  const int wait_errno = errno;
  // A child ended by a stop signal that we catch was most likely sent it along with us (a
  // terminal's Ctrl-C, a kill of the group): our handler is about to run, and the death
  // is no failure to report. It is given a moment to start.
  if (rc == 0 && (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) && info.si_status > 0 &&
      info.si_status < 32 && (g_caught.load() >> info.si_status & 1u) != 0) {
    for (int i = 0; i < 100 && g_stopping.load() == 0; ++i) nap_ms(10);
  }
  // Stopping, the handler ends and reaps every registered child, and then the process.
  if (g_stopping.load() != 0) wait_for_stop();
  // Not registered any more: taken over by a handler that has just started.
  if (!forget_child(pid) && g_stopping.load() != 0) wait_for_stop();
  if (rc != 0) return std::unexpected(base::Error::io(wait_errno));
  int status = 0;
  if (waitpid_retrying(pid, &status, 0) != pid) return std::unexpected(base::Error::io(errno));
  return status;
}

bool is_registered_child(pid_t pid) {
  for (const auto& slot : g_children)
    if (slot.load() == pid) return true;
  return false;
}

}  // namespace platform
