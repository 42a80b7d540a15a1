// Reading a directory: names and, where the file system reports it, their file type.
#pragma once

#include <fcntl.h>

#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "platform/fd.h"
#include "platform/file.h"

namespace platform {

struct DirEntryInfo {
  std::string name;
  FileType type;  // Unknown when the file system does not say (d_type DT_UNKNOWN)
  uint64_t ino;
};

class DirReader {
 public:
  // Opens `path` (relative to `dirfd`, or the working directory with AT_FDCWD).
  static base::Result<DirReader> open(const std::string& path, int dirfd = AT_FDCWD);
  // Reads the directory already open at `fd`.
  static DirReader adopt(UniqueFd fd) { return DirReader(std::move(fd)); }

  // The next entry other than "." and "..", nothing at the end, or an error.
  base::Result<std::optional<DirEntryInfo>> next();
  // The descriptor of the open directory, for openat/fstatat of its entries.
  int fd() const { return fd_.get(); }
  // The descriptor, kept open past the reader for opening the entries later.
  UniqueFd take_fd() && { return std::move(fd_); }

 private:
  explicit DirReader(UniqueFd fd);
  UniqueFd fd_;
  // Records straight from the kernel: no stream of the C library around the descriptor,
  // whose set-up costs system calls of its own for every directory.
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace platform
