// Directory reading over openat and getdents64.
#include "platform/dir.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <memory>

namespace platform {

namespace {

// Walks a directory by pulling batches of raw kernel records into one heap buffer and handing them
// out one at a time. DirReader::open supplies the descriptor, and next refills the buffer only
// when pos_ has caught up with end_; both start at 0, which forces the first read.
constexpr std::size_t kBufferSize = 32 * 1024;

FileType from_d_type(unsigned char t) {
  switch (t) {
    case DT_REG: return FileType::Regular;
    case DT_DIR: return FileType::Directory;
    case DT_LNK: return FileType::Symlink;
    case DT_FIFO: return FileType::Fifo;
    case DT_SOCK: return FileType::Socket;
    case DT_CHR: return FileType::CharDevice;
    case DT_BLK: return FileType::BlockDevice;
    default: return FileType::Unknown;
  }
}

}  // namespace

DirReader::DirReader(UniqueFd fd)
    : fd_(std::move(fd)), buf_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

base::Result<DirReader> DirReader::open(const std::string& path, int dirfd) {
  int fd;
  do fd = ::openat(dirfd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(base::Error::io(errno));
  return DirReader(UniqueFd(fd));
}

base::Result<std::optional<DirEntryInfo>> DirReader::next() {
  for (;;) {
    if (pos_ == end_) {
      ssize_t n;
      do n = ::getdents64(fd_.get(), buf_.get(), kBufferSize);
      while (n < 0 && errno == EINTR);
      if (n < 0) return std::unexpected(base::Error::io(errno));
      // Zero bytes marks the end; pos_ and end_ stay equal, so a further call asks the kernel
      // again.
      if (n == 0) return std::optional<DirEntryInfo>();
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const auto* e = reinterpret_cast<const struct dirent64*>(buf_.get() + pos_);
    // Records vary in length, so the step is d_reclen, taken before the dot check so that a
    // skipped entry is not met again.
    pos_ += e->d_reclen;
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    return std::optional<DirEntryInfo>(DirEntryInfo{n, from_d_type(e->d_type), e->d_ino});
  }
}

}  // namespace platform
