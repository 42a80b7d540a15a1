// ProcessReader: runs a command and reads its standard output as a stream, turning a
// failing exit into a CommandError that carries what the command wrote to stderr.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "platform/fd.h"

namespace quenn_cli {

// A prepared command: the program (a path, or a bare name looked up on PATH), its
// arguments, and where its standard input comes from.
struct Command {
  enum class Stdin { Inherit, Null, Fd };
  std::string program;
  std::vector<std::string> args;
  Stdin stdin_from = Stdin::Inherit;
  // With Stdin::Fd: the open descriptor the child reads as its standard input. The
  // caller keeps it open until the child has started.
  int stdin_fd = -1;
};

// A path handed to a child as an argument: a path that starts with "-" would be read as
// an option, so it gets a "./" in front.
std::string path_argument(const std::string& path);

class CommandError {
 public:
  enum class Kind { Io, Stderr };

  static CommandError io(base::Error error);
  static CommandError stderr_bytes(std::string bytes);

  Kind kind() const { return kind_; }
  // Stderr with no bytes; an Io error is never empty.
  bool is_empty() const { return kind_ == Kind::Stderr && bytes_.empty(); }
  const std::string& stderr_text() const { return bytes_; }

  std::string display() const;
  std::string debug() const;
  // The error as a system I/O error: Io yields the wrapped error, Stderr a message error
  // whose text is display().
  base::Error into_error() const;

 private:
  Kind kind_ = Kind::Stderr;
  std::string bytes_;
  std::optional<base::Error> io_;
};

class ProcessReader;

class ProcessReaderBuilder {
 public:
  // Reads the child's stderr on a thread of its own while the caller reads stdout, so a
  // child that writes much to stderr never blocks on a full pipe.
  ProcessReaderBuilder& stderr_thread(bool yes) {
    stderr_thread_ = yes;
    return *this;
  }
  std::expected<ProcessReader, CommandError> build(const Command& command) const;

 private:
  bool stderr_thread_ = false;
};

class ProcessReader {
 public:
  ProcessReader(ProcessReader&&) noexcept;
  ProcessReader& operator=(ProcessReader&&) noexcept;
  ~ProcessReader();

  // One read of the child's stdout; 0 at the end, which also closes the reader (and may
  // yield the child's failure instead).
  base::Result<std::size_t> read(std::span<char> buf);
  // The last read took all the child had written so far.
  bool drained() const { return drained_; }
  // Closes stdout, waits for the child and reports a failing exit once the whole output
  // was read; a child cut off because the reader closed early is no error, whatever it
  // then did. Once the child has exited, its stderr is taken as it stands: a process it
  // left behind holding the pipe is not waited for. Idempotent. A reader is closed on the
  // thread that built it (the child's parent-death signal follows that thread).
  base::Result<void> close();

 private:
  friend class ProcessReaderBuilder;
  struct Drain;  // stderr collected by a thread
  ProcessReader() = default;
  void release();

  pid_t pid_ = -1;
  pthread_t owner_ = ::pthread_self();  // the thread that started the child
  platform::UniqueFd stdout_;
  platform::UniqueFd stderr_;  // with no drain thread: read at close
  std::shared_ptr<Drain> drain_;
  std::thread drain_thread_;
  bool reached_eof_ = false;
  bool drained_ = false;
};

}  // namespace quenn_cli
