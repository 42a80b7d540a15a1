// WalkerBuilder: everything a walk needs (roots, ignore settings, limits, links, order,
// threads, the output file to skip), making a sequential or a parallel walker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ignore/dir.h"
#include "platform/file.h"

namespace ignore {

class Walker;
class ParallelWalker;

// A less-than comparison over file names (ByName) or whole paths (ByPath).
struct EntrySorter {
  enum class Kind { ByName, ByPath };
  Kind kind;
  std::function<bool(std::string_view, std::string_view)> less;
};

using EntryFilter = std::function<bool(const DirEntry&)>;

// What a walk needs beyond the root node; shared by both walkers.
struct WalkSettings {
  std::vector<std::string> roots;
  std::optional<std::size_t> max_depth;
  std::optional<std::size_t> min_depth;
  std::optional<uint64_t> max_filesize;
  bool follow_links = false;
  bool same_file_system = false;
  std::optional<EntrySorter> sorter;
  unsigned threads = 0;
  std::optional<platform::FileId> skip_file;
  EntryFilter entry_filter;
};

class WalkerBuilder {
 public:
  explicit WalkerBuilder(std::string root);
  WalkerBuilder& add(std::string root);
  WalkerBuilder& max_depth(std::optional<std::size_t> d);
  WalkerBuilder& min_depth(std::optional<std::size_t> d);
  WalkerBuilder& max_filesize(std::optional<uint64_t> bytes);
  WalkerBuilder& follow_links(bool yes);
  WalkerBuilder& same_file_system(bool yes);
  WalkerBuilder& threads(unsigned n);
  WalkerBuilder& hidden(bool yes);
  WalkerBuilder& dot_ignore(bool yes);
  WalkerBuilder& parent_dirs(bool yes);
  WalkerBuilder& global_gitignore(bool yes);
  WalkerBuilder& vcs_ignore(bool yes);
  WalkerBuilder& info_exclude(bool yes);
  WalkerBuilder& ignore_file_case_insensitive(bool yes);
  WalkerBuilder& require_git(bool yes);
  WalkerBuilder& overrides(OverrideMatcher m);
  WalkerBuilder& types(TypeMatcher m);
  WalkerBuilder& add_custom_ignore_filename(std::string name);
  WalkerBuilder& sort_by_file_name(std::function<bool(std::string_view, std::string_view)> less);
  WalkerBuilder& sort_by_file_path(std::function<bool(std::string_view, std::string_view)> less);
  WalkerBuilder& filter_entry(EntryFilter f);
  // Compiles one explicit ignore file rooted at the current directory.
  std::optional<IgnoreError> add_ignore(const std::string& path);
  WalkerBuilder& current_dir(std::string path);
  // Skips the file standard output writes to, when that is a regular file.
  WalkerBuilder& skip_stdout(bool yes);

  Walker build();
  ParallelWalker build_parallel();
  const WalkSettings& settings() const { return s_; }

 private:
  const std::optional<std::string>& cwd();
  WalkSettings s_;
  IgnoreBuilder ig_;
  bool cwd_filled_ = false;
  std::optional<std::string> cwd_;
};

// The identity of the file standard output writes to, when it is a regular file.
std::optional<platform::FileId> stdout_file_identity();

}  // namespace ignore
