// Starting a child with clone(CLONE_VM | CLONE_VFORK): as cheap as posix_spawn, and, unlike
// it, able to set the child's parent-death signal before the program runs.
#include "platform/spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "platform/children.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kChildStack = 64 * 1024;

// Everything the child needs, made ready by the parent: the child only makes system calls.
struct ChildPlan {
  char* const* argv;
  char* const* envp;
  const char* const* candidates;  // the paths to run, in order, as PATH look-up tries them
  std::size_t candidate_count;
  int fds[3];  // sources of the child's descriptors 0, 1, 2; -1 leaves one as it is
  pid_t parent;
  int error;  // set by the child when it cannot run the program
};

// The stack the child runs on, with a guard page below it.
class ChildStack {
 public:
  ChildStack() {
    void* p = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<char*>(p);
    ::mprotect(base_, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), PROT_NONE);
  }
  ~ChildStack() {
    if (base_ != nullptr) ::munmap(base_, kChildStack);
  }
  ChildStack(const ChildStack&) = delete;
  ChildStack& operator=(const ChildStack&) = delete;

  bool valid() const { return base_ != nullptr; }
  void* top() const { return base_ + kChildStack; }

 private:
  char* base_ = nullptr;
};

[[noreturn]] void fail_in_child(ChildPlan& plan, int error) {
  plan.error = error != 0 ? error : ECHILD;
  ::_exit(127);
}

// Runs in the child, in our memory until the program runs (the parent's thread waits
// meanwhile): no allocation, no lock, no instrumented code; its stack is not ours.
[[gnu::no_sanitize_address]] int child_main(void* arg) {
  ChildPlan& plan = *static_cast<ChildPlan*>(arg);
  // A handler of ours must never run here; SIGPIPE goes back to its default.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction old = {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    const bool handled = (old.sa_flags & SA_SIGINFO) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    if (handled || sig == SIGPIPE) ::sigaction(sig, &dfl, nullptr);
  }
  // Set before the check: a parent that died just before would never send it.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(plan, errno);
  if (::getppid() != plan.parent) fail_in_child(plan, ESRCH);
  // A source among 0..2 that is not its own target moves up first, so that placing one
  // descriptor never overwrites the source of another (our own 0..2 may have been closed).
  int src[3] = {plan.fds[0], plan.fds[1], plan.fds[2]};
  for (int i = 0; i < 3; ++i) {
    if (src[i] >= 0 && src[i] < 3 && src[i] != i) {
      src[i] = ::fcntl(src[i], F_DUPFD_CLOEXEC, 3);
      if (src[i] < 0) fail_in_child(plan, errno);
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (src[i] < 0) continue;
    // dup2 clears close-on-exec on the copy; a descriptor already in place needs it done.
    const int r = src[i] == i ? ::fcntl(i, F_SETFD, 0) : ::dup2(src[i], i);
    if (r < 0) fail_in_child(plan, errno);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = ENOENT;
  bool denied = false;
  for (std::size_t i = 0; i < plan.candidate_count; ++i) {
    ::execve(plan.candidates[i], plan.argv, plan.envp);
    error = errno;
    if (error == EACCES) {
      denied = true;
    } else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) {
      fail_in_child(plan, error);  // found, but it cannot run: later directories are not tried
    }
  }
  fail_in_child(plan, denied ? EACCES : error);
}

// The paths that running the program tries, as execvp would: the program itself when it
// names a path, else the program in each directory of PATH.
std::vector<std::string> program_candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out.push_back(dir.empty() ? program : dir + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

base::Result<pid_t> spawn_child(const ChildSetup& setup) {
  const std::vector<std::string> candidates = program_candidates(setup.program);
  std::vector<const char*> candidate_ptrs;
  candidate_ptrs.reserve(candidates.size());
  for (const auto& c : candidates) candidate_ptrs.push_back(c.c_str());
  std::vector<char*> argv;
  argv.reserve(setup.args.size() + 2);
  argv.push_back(const_cast<char*>(setup.program.c_str()));
  for (const auto& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ChildStack stack;
  if (!stack.valid()) return std::unexpected(base::Error::io(errno));
  ChildPlan plan{argv.data(), environ, candidate_ptrs.data(), candidate_ptrs.size(),
                 {setup.stdin_fd, setup.stdout_fd, setup.stderr_fd}, ::getpid(), 0};
  pid_t pid = -1;
  int error = 0;
  {
    ChildSpawn spawning;
    pid = ::clone(child_main, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    if (pid < 0) {
      error = errno;
    } else if (plan.error != 0) {
      error = plan.error;  // the child has exited
      waitpid_retrying(pid, nullptr, 0);
    } else if (!spawning.adopt(pid)) {
      // No slot for it: the stop handler could not end it, so it does not run.
      error = EAGAIN;
      ::kill(pid, SIGKILL);
      waitpid_retrying(pid, nullptr, 0);
    }
  }
  if (error != 0) return std::unexpected(base::Error::io(error));
  return pid;
}

}  // namespace platform
