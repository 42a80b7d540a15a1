// Haystacks: what a search or listing works on (a walk entry or standard input) with the
// path it is shown by, and the filter that turns walk results into haystacks.
#pragma once

#include <optional>
#include <string_view>

#include "ignore/dir_entry.h"
#include "ignore/walk.h"

namespace vlk {

class Haystack {
 public:
  Haystack(ignore::DirEntry entry, bool omit_dot_slash)
      : entry_(std::move(entry)), omit_dot_slash_(omit_dot_slash) {}

  // "<stdin>" for standard input; otherwise the entry's path, without a leading "."
  // component when no path was given on the command line.
  std::string_view path() const;
  bool is_stdin() const { return entry_.is_stdin(); }
  // Standard input, or a root that is not a directory: named by the user.
  bool is_explicit() const { return is_stdin() || (entry_.depth() == 0 && !is_dir()); }
  bool is_dir() const;
  bool is_file() const;
  const ignore::DirEntry& entry() const { return entry_; }

 private:
  ignore::DirEntry entry_;
  bool omit_dot_slash_;
};

// The path without its first component when that component is ".".
std::string_view strip_dot_slash(std::string_view path);

class HaystackBuilder {
 public:
  explicit HaystackBuilder(bool omit_dot_slash) : omit_dot_slash_(omit_dot_slash) {}

  // A haystack for explicit paths and regular files; errors become notices.
  std::optional<Haystack> build_from_walk_result(ignore::WalkResult result) const;

 private:
  bool omit_dot_slash_;
};

}  // namespace vlk
