// The process's environment over POSIX calls.
#include "platform/system.h"

#include <limits.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/dir.h"

namespace platform {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

base::Result<std::string> os_current_dir() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    // ERANGE means the path did not fit, so the buffer doubles and the call is repeated. From 4096
    // bytes it grows through 1 MiB, which still passes this test, to a last try at 2 MiB; after
    // that ERANGE itself is returned.
    if (errno != ERANGE || buf.size() > (1u << 20)) break;
    buf.resize(buf.size() * 2);
  }
  return std::unexpected(base::Error::io(errno));
}

base::Result<std::string> current_dir() {
  auto cwd = os_current_dir();
  if (cwd) return cwd;
  // PWD is taken as it stands, without checking that it exists or is absolute. If it is unset or
  // empty, the caller gets the getcwd error.
  if (auto pwd = env_var("PWD"); pwd && !pwd->empty()) return *pwd;
  return cwd;
}

std::optional<std::string> home_dir() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    // An empty variable counts as unset, so the next source is tried.
    if (auto v = env_var(name); v && !v->empty()) return v;
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit, hence the fallback size.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* result = nullptr;
  // A user without an entry yields 0 with a null result, so both are tested. The strings of pw
  // point into buf and must be copied out before it goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != 0)
    return std::string(result->pw_dir);
  return std::nullopt;
}

base::Result<std::string> host_name() {
  char buf[HOST_NAME_MAX + 1];
  if (::gethostname(buf, sizeof buf) != 0) return std::unexpected(base::Error::io(errno));
  // A truncated name may arrive without its terminator.
  buf[HOST_NAME_MAX] = 0;
  return std::string(buf);
}

unsigned cpu_count() {
  cpu_set_t set;
  // This fails when the kernel's mask is larger than cpu_set_t; the online count used then ignores
  // affinity.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

unsigned open_file_limit() {
  struct rlimit lim;
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;  // the common default
  if (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > INT_MAX) return INT_MAX;
  return static_cast<unsigned>(lim.rlim_cur);
}

unsigned open_descriptor_count() {
  auto reader = DirReader::open("/proc/self/fd");
  if (!reader) return 3;
  unsigned n = 0;
  while (auto e = reader->next()) {
    if (!*e) break;
    ++n;
  }
  // Less the reader's own.
  return n > 0 ? n - 1 : 3;
}

bool stdout_is_terminal() { return ::isatty(1) == 1; }
bool stdin_is_terminal() { return ::isatty(0) == 1; }

StdinKind stdin_kind() {
  struct stat st;
  if (::fstat(0, &st) != 0) return StdinKind::Closed;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: return StdinKind::Regular;
    case S_IFIFO: return StdinKind::Fifo;
    case S_IFSOCK: return StdinKind::Socket;
    // Terminals and devices such as /dev/null are both character devices; isatty separates them.
    case S_IFCHR: return ::isatty(0) == 1 ? StdinKind::Terminal : StdinKind::CharDevice;
    default: return StdinKind::Other;
  }
}

// The setting is process-wide and would survive execve, which is why spawn_child's child resets
// it.
void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
