// The sequential walker: every root in order, each depth first, with the ignore rules,
// the output-file test and the size limit applied below the roots.
#pragma once

#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ignore/dir.h"
#include "ignore/dir_entry.h"
#include "ignore/walk_builder.h"
#include "ignore/walk_common.h"

namespace ignore {

using WalkResult = std::expected<DirEntry, IgnoreError>;

class Walker {
 public:
  Walker(WalkSettings settings, Ignore root);
  // The next entry or error; nothing at the end.
  std::optional<WalkResult> next();

 private:
  // A directory being walked. Its path is the first `path_size` bytes of `path_`: each
  // frame's path begins with its parent's, so the depth costs one path, not one a level.
  struct Frame {
    std::size_t path_size = 0;
    std::vector<ListedEntry> entries;
    std::size_t next = 0;
    std::size_t depth = 0;
    Ignore ig;
    std::shared_ptr<const DirHandle> dir;
  };
  struct Pending {
    std::string path;
    std::size_t depth;
    Ignore ig;
    std::optional<base::Result<Listing>> listing;  // none at the depth limit
  };
  void start_root(const std::string& root);
  void enter_dir(DirEntry& entry, const Ignore& parent);
  void open_pending();
  // The entry to yield, if any; errors go to the queue.
  std::optional<WalkResult> process(Frame& f, ListedEntry& l);
  bool wants(std::size_t depth) const { return !s_.min_depth || depth >= *s_.min_depth; }
  std::string_view path_of(const Frame& f) const {
    return std::string_view(path_).substr(0, f.path_size);
  }

  WalkSettings s_;
  Ignore ig_root_;
  std::size_t next_root_ = 0;
  std::vector<Frame> stack_;
  std::string path_;  // the path of the deepest frame entered, holding every frame's
  std::optional<Pending> pending_;
  std::deque<WalkResult> queued_;
  uint64_t root_dev_ = 0;
};

}  // namespace ignore
