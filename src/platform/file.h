// Files: opening, reading, and file information (type, size, times, identity).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/fd.h"

namespace platform {

enum class FileType { Unknown, Regular, Directory, Symlink, Fifo, Socket, CharDevice, BlockDevice };

// Device and inode: two paths name the same file exactly when these are equal.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct Timestamp {
  int64_t sec = 0;
  uint32_t nsec = 0;
  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

struct FileInfo {
  FileType type = FileType::Unknown;
  uint64_t size = 0;
  FileId id;
  Timestamp modified;
  Timestamp accessed;
  std::optional<Timestamp> created;  // absent where the file system does not record it
  bool is_dir() const { return type == FileType::Directory; }
  bool is_file() const { return type == FileType::Regular; }
  bool is_symlink() const { return type == FileType::Symlink; }
};

FileType file_type_from_mode(mode_t mode);

// Opens for reading (O_CLOEXEC always).
base::Result<UniqueFd> open_read(const std::string& path);
base::Result<UniqueFd> open_read_at(int dirfd, const std::string& name);
// openat with O_CLOEXEC added to `flags`, retrying on EINTR.
base::Result<UniqueFd> open_at(int dirfd, const char* name, int flags);

// Reads up to buf.size() bytes, retrying on EINTR; 0 means end of input.
base::Result<std::size_t> read_some(int fd, std::span<char> buf);
// Writes all bytes, retrying on EINTR and short writes.
base::Result<void> write_all(int fd, std::string_view bytes);

// stat follows symbolic links, lstat does not.
base::Result<FileInfo> stat_path(const std::string& path);
base::Result<FileInfo> lstat_path(const std::string& path);
base::Result<FileInfo> stat_fd(int fd);
// The same without the creation time, by the cheaper fstat: for a check on every file.
base::Result<FileInfo> fstat_fd(int fd);
base::Result<FileInfo> stat_at(int dirfd, const std::string& name, bool follow_links);

}  // namespace platform
