// Child processes over pipes: spawning with posix_spawn, reading stdout, draining
// stderr, and judging the exit status.
#include "cli/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/log.h"
#include "base/out_of_memory.h"
#include "base/utf8.h"
#include "cli/white_space.h"
#include "platform/children.h"
#include "platform/file.h"

extern char** environ;

namespace quenn_cli {

namespace {

constexpr std::string_view kTarget = "quenn_cli::process";

// Reads the descriptor to its end.
base::Result<std::string> read_to_end(int fd) {
  std::string out;
  char buf[8192];
  for (;;) {
    auto n = platform::read_some(fd, buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

CommandError collect(base::Result<std::string> r) {
  if (!r) return CommandError::io(std::move(r.error()));
  return CommandError::stderr_bytes(std::move(*r));
}

}  // namespace

std::string path_argument(const std::string& path) {
  if (!path.empty() && path[0] == '-') return "./" + path;
  return path;
}

CommandError CommandError::io(base::Error error) {
  CommandError e;
  e.kind_ = Kind::Io;
  e.io_ = std::move(error);
  return e;
}

CommandError CommandError::stderr_bytes(std::string bytes) {
  CommandError e;
  e.kind_ = Kind::Stderr;
  e.bytes_ = std::move(bytes);
  return e;
}

std::string CommandError::display() const {
  if (kind_ == Kind::Io) return io_->display();
  std::string text = base::utf8_lossy(bytes_);
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return "<stderr is empty>";
  const std::string divider(79, '-');
  std::string out = "\n";
  out += divider;
  out += '\n';
  out += trimmed;
  out += '\n';
  out += divider;
  return out;
}

std::string CommandError::debug() const {
  if (kind_ == Kind::Io) return "CommandError { kind: Io(" + base::debug_bytes(io_->display()) + ") }";
  return "CommandError { kind: Stderr(" + base::debug_bytes(bytes_) + ") }";
}

base::Error CommandError::into_error() const {
  if (kind_ == Kind::Io) return *io_;
  return base::Error::msg(display());
}

struct ProcessReader::Drain {
  CommandError result = CommandError::stderr_bytes({});
  bool out_of_memory = false;  // the thread could not hold what the child wrote
};

std::expected<ProcessReader, CommandError> ProcessReaderBuilder::build(const Command& command) const {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(CommandError::io(base::Error::io(errno)));
  platform::UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(CommandError::io(base::Error::io(errno)));
  platform::UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (command.stdin_from == Command::Stdin::Null)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  else if (command.stdin_from == Command::Stdin::Fd)
    posix_spawn_file_actions_adddup2(&actions, command.stdin_fd, 0);
  // dup2 clears close-on-exec on the child's copies; every other descriptor of ours is
  // opened close-on-exec and so never reaches the child.
  posix_spawn_file_actions_adddup2(&actions, out_w.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.get(), 2);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // we ignore it; the child must not inherit that
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  // A process group of its own, so that a stop ends the child and whatever it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int rc = 0;
  {
    platform::ChildSpawn spawning;
    rc = ::posix_spawnp(&pid, command.program.c_str(), &actions, &attr, argv.data(), environ);
    if (rc == 0) spawning.adopt(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(CommandError::io(base::Error::io(rc)));

  ProcessReader reader;
  reader.pid_ = pid;
  reader.stdout_ = std::move(out_r);
  out_w.reset();
  err_w.reset();
  if (stderr_thread_) {
    try {
      reader.drain_ = std::make_shared<ProcessReader::Drain>();
      auto drain = reader.drain_;
      reader.drain_thread_ = std::thread([drain, fd = std::move(err_r)]() mutable {
        // The boundary of the thread: it must not end the program.
        base::unless_out_of_memory([&] { drain->result = collect(read_to_end(fd.get())); },
                                   [&] { drain->out_of_memory = true; });
        fd.reset();
      });
    } catch (const std::exception& e) {
      // Without its stderr reader the child could block on a full pipe: it is ended.
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      platform::forget_child(pid);
      reader.pid_ = -1;
      reader.stdout_.reset();
      return std::unexpected(
          CommandError::io(base::Error::msg(std::string("failed to spawn thread: ") + e.what())));
    }
  } else {
    reader.stderr_ = std::move(err_r);
  }
  return reader;
}

ProcessReader::ProcessReader(ProcessReader&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      stdout_(std::move(o.stdout_)),
      stderr_(std::move(o.stderr_)),
      drain_(std::move(o.drain_)),
      drain_thread_(std::move(o.drain_thread_)),
      reached_eof_(o.reached_eof_),
      drained_(o.drained_) {}

ProcessReader& ProcessReader::operator=(ProcessReader&& o) noexcept {
  if (this != &o) {
    release();
    pid_ = std::exchange(o.pid_, -1);
    stdout_ = std::move(o.stdout_);
    stderr_ = std::move(o.stderr_);
    drain_ = std::move(o.drain_);
    drain_thread_ = std::move(o.drain_thread_);
    reached_eof_ = o.reached_eof_;
    drained_ = o.drained_;
  }
  return *this;
}

ProcessReader::~ProcessReader() { release(); }

void ProcessReader::release() {
  if (auto r = close(); !r) VLK_WARN(kTarget, r.error().display());
  // The drain thread ends by itself once the child's stderr closes; it owns what it uses.
  if (drain_thread_.joinable()) drain_thread_.detach();
}

base::Result<std::size_t> ProcessReader::read(std::span<char> buf) {
  if (!stdout_) return std::size_t{0};
  auto n = platform::read_some(stdout_.get(), buf);
  if (!n) return n;
  drained_ = *n < buf.size();
  if (*n == 0) {
    reached_eof_ = true;
    if (auto r = close(); !r) return std::unexpected(r.error());
  }
  return n;
}

base::Result<void> ProcessReader::close() {
  if (!stdout_) return {};
  stdout_.reset();
  int status = 0;
  pid_t r = -1;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  const int wait_errno = errno;
  // The process is being stopped and its children ended: this one's end is no error to
  // report.
  if (platform::stopping()) platform::wait_for_stop();
  platform::forget_child(pid_);
  if (r != pid_) return std::unexpected(base::Error::io(wait_errno));
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  CommandError err = CommandError::stderr_bytes({});
  if (drain_) {
    VLK_ASSERT(drain_thread_.joinable(), "stderr drain thread joined twice");
    drain_thread_.join();
    err = drain_->out_of_memory ? CommandError::io(base::out_of_memory_error())
                                : std::move(drain_->result);
  } else if (stderr_) {
    err = collect(read_to_end(stderr_.get()));
    stderr_.reset();
  }
  if (!reached_eof_ && err.is_empty()) return {};
  return std::unexpected(err.into_error());
}

}  // namespace quenn_cli
