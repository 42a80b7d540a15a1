// Tests of starting a child: its standard handles, the signal state and process group it
// starts with, its end when its parent is killed, and programs that cannot run.
#include "platform/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/children.h"
#include "platform/file.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

struct Pipe {
  UniqueFd r, w;
};

Pipe make_pipe() {
  int p[2];
  VLK_ASSERT(::pipe2(p, O_CLOEXEC) == 0, "pipe2");
  return {UniqueFd(p[0]), UniqueFd(p[1])};
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    auto n = read_some(fd, buf);
    if (!n || *n == 0) return out;
    out.append(buf, *n);
  }
}

struct Ran {
  std::string out;
  int status = -1;
};

// Runs the child with its stdout on a pipe, to its end.
Ran run(ChildSetup setup) {
  Pipe out = make_pipe();
  setup.stdout_fd = out.w.get();
  auto pid = spawn_child(setup);
  if (!pid) {
    ADD_FAILURE() << setup.program << ": " << pid.error().display();
    return {};
  }
  EXPECT_TRUE(is_registered_child(*pid));
  out.w.reset();
  Ran ran;
  ran.out = read_all(out.r.get());
  auto status = wait_child(*pid);
  EXPECT_TRUE(status.has_value());
  EXPECT_FALSE(is_registered_child(*pid));
  ran.status = status.value_or(-1);
  return ran;
}

// A field of /proc/self/status as the child saw it, e.g. "SigIgn".
unsigned long long status_mask(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
  ADD_FAILURE() << "no " << field << " in " << status;
  return 0;
}

unsigned long long bit(int sig) { return 1ULL << (sig - 1); }

void on_usr1(int) {}

TEST(SpawnChild, SignalStateIsAFreshProgramsOwn) {
  struct sigaction handled = {};
  handled.sa_handler = on_usr1;
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  struct sigaction old_usr1, old_usr2, old_pipe;
  ASSERT_EQ(::sigaction(SIGUSR1, &handled, &old_usr1), 0);
  ASSERT_EQ(::sigaction(SIGUSR2, &ignored, &old_usr2), 0);
  ASSERT_EQ(::sigaction(SIGPIPE, &ignored, &old_pipe), 0);
  sigset_t winch, old_mask;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &winch, &old_mask), 0);

  // cat found on PATH shows its own status.
  Ran ran = run(ChildSetup{"cat", {"/proc/self/status"}});

  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGUSR1, &old_usr1, nullptr);
  ::sigaction(SIGUSR2, &old_usr2, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_EQ(ran.status, 0);
  EXPECT_EQ(status_mask(ran.out, "SigBlk"), 0u);
  const auto ign = status_mask(ran.out, "SigIgn");
  EXPECT_EQ(ign & bit(SIGPIPE), 0u) << "a child must die of a broken pipe";
  EXPECT_NE(ign & bit(SIGUSR2), 0u) << "an ignored signal is passed on ignored";
  EXPECT_EQ(status_mask(ran.out, "SigCgt"), 0u);
}

TEST(SpawnChild, StaysInOurProcessGroup) {
  Ran ran = run(ChildSetup{"/bin/cat", {"/proc/self/stat"}});
  ASSERT_EQ(ran.status, 0);
  // pid (comm) state ppid pgrp ...
  std::istringstream fields(ran.out.substr(ran.out.rfind(')') + 1));
  std::string state;
  long ppid = 0, pgrp = 0;
  fields >> state >> ppid >> pgrp;
  EXPECT_EQ(ppid, ::getpid());
  EXPECT_EQ(pgrp, ::getpgrp());
}

TEST(SpawnChild, StandardHandles) {
  testing::TempDir dir;
  const std::string input = dir.path() + "/in";
  std::ofstream(input) << "from the file\n";
  auto in = open_read(input);
  ASSERT_TRUE(in);
  Pipe err = make_pipe();
  ChildSetup setup{"/bin/sh", {"-c", "cat; echo oops >&2; exit 4"}};
  setup.stdin_fd = in->get();
  setup.stderr_fd = err.w.get();
  Ran ran;
  {
    Pipe out = make_pipe();
    setup.stdout_fd = out.w.get();
    auto pid = spawn_child(setup);
    ASSERT_TRUE(pid);
    out.w.reset();
    err.w.reset();
    ran.out = read_all(out.r.get());
    ran.status = wait_child(*pid).value_or(-1);
  }
  EXPECT_EQ(ran.out, "from the file\n");
  EXPECT_EQ(read_all(err.r.get()), "oops\n");
  ASSERT_TRUE(WIFEXITED(ran.status));
  EXPECT_EQ(WEXITSTATUS(ran.status), 4);
}

