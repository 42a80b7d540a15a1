// Ignore: the immutable per-directory node that decides which entries a walk skips, chained
// to its parent directory's node; IgnoreBuilder makes the root of every chain.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ignore/dir_entry.h"
#include "ignore/dir_handle.h"
#include "ignore/error.h"
#include "ignore/gitignore.h"
#include "ignore/overrides.h"
#include "ignore/types.h"

namespace ignore {

struct IgnoreSettings {
  bool hidden = true;
  bool dot_ignore = true;
  bool parent_dirs = true;
  bool global_gitignore = true;
  bool vcs_ignore = true;
  bool info_exclude = true;
  bool ignore_file_case_insensitive = false;
  bool require_git = true;
};

// What decided a directory matcher's verdict.
struct IgnoreMatch {
  enum class Source { Override, Gitignore, Types, Hidden };
  Source source = Source::Hidden;
  overrides::Glob override_glob;
  const gitignore::Glob* rule = nullptr;
  types::Glob type_glob;
  std::string debug() const;
};
using IgnoreVerdict = MatchVerdict<IgnoreMatch>;

// Which of the names a node looks for (Ignore::special_names) a directory's complete
// listing holds, with their listed types: files known absent are not opened.
struct DirNames {
  std::vector<std::pair<std::string, platform::FileType>> present;
  std::optional<platform::FileType> find(std::string_view name) const {
    for (const auto& [n, t] : present)
      if (n == name) return t;
    return std::nullopt;
  }
};

class Ignore {
 public:
  // The node of child directory `dir` and what went wrong reading its ignore files.
  // `names`, when given, must come from a complete listing of `dir`; with `handle`, the
  // open `dir`, its ignore files are opened through it.
  std::pair<Ignore, std::optional<IgnoreError>> add_child(std::string_view dir,
                                                          const DirNames* names = nullptr,
                                                          const DirHandle* handle = nullptr) const;
  // The entry names that add_child may look up in a directory.
  const std::vector<std::string>& special_names() const { return n_->common->special_names; }
  // Only on the root node: the chain of nodes for the parent directories of a walk root.
  std::pair<Ignore, std::optional<IgnoreError>> add_parents(std::string_view root_path) const;
  bool is_root() const { return n_->parent == nullptr; }
  IgnoreVerdict matched(std::string_view path, bool is_dir) const;
  // True when the walker is to skip `entry`, judged against this (its directory's) node.
  bool match_entry(const DirEntry& entry) const;

  bool above_root() const { return n_->above_root; }
  bool in_repository() const { return n_->in_repository; }

 private:
  friend class IgnoreBuilder;
  struct Node;
  struct Cache {
    std::shared_mutex mu;
    std::unordered_map<std::string, std::weak_ptr<const Node>> map;
  };
  struct Common {
    OverrideMatcher overrides;
    TypeMatcher types;
    std::vector<GitignoreMatcher> explicit_ignores;
    std::vector<std::string> custom_ignore_filenames;
    GitignoreMatcher global;
    IgnoreSettings settings;
    bool has_ignore_sources = false;
    std::vector<std::string> special_names;
  };
  struct Node {
    std::shared_ptr<Cache> compiled_cache;
    // Only above the walk and at its roots: the nodes below need no path of their own,
    // and one for each would make a deep walk's memory grow with the square of its depth.
    std::string dir;
    std::shared_ptr<const Common> common;
    std::shared_ptr<const Node> parent;
    bool above_root = false;
    std::shared_ptr<const std::string> root_absolute_path;
    GitignoreMatcher custom_ignore_matcher;
    GitignoreMatcher dot_ignore_matcher;
    GitignoreMatcher vcs_ignore_matcher;
    GitignoreMatcher info_exclude_matcher;
    std::optional<std::string> global_gitignore_base;
    bool in_repository = false;
    bool any_repository_in_chain = false;  // this node or an ancestor is a repository top
    bool has_rules = false;  // any of the four matchers above has a rule
    void note_rules() {
      has_rules = !custom_ignore_matcher.is_empty() || !dot_ignore_matcher.is_empty() ||
                  !vcs_ignore_matcher.is_empty() || !info_exclude_matcher.is_empty();
    }
  };
  explicit Ignore(std::shared_ptr<const Node> n) : n_(std::move(n)) {}
  std::shared_ptr<Node> make_child(std::string_view dir, PartialErrors& errs,
                                   const DirNames* names = nullptr,
                                   const DirHandle* handle = nullptr) const;
  IgnoreVerdict match_ignore_files(std::string_view path, bool is_dir) const;
  std::shared_ptr<const Node> n_;
};

class IgnoreBuilder {
 public:
  IgnoreBuilder();
  std::string dir;
  OverrideMatcher overrides;
  TypeMatcher types;
  std::vector<GitignoreMatcher> explicit_ignores;
  std::vector<std::string> custom_ignore_filenames;
  std::optional<std::string> global_gitignore_base;
  IgnoreSettings settings;
  // The root node; `cwd` (else global_gitignore_base) roots the global excludes file.
  Ignore build(const std::optional<std::string>& cwd) const;
};

}  // namespace ignore
