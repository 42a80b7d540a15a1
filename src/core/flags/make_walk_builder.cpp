// Walker settings from the high-level arguments.
#include "core/flags/make_walk_builder.h"

#include "base/fatal.h"
#include "base/messages.h"

namespace vlk::flags {

// Collects the roots, ignore files, limits, ignore switches and order of a walk in one builder.
// The first path creates the builder and the others are added in their given order, so the path
// list must not be empty. An ignore file that reports an error goes to the notice sink, and the
// setup continues. The arguments mostly say what to switch off, so they are inverted for the
// walker.
ignore::WalkerBuilder make_walk_builder(const HighLevelArgs& a, const IgnoreNoticeSink& ignore_notice) {
  VLK_ASSERT(!a.paths.empty(), "there is always a path to walk");
  ignore::WalkerBuilder b(a.paths[0]);
  for (std::size_t i = 1; i < a.paths.size(); i++) b.add(a.paths[i]);
  if (!a.no_ignore_files) {
    for (const std::string& path : a.ignore_files) {
      if (auto err = b.add_ignore(path)) ignore_notice(err->display());
    }
  }
  // The thread count is clamped before it is narrowed; otherwise 4294967297 would wrap round to 1.
  b.max_depth(a.max_depth ? std::optional<std::size_t>(static_cast<std::size_t>(*a.max_depth)) : std::nullopt)
      .follow_links(a.follow)
      .max_filesize(a.max_filesize)
      .threads(static_cast<unsigned>(std::min<uint64_t>(a.threads, UINT32_MAX)))
      .same_file_system(a.one_file_system);
  if (a.mode.kind == RunMode::Kind::Search) b.skip_stdout(true);
  // Switching off VCS rules also switches off the global gitignore and the exclude file, whatever
  // their own arguments say.
  b.overrides(a.overrides)
      .types(a.types)
      .hidden(!a.hidden)
      .parent_dirs(!a.no_ignore_parent)
      .dot_ignore(!a.no_ignore_dot)
      .global_gitignore(!a.no_ignore_vcs && !a.no_ignore_global)
      .vcs_ignore(!a.no_ignore_vcs)
      .info_exclude(!a.no_ignore_vcs && !a.no_ignore_exclude)
      .require_git(!a.no_require_git)
      .ignore_file_case_insensitive(a.ignore_file_case_insensitive)
      .current_dir(a.cwd);
  if (!a.no_ignore_dot) b.add_custom_ignore_filename(".vlkignore");
  if (a.sort) {
    VLK_ASSERT(a.threads == 1, "sorting implies single threaded");
    // Other sorts, such as a descending one by path, leave the walker without a sorter.
    if (!a.sort->reverse && a.sort->key == SortKey::Path) {
      b.sort_by_file_name(
          [](std::string_view x, std::string_view y) { return compare_paths_for_sort(x, y) < 0; });
    }
  }
  return b;
}

ignore::WalkerBuilder make_walk_builder(const HighLevelArgs& args) {
  return make_walk_builder(args, [](const std::string& text) { base::ignore_notice(text); });
}

}  // namespace vlk::flags
