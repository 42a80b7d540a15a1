// DirEntry metadata and opening, and the directory iterator's error texts.
#include "ignore/dir_entry.h"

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

base::Result<platform::UniqueFd> DirEntry::open_read() const {
  if (parent_) return parent_->open_file(name());
  return platform::open_read(path_);
}

base::Result<platform::DirReader> DirEntry::open_dir() const {
  if (parent_) return parent_->open_dir(name());
  return platform::DirReader::open(path_);
}

base::Result<platform::FileInfo> DirEntry::stat(bool follow_links) const {
  if (parent_) return parent_->stat(name(), follow_links);
  return follow_links ? platform::stat_path(path_) : platform::lstat_path(path_);
}

}  // namespace ignore
