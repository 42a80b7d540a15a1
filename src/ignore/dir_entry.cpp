// DirEntry metadata and opening, and the directory iterator's error texts.
#include "ignore/dir_entry.h"

#include <fcntl.h>

#include <cerrno>

#include "base/str_cat.h"

namespace ignore {

// Makes the entry for standard input and serves metadata and opening for the others. An entry with
// a parent handle is reached by its name through that directory, else by its whole path; metadata
// uses stat in the same way and turns a failure into an IgnoreError carrying the path.
DirEntry DirEntry::for_stdin() {
  return DirEntry(Source::Stdin, "<stdin>", platform::FileType::Unknown, 0, false);
}

IgnoreError iter_io_error(const std::string& path, const base::Error& cause) {
  return IgnoreError::io(cause.io_errno(),
                         base::str_cat("IO error for operation on ", path, ": ", cause.display()))
      .with_path(path);
}

std::expected<platform::FileInfo, IgnoreError> DirEntry::metadata() const {
  if (is_stdin())
    return std::unexpected(IgnoreError::io_other("<stdin> has no metadata").with_path("<stdin>"));
  // A followed link was recorded with its target's type, so its metadata must come from the target
  // too.
  auto info = stat(follow_link_);
  if (info) return *info;
  if (source_ == Source::Iter) return std::unexpected(iter_io_error(path_, info.error()));
  return std::unexpected(IgnoreError::from_base(info.error()).with_path(path_));
}

namespace {

base::Error no_longer_a_file() {
  return base::Error::msg("not searched: no longer the regular file the walk found");
}

}  // namespace

base::Result<platform::UniqueFd> DirEntry::open_read(
    std::optional<platform::FileInfo>* info) const {
  // A path named by the user opens as it always has: a named pipe given on the command
  // line is read, waiting for its writer.
  if (!parent_) return DirHandle::open_path(path_, O_RDONLY | O_NOCTTY);
  // A walked entry was listed as a regular file (or, followed, a link to one). An open
  // that cannot block, and never through a link the walk did not follow, shows whether
  // it still is: a pipe or link put in its place meanwhile is skipped.
  const int flags = O_NONBLOCK | (follow_link_ ? 0 : O_NOFOLLOW);
  auto fd = parent_->open_file(name(), flags);
  if (!fd) {
    // A link refused, or a socket that cannot be opened.
    const int e = fd.error().io_errno();
    if ((e == ELOOP && !follow_link_) || e == ENXIO) return std::unexpected(no_longer_a_file());
    return fd;
  }
  auto now = platform::fstat_fd(fd->get());
  if (!now) return std::unexpected(std::move(now.error()));
  if (!now->is_file()) return std::unexpected(no_longer_a_file());
  if (info) *info = std::move(*now);
  return fd;
}

base::Result<platform::DirReader> DirEntry::open_dir() const {
  auto fd = parent_ ? parent_->open_dir(name(), follow_link_)
                    : DirHandle::open_path(path_, O_RDONLY | O_DIRECTORY);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return platform::DirReader::adopt(std::move(*fd));
}

base::Result<platform::FileInfo> DirEntry::stat(bool follow_links) const {
  if (parent_) return parent_->stat(name(), follow_links);
  return follow_links ? platform::stat_path(path_) : platform::lstat_path(path_);
}

}  // namespace ignore
