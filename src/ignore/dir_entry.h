// DirEntry: one result of a walk (standard input, or a path found below a root).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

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
};

// The error of a directory iterator for `path`: "IO error for operation on <path>: <cause>".
IgnoreError iter_io_error(const std::string& path, const base::Error& cause);

}  // namespace ignore
