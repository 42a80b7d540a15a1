// DirEntry: one result of a walk (standard input, or a path found below a root).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ignore/dir_handle.h"
#include "ignore/error.h"
#include "platform/file.h"

namespace ignore {

class DirEntry {
 public:
  enum class Source { Stdin, Iter, Listing };

  static DirEntry for_stdin();
  // `type` is as listed (not following links) unless `follow_link`, when it is the
  // target's; `ino` is the listing's inode number, 0 when unknown.
  DirEntry(Source source, std::string path, platform::FileType type, std::size_t depth,
           bool follow_link, uint64_t ino = 0)
      : source_(source),
        path_(std::move(path)),
        type_(type),
        depth_(depth),
        follow_link_(follow_link),
        ino_(ino) {}

  const std::string& path() const { return path_; }
  std::string into_path() && { return std::move(path_); }
  // The directory that listed this entry, whose last `name_size` bytes of the path are
  // its name there: the entry is then opened by name through it.
  void set_parent(std::shared_ptr<const DirHandle> dir, std::size_t name_size) {
    parent_ = std::move(dir);
    name_size_ = name_size;
  }
  const std::shared_ptr<const DirHandle>& parent() const { return parent_; }
  // The entry's name in its parent directory, when it has one.
  std::string_view name() const { return std::string_view(path_).substr(path_.size() - name_size_); }
  // Opens the entry for reading: by name through its directory when it has one, else
  // by its path. A walked entry that is no longer the regular file it was listed as is an
  // error; its information, taken to tell, goes to `info` when given.
  base::Result<platform::UniqueFd> open_read(
      std::optional<platform::FileInfo>* info = nullptr) const;
  // Lists the entry, a directory, the same way; never through a link the walk did not
  // follow.
  base::Result<platform::DirReader> open_dir() const;
  base::Result<platform::FileInfo> stat(bool follow_links) const;
  bool is_stdin() const { return source_ == Source::Stdin; }
  Source source() const { return source_; }
  // Absent for standard input.
  std::optional<platform::FileType> file_type() const {
    if (is_stdin()) return std::nullopt;
    return type_;
  }
  bool is_dir() const { return !is_stdin() && type_ == platform::FileType::Directory; }
  bool is_symlink() const { return !is_stdin() && type_ == platform::FileType::Symlink; }
  std::size_t depth() const { return depth_; }
  bool path_is_symlink() const { return follow_link_ || is_symlink(); }
  bool follow_link() const { return follow_link_; }
  uint64_t ino() const { return ino_; }
  const std::optional<IgnoreError>& error() const { return err_; }
  void set_error(std::optional<IgnoreError> e) { err_ = std::move(e); }
  // The entry's metadata: read anew through the link for a followed link, else without
  // following links.
  std::expected<platform::FileInfo, IgnoreError> metadata() const;

 private:
  Source source_;
  std::string path_;
  platform::FileType type_ = platform::FileType::Unknown;
  std::size_t depth_ = 0;
  bool follow_link_ = false;
  uint64_t ino_ = 0;
  std::optional<IgnoreError> err_;
  std::shared_ptr<const DirHandle> parent_;
  std::size_t name_size_ = 0;
};

// The error of a directory iterator for `path`: "IO error for operation on <path>: <cause>".
IgnoreError iter_io_error(const std::string& path, const base::Error& cause);

}  // namespace ignore
