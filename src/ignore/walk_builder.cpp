// WalkerBuilder setters, explicit ignore files and the current-directory cell.
#include "ignore/walk_builder.h"

#include <unistd.h>

#include "base/log.h"
#include "ignore/walk.h"
#include "ignore/walk_parallel.h"
#include "platform/system.h"

namespace ignore {

namespace {
// Collects walk options and turns them into a sequential or parallel walker. Limits, roots and
// sorting go to s_, ignore rules to ig_; both are read at build, and each setter returns the
// builder for chaining. Order matters for add_ignore, which uses the current directory and the
// case setting as they stand when it is called.
constexpr std::string_view kLog = "ignore::walk";
}

WalkerBuilder::WalkerBuilder(std::string root) { s_.roots.push_back(std::move(root)); }

WalkerBuilder& WalkerBuilder::add(std::string root) {
  s_.roots.push_back(std::move(root));
  return *this;
}
WalkerBuilder& WalkerBuilder::max_depth(std::optional<std::size_t> d) {
  s_.max_depth = d;
  return *this;
}
WalkerBuilder& WalkerBuilder::min_depth(std::optional<std::size_t> d) {
  s_.min_depth = d;
  return *this;
}
WalkerBuilder& WalkerBuilder::max_filesize(std::optional<uint64_t> b) {
  s_.max_filesize = b;
  return *this;
}
WalkerBuilder& WalkerBuilder::follow_links(bool y) {
  s_.follow_links = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::same_file_system(bool y) {
  s_.same_file_system = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::threads(unsigned n) {
  s_.threads = n;
  return *this;
}
WalkerBuilder& WalkerBuilder::hidden(bool y) {
  ig_.settings.hidden = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::dot_ignore(bool y) {
  ig_.settings.dot_ignore = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::parent_dirs(bool y) {
  ig_.settings.parent_dirs = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::global_gitignore(bool y) {
  ig_.settings.global_gitignore = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::vcs_ignore(bool y) {
  ig_.settings.vcs_ignore = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::info_exclude(bool y) {
  ig_.settings.info_exclude = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::ignore_file_case_insensitive(bool y) {
  ig_.settings.ignore_file_case_insensitive = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::require_git(bool y) {
  ig_.settings.require_git = y;
  return *this;
}
WalkerBuilder& WalkerBuilder::overrides(OverrideMatcher m) {
  ig_.overrides = std::move(m);
  return *this;
}
WalkerBuilder& WalkerBuilder::types(TypeMatcher m) {
  ig_.types = std::move(m);
  return *this;
}
WalkerBuilder& WalkerBuilder::add_custom_ignore_filename(std::string name) {
  ig_.custom_ignore_filenames.push_back(std::move(name));
  return *this;
}
WalkerBuilder& WalkerBuilder::sort_by_file_name(
    std::function<bool(std::string_view, std::string_view)> less) {
  // There is one sorter slot, shared with sort_by_file_path, so the later call of the two wins.
  s_.sorter = EntrySorter{EntrySorter::Kind::ByName, std::move(less)};
  return *this;
}
WalkerBuilder& WalkerBuilder::sort_by_file_path(
    std::function<bool(std::string_view, std::string_view)> less) {
  s_.sorter = EntrySorter{EntrySorter::Kind::ByPath, std::move(less)};
  return *this;
}
WalkerBuilder& WalkerBuilder::filter_entry(EntryFilter f) {
  s_.entry_filter = std::move(f);
  return *this;
}

// Looks the directory up on first use and keeps the outcome, so explicit ignore files and the
// built walkers share one base even if the process changes directory in between.
const std::optional<std::string>& WalkerBuilder::cwd() {
  if (!cwd_filled_) {
    // Set before the lookup, so a failure is remembered too and not retried or logged again.
    cwd_filled_ = true;
    // What the system reports; a PWD fallback would root explicit ignore files at a guess.
    auto c = platform::os_current_dir();
    if (c) {
      VLK_TRACE(kLog, "automatically discovered CWD: ", *c);
      cwd_ = *c;
    } else {
      VLK_DEBUG(kLog,
                "failed to find CWD (global gitignores will be ignored): ", c.error().display());
    }
  }
  return cwd_;
}

WalkerBuilder& WalkerBuilder::current_dir(std::string path) {
  // Copied before the next line moves path away.
  ig_.global_gitignore_base = path;
  cwd_ = std::move(path);
  // Marks the cell as filled, so cwd() returns this path and does not ask the system.
  cwd_filled_ = true;
  return *this;
}

// Call current_dir and ignore_file_case_insensitive first, as later changes do not reach a matcher
// already built here. Without a known directory nothing is added and an error comes back.
std::optional<IgnoreError> WalkerBuilder::add_ignore(const std::string& path) {
  const auto& c = cwd();
  if (!c) return IgnoreError::io_other("CWD is not known, ignoring global gitignore " + path);
  GitignoreMatcherBuilder b(*c);
  b.case_insensitive(ig_.settings.ignore_file_case_insensitive);
  PartialErrors errs;
  // An error from reading the file does not stop the build: whatever the builder accepted is still
  // used, and the error is returned beside it.
  errs.maybe_push(b.add_file(path));
  auto m = b.build();
  if (m)
    ig_.explicit_ignores.push_back(std::move(*m));
  else
    errs.push(std::move(m.error()));
  return std::move(errs).into_error();
}

std::optional<platform::FileId> stdout_file_identity() {
  auto info = platform::stat_fd(STDOUT_FILENO);
  // Only a regular file has an identity worth skipping; a terminal or pipe gives none, which turns
  // the test off.
  if (!info || info->is_dir() || info->is_symlink() || !info->is_file()) return std::nullopt;
  return info->id;
}

WalkerBuilder& WalkerBuilder::skip_stdout(bool yes) {
  // The identity is taken now, so redirecting standard output after this call goes unnoticed.
  s_.skip_file = yes ? stdout_file_identity() : std::nullopt;
  return *this;
}

Walker WalkerBuilder::build() {
  Ignore root = ig_.build(cwd());
  // The limits are adjusted on a copy, so the builder keeps its settings and can build again.
  WalkSettings s = s_;
  // A minimum above the maximum would yield nothing: with min 5 and max 2 the minimum becomes 2,
  // and entries at depth 2 come out.
  if (s.min_depth && s.max_depth && *s.min_depth > *s.max_depth) s.min_depth = s.max_depth;
  return Walker(std::move(s), std::move(root));
}

ParallelWalker WalkerBuilder::build_parallel() {
  Ignore root = ig_.build(cwd());
  WalkSettings s = s_;
  // Same clamp as in build, so both walkers agree on the depth range.
  if (s.min_depth && s.max_depth && *s.min_depth > *s.max_depth) s.min_depth = s.max_depth;
  return ParallelWalker(std::move(s), std::move(root));
}

}  // namespace ignore
