// Files and file information over POSIX calls.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// Masking with S_IFMT drops the permission and set-id bits first: mode 0100644 becomes 0100000,
// which is S_IFREG.
FileType file_type_from_mode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::Symlink;
    case S_IFIFO: return FileType::Fifo;
    case S_IFSOCK: return FileType::Socket;
    case S_IFCHR: return FileType::CharDevice;
    case S_IFBLK: return FileType::BlockDevice;
    default: return FileType::Unknown;
  }
}

base::Result<UniqueFd> open_at(int dirfd, const char* name, int flags) {
  int fd;
  do fd = ::openat(dirfd, name, flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  // errno is read straight after the loop, before another call can change it.
  if (fd < 0) return std::unexpected(base::Error::io(errno));
  return UniqueFd(fd);
}

base::Result<UniqueFd> open_read_at(int dirfd, const std::string& name) {
  // O_NOCTTY: should the name be a terminal, opening it must not make it the controlling terminal
  // of this process. Without O_NONBLOCK, opening a fifo waits for a writer.
  return open_at(dirfd, name.c_str(), O_RDONLY | O_NOCTTY);
}

base::Result<UniqueFd> open_read(const std::string& path) { return open_read_at(AT_FDCWD, path); }

// A result shorter than the buffer is not the end, so callers read on until they get 0. An empty
// buffer gives 0 as well, so pass one with room.
base::Result<std::size_t> read_some(int fd, std::span<char> buf) {
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(base::Error::io(errno));
  }
}

// Each pass drops what the kernel took: of 10 bytes with 4 written, the next call gets the last 6.
// On an error a prefix may already be out, and the result does not say how much.
base::Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(base::Error::io(errno));
    }
    // A write of 0 bytes sets no errno and makes no progress; going round again could loop
    // forever.
    if (n == 0) return std::unexpected(base::Error::msg("failed to write whole buffer"));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

FileInfo from_statx(const struct statx& sx) {
  FileInfo fi;
  fi.type = file_type_from_mode(sx.stx_mode);
  fi.size = sx.stx_size;
  // statx reports major and minor apart; makedev joins them into the form of st_dev, so ids from
  // either call compare equal.
  fi.id = FileId{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  fi.modified = Timestamp{sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  fi.accessed = Timestamp{sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  // The kernel sets this bit only when it filled in the birth time; unchecked, a missing one would
  // pass for a real timestamp.
  if (sx.stx_mask & STATX_BTIME) fi.created = Timestamp{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
  return fi;
}

base::Result<FileInfo> do_statx(int dirfd, const char* path, int flags) {
  struct statx sx;
  unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(dirfd, path, flags, mask, &sx) != 0) return std::unexpected(base::Error::io(errno));
  return from_statx(sx);
}

}  // namespace

base::Result<FileInfo> stat_path(const std::string& path) {
  return do_statx(AT_FDCWD, path.c_str(), 0);
}

base::Result<FileInfo> lstat_path(const std::string& path) {
  return do_statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

// With AT_EMPTY_PATH the empty path means the descriptor itself, so this works even after the file
// was renamed or unlinked.
base::Result<FileInfo> stat_fd(int fd) { return do_statx(fd, "", AT_EMPTY_PATH); }

namespace {

// The C library's fstat is newfstatat(fd, "", AT_EMPTY_PATH), which takes the empty path
// through a lookup first; the kernel's own fstat, which fills the C library's layout on
// these processors, does not. The walk makes one such call for every file it opens.
int fstat_call(int fd, struct stat* st) {
#if defined(SYS_fstat) && (defined(__x86_64__) || defined(__aarch64__))
  // syscall() returns -1 and sets errno as the wrapper does, so the caller handles both branches
  // alike.
  return static_cast<int>(::syscall(SYS_fstat, fd, st));
#else
  return ::fstat(fd, st);
#endif
}

}  // namespace

base::Result<FileInfo> fstat_fd(int fd) {
  struct stat st;
  if (fstat_call(fd, &st) != 0) return std::unexpected(base::Error::io(errno));
  FileInfo fi;
  fi.type = file_type_from_mode(st.st_mode);
  fi.size = static_cast<uint64_t>(st.st_size);
  // The same encoding of the device as stat_fd's, so that the identities compare.
  fi.id = FileId{makedev(major(st.st_dev), minor(st.st_dev)), st.st_ino};
  // Nanoseconds stay below 1000000000, which fits in 32 bits.
  fi.modified = Timestamp{st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec)};
  fi.accessed = Timestamp{st.st_atim.tv_sec, static_cast<uint32_t>(st.st_atim.tv_nsec)};
  return fi;
}

// Without following, a dangling link is described as a link; followed, it fails with ENOENT.
base::Result<FileInfo> stat_at(int dirfd, const std::string& name, bool follow_links) {
  return do_statx(dirfd, name.c_str(), follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
}

}  // namespace platform
