// Child processes over pipes: starting them, reading stdout, draining stderr, and judging
// the exit status.
#include "cli/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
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
#include "platform/spawn.h"

namespace quenn_cli {

namespace {

constexpr std::string_view kTarget = "quenn_cli::process";

// Reads the child's stderr to its end, or, once `wake` (an eventfd; -1: at once) tells
// that the child has ended, only what is there by then: a process the child left behind
// may hold the pipe open for long, and what it writes later is not the child's.
base::Result<std::string> read_stderr(int fd, int wake) {
  std::string out;
  char buf[8192];
  bool child_ended = wake < 0;
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, child_ended ? 1 : 2, child_ended ? 0 : -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(base::Error::io(errno));
    }
    if (fds[0].revents != 0) {
      auto n = platform::read_some(fd, buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return out;
      out.append(buf, *n);
      continue;
    }
    if (child_ended) return out;
    if (fds[1].revents != 0) child_ended = true;
  }
}

// A failure to read stderr takes the place of the text as an Io error, so it still reaches the
// caller.
CommandError collect(base::Result<std::string> r) {
  if (!r) return CommandError::io(std::move(r.error()));
  return CommandError::stderr_bytes(std::move(*r));
}

}  // namespace

// Only the first character matters: "-" becomes "./-", while "a/-n.gz" is left alone.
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

// Invalid UTF-8 is replaced and outer white space trimmed for showing. Stderr that holds only
// white space is thus shown as empty, although is_empty, which looks at the raw bytes, says
// otherwise.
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
  platform::UniqueFd wake;     // an eventfd: written once the child has been reaped
};

std::expected<ProcessReader, CommandError> ProcessReaderBuilder::build(const Command& command) const {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::unexpected(CommandError::io(base::Error::io(errno)));
  platform::UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::unexpected(CommandError::io(base::Error::io(errno)));
  platform::UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);

  platform::ChildSetup setup{command.program, command.args};
  platform::UniqueFd null_in;
  if (command.stdin_from == Command::Stdin::Null) {
    auto fd = platform::open_read("/dev/null");
    if (!fd) return std::unexpected(CommandError::io(std::move(fd.error())));
    null_in = std::move(*fd);
    setup.stdin_fd = null_in.get();
  } else if (command.stdin_from == Command::Stdin::Fd) {
    setup.stdin_fd = command.stdin_fd;
  }
  setup.stdout_fd = out_w.get();
  setup.stderr_fd = err_w.get();
  platform::UniqueFd wake;
  if (stderr_thread_) {
    wake.reset(::eventfd(0, EFD_CLOEXEC));
    if (!wake) return std::unexpected(CommandError::io(base::Error::io(errno)));
  }
  auto pid = platform::spawn_child(setup);
  if (!pid) return std::unexpected(CommandError::io(std::move(pid.error())));

  ProcessReader reader;
  reader.pid_ = *pid;
  reader.stdout_ = std::move(out_r);
  out_w.reset();
  err_w.reset();
  if (stderr_thread_) {
    try {
      reader.drain_ = std::make_shared<ProcessReader::Drain>();
      reader.drain_->wake = std::move(wake);
      auto drain = reader.drain_;
      reader.drain_thread_ = std::thread([drain, fd = std::move(err_r)]() mutable {
        // The boundary of the thread: it must not end the program.
        base::unless_out_of_memory(
            [&] { drain->result = collect(read_stderr(fd.get(), drain->wake.get())); },
            [&] { drain->out_of_memory = true; });
        fd.reset();
      });
    } catch (const std::exception& e) {
      // Without its stderr reader the child could block on a full pipe: it is ended.
      ::kill(*pid, SIGKILL);
      (void)platform::wait_child(*pid);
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
      owner_(o.owner_),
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
    owner_ = o.owner_;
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
  // A short read means the pipe was empty just then: 100 bytes into a buffer of 4096 sets this. A
  // full buffer leaves it false, even if nothing more is waiting.
  drained_ = *n < buf.size();
  if (*n == 0) {
    reached_eof_ = true;
    // A failing exit replaces the 0 of the end, so a caller that reads to the end learns of it
    // without calling close.
    if (auto r = close(); !r) return std::unexpected(r.error());
  }
  return n;
}

base::Result<void> ProcessReader::close() {
  if (!stdout_) return {};
  VLK_ASSERT(::pthread_equal(owner_, ::pthread_self()), "a child process waited for off the thread that started it");
  stdout_.reset();
  auto status = platform::wait_child(pid_);
  pid_ = -1;
  if (drain_) (void)::eventfd_write(drain_->wake.get(), 1);
  if (!status) return std::unexpected(std::move(status.error()));
  // We ended the read (a search that stopped early): however the child ended then, of the
  // broken pipe or complaining about it, that is no failure of this input.
  if (!reached_eof_) return {};
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
  CommandError err = CommandError::stderr_bytes({});
  if (drain_) {
    VLK_ASSERT(drain_thread_.joinable(), "stderr drain thread joined twice");
    drain_thread_.join();
    err = drain_->out_of_memory ? CommandError::io(base::out_of_memory_error())
                                : std::move(drain_->result);
  } else if (stderr_) {
    err = collect(read_stderr(stderr_.get(), -1));
    stderr_.reset();
  }
  return std::unexpected(err.into_error());
}

}  // namespace quenn_cli
