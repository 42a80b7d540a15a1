// Directory reading over openat, fdopendir and readdir.
#include "platform/dir.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {

namespace {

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

base::Result<DirReader> DirReader::open(const std::string& path, int dirfd) {
  int fd;
  do fd = ::openat(dirfd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(base::Error::io(errno));
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    int err = errno;
    ::close(fd);
    return std::unexpected(base::Error::io(err));
  }
  return DirReader(d);
}

base::Result<std::optional<DirEntryInfo>> DirReader::next() {
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(dir_.get());
    if (e == nullptr) {
      if (errno != 0) return std::unexpected(base::Error::io(errno));
      return std::optional<DirEntryInfo>();
    }
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    return std::optional<DirEntryInfo>(DirEntryInfo{n, from_d_type(e->d_type), e->d_ino});
  }
}

int DirReader::fd() const { return ::dirfd(dir_.get()); }

}  // namespace platform
