// Tests of the stop handlers: told to stop, a process ends its children with SIGTERM, reaps
// them, and ends by the same signal, also while another thread waits for a child or is
// starting one; a signal it was started to ignore stays ignored.
#include "platform/children.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/spawn.h"
#include "platform/testing/temp_dir.h"

extern char** environ;

namespace platform {
namespace {

// Says "ready" on stdout, then, told to stop by SIGTERM, writes "term" to $1 and ends.
const char* const kPatientChild =
    "trap 'echo term > \"$1\"; exit 0' TERM; echo ready; while :; do sleep 0.05; done";

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the patient child, registered, and waits until it runs its trap.
pid_t start_patient(const std::string& note) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) ::_exit(20);
  UniqueFd r(p[0]), w(p[1]);
  ChildSetup setup{"/bin/sh", {"-c", kPatientChild, "sh", note}};
  setup.stdout_fd = w.get();
  auto pid = spawn_child(setup);
  if (!pid) ::_exit(21);
  w.reset();
  char buf[6];
  if (::read(r.get(), buf, sizeof buf) != 6) ::_exit(22);
  return *pid;
}

bool gone(pid_t pid) {
  const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
  const auto end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z' || stat[end + 2] == 'X';
}

class StopHandlerDeathTest : public ::testing::TestWithParam<int> {
 protected:
  testing::TempDir dir_;
  std::string note_ = dir_.path() + "/note";
  std::string pid_file_ = dir_.path() + "/pid";
};

TEST_P(StopHandlerDeathTest, EndsTheChildrenThenItself) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        install_child_signals();
        start_patient(note_);
        ::raise(sig);
        ::_exit(1);
      },
      ::testing::KilledBySignal(sig), "");
  EXPECT_EQ(file_text(note_), "term\n");
}

TEST_P(StopHandlerDeathTest, WhileAnotherThreadWaitsForItsChild) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        install_child_signals();
        std::atomic<bool> waiting{false};
        std::thread waiter([&] {
          const pid_t pid = start_patient(note_);
          waiting = true;
          (void)wait_child(pid);  // the handler takes the child over: this never returns
          ::_exit(2);
        });
        while (!waiting) std::this_thread::yield();
        ::raise(sig);
        ::_exit(1);
      },
      ::testing::KilledBySignal(sig), "");
  EXPECT_EQ(file_text(note_), "term\n");
}

TEST_P(StopHandlerDeathTest, WaitsForAChildBeingStarted) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        install_child_signals();
        std::atomic<bool> starting{false};
        std::thread starter([&] {
          ChildSpawn spawning;
          starting = true;
          // The handler runs meanwhile on the main thread; it must wait for this one.
          ::usleep(100000);
          // A plain start: no parent-death signal, so only the handler can end it.
          char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                          const_cast<char*>(kPatientChild), const_cast<char*>("sh"), note_.data(), nullptr};
          posix_spawnattr_t attr;
          posix_spawnattr_init(&attr);
          sigset_t none;
          sigemptyset(&none);
          posix_spawnattr_setsigmask(&attr, &none);
          posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
          pid_t pid = -1;
          if (::posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ) != 0) ::_exit(3);
          std::ofstream(pid_file_) << pid;
          if (!spawning.adopt(pid)) ::_exit(4);
        });
        while (!starting) std::this_thread::yield();
        ::raise(sig);
        ::_exit(1);
      },
      ::testing::KilledBySignal(sig), "");
  const pid_t pid = std::stoi(file_text(pid_file_));
  EXPECT_TRUE(gone(pid));
  if (!gone(pid)) ::kill(pid, SIGKILL);
  // Ended before it could set its trap, or by the trap.
  const std::string note = file_text(note_);
  EXPECT_TRUE(note.empty() || note == "term\n") << note;
}

INSTANTIATE_TEST_SUITE_P(StopSignals, StopHandlerDeathTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(StopHandlerDeathTest, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        install_child_signals();
        ::raise(SIGHUP);
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace platform