// Our own 0..2 taken by the handles meant for other slots of the child (as when vlk was
// started with them closed): stdout's source is our 2, stderr's our 1, stdin's our 0.
int crossed_handles_child() {
  char path[] = "/tmp/vlk-spawn-in-XXXXXX";
  const int file = ::mkstemp(path);
  if (file < 0 || ::write(file, "in\n", 3) != 3 || ::lseek(file, 0, SEEK_SET) != 0) return 10;
  ::unlink(path);
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  if (::dup2(file, 0) < 0 || ::dup2(out.w.get(), 2) < 0 || ::dup2(err.w.get(), 1) < 0) return 11;
  ::close(file);
  out.w.reset();
  err.w.reset();
  ChildSetup setup{"/bin/sh", {"-c", "cat; echo to-stderr >&2"}};
  setup.stdin_fd = 0;
  setup.stdout_fd = 2;
  setup.stderr_fd = 1;
  auto pid = spawn_child(setup);
  if (!pid) return 12;
  ::close(1);
  ::close(2);
  const std::string got_out = read_all(out.r.get());
  const std::string got_err = read_all(err.r.get());
  auto status = wait_child(*pid);
  if (!status || *status != 0) return 13;
  if (got_out != "in\n") return 14;
  if (got_err != "to-stderr\n") return 15;
  return 0;
}

TEST(SpawnChildDeathTest, HandlesInOurStandardSlotsDoNotOverwriteEachOther) {
  EXPECT_EXIT(::_exit(crossed_handles_child()), ::testing::ExitedWithCode(0), "");
}

TEST(SpawnChild, ProgramsThatCannotRun) {
  testing::TempDir dir;
  const std::string plain = dir.path() + "/plain";
  std::ofstream(plain) << "#!/bin/sh\necho never\n";
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // A directory of PATH that holds the name but cannot run it, then none that holds it.
  ::setenv("PATH", dir.path().c_str(), 1);
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {
      {"/nonexistent/program", ENOENT},
      {plain, EACCES},  // not executable
      {dir.path(), EACCES},  // a directory
      {"plain", EACCES},  // found on PATH, not executable
      {"no-such-program-on-path", ENOENT},
  };
  for (const auto& c : cases) {
    auto pid = spawn_child(ChildSetup{c.program, {}});
    ASSERT_FALSE(pid.has_value()) << c.program;
    EXPECT_EQ(pid.error().io_errno(), c.error) << c.program;
  }
  ::setenv("PATH", old_path.c_str(), 1);
  ::chmod(plain.c_str(), 0755);
  Ran ran = run(ChildSetup{plain, {}});
  EXPECT_EQ(ran.out, "never\n");
}

bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && (text[end + 2] == 'Z' || text[end + 2] == 'X');
}

TEST(SpawnChild, EndsWhenItsParentIsKilled) {
  Pipe report = make_pipe();
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    auto pid = spawn_child(ChildSetup{"sleep", {"60"}});
    if (!pid) ::_exit(1);
    const pid_t child = *pid;
    if (::write(report.w.get(), &child, sizeof child) != sizeof child) ::_exit(1);
    for (;;) ::pause();
  }
  report.w.reset();
  pid_t child = 0;
  ASSERT_EQ(::read(report.r.get(), &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ASSERT_FALSE(gone(child));
  ::kill(parent, SIGKILL);
  ASSERT_EQ(::waitpid(parent, nullptr, 0), parent);
  // The kernel sends the parent-death signal as the parent ends; its delivery and the
  // reaping by the new parent follow at once.
  for (int i = 0; i < 3000 && !gone(child); ++i) ::usleep(10000);
  EXPECT_TRUE(gone(child));
  if (!gone(child)) ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace platform
