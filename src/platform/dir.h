// Reading a directory: names and, where the file system reports it, their file type.
#pragma once

#include <dirent.h>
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

  // The next entry other than "." and "..", nothing at the end, or an error.
  base::Result<std::optional<DirEntryInfo>> next();
  // The descriptor of the open directory, for openat/fstatat of its entries.
  int fd() const;

 private:
  struct Closer {
    void operator()(DIR* d) const { ::closedir(d); }
  };
  explicit DirReader(DIR* d) : dir_(d) {}
  std::unique_ptr<DIR, Closer> dir_;
};

}  // namespace platform
