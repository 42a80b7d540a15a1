// The sequential walker over our own depth-first directory iterator.
#include "ignore/walk.h"

#include <algorithm>

#include "ignore/path_util.h"

namespace ignore {

// Produces the walk one result per next() call, trying its sources in a fixed order: queued
// results, a directory waiting to be opened, then the deepest frame's next entry or, with no frame
// left, the next root. process() filters an entry and hands a surviving directory to enter_dir(),
// which lists it and leaves it in pending_. A later turn of the loop runs open_pending(), which
// pushes the frame. That delay is what makes a directory come out before its contents.
Walker::Walker(WalkSettings settings, Ignore root)
    : s_(std::move(settings)), ig_root_(std::move(root)) {}

std::optional<WalkResult> Walker::next() {
  for (;;) {
    if (!queued_.empty()) {
      WalkResult r = std::move(queued_.front());
      queued_.pop_front();
      return r;
    }
    if (pending_) {
      open_pending();
      continue;
    }
    if (stack_.empty()) {
      if (next_root_ >= s_.roots.size()) return std::nullopt;
      start_root(s_.roots[next_root_++]);
      continue;
    }
    // The reference stays valid through process(), which leaves stack_ alone: a subdirectory goes
    // to pending_ and its frame is pushed on a later turn.
    Frame& f = stack_.back();
    if (f.next >= f.entries.size()) {
      stack_.pop_back();
      continue;
    }
    ListedEntry l = std::move(f.entries[f.next++]);
    // The queue is empty here, so an entry yielded at once keeps the order.
    if (std::optional<WalkResult> r = process(f, l)) return r;
  }
}

void Walker::start_root(const std::string& root) {
  if (root == "-") {
    queued_.push_back(DirEntry::for_stdin());
    return;
  }
  auto link = platform::lstat_path(root);
  if (!link) {
    queued_.push_back(std::unexpected(iter_io_error(root, link.error())));
    return;
  }
  platform::FileType type = link->type;
  bool through_link = false;
  uint64_t dev = link->id.dev;
  if (type == platform::FileType::Symlink) {
    // A root that is a link is always followed: to a file, or to a directory to walk.
    auto target = platform::stat_path(root);
    if (!target) {
      queued_.push_back(std::unexpected(iter_io_error(root, target.error())));
      return;
    }
    type = target->type;
    dev = target->id.dev;
    through_link = true;
  }
  root_dev_ = dev;
  DirEntry entry(DirEntry::Source::Iter, root, type, 0, through_link, link->id.ino);
  if (type != platform::FileType::Directory) {
    // A root that is not a directory faces the minimum depth alone; the ignore rules, filter and
    // size limit sit in process(), which roots bypass.
    if (wants(0)) queued_.push_back(std::move(entry));
    return;
  }
  auto [parents, perr] = ig_root_.add_parents(root);
  if (perr) queued_.push_back(std::unexpected(std::move(*perr)));
  enter_dir(entry, parents);
  if (wants(0)) queued_.push_back(std::move(entry));
}

void Walker::enter_dir(DirEntry& entry, const Ignore& parent) {
  // The listing comes first, so that the node knows which ignore files exist.
  std::optional<base::Result<Listing>> listing;
  // With max_depth 1 the root (0 < 1) is listed, while a directory at depth 1 is yielded but gets
  // no listing.
  if (!s_.max_depth || entry.depth() < *s_.max_depth)
    listing = list_dir(entry, s_.follow_links || s_.same_file_system);
  std::optional<DirNames> names;
  if (listing && *listing) names = special_names_in(**listing, parent);
  const DirHandle* handle = listing && *listing ? (*listing)->handle.get() : nullptr;
  auto [child, err] = parent.add_child(entry.path(), names ? &*names : nullptr, handle);
  entry.set_error(std::move(err));
  pending_ = Pending{entry.path(), entry.depth(), std::move(child), std::move(listing)};
}

void Walker::open_pending() {
  Pending p = std::move(*pending_);
  // A moved-from optional still holds a value, so without the reset next() would open the same
  // directory again.
  pending_.reset();
  if (!p.listing) return;  // at the depth limit
  base::Result<Listing>& listing = *p.listing;
  if (!listing) {
    queued_.push_back(std::unexpected(iter_io_error(p.path, listing.error())));
    return;
  }
  if (s_.same_file_system && listing->id.dev != root_dev_) return;
  if (listing->error) queued_.push_back(std::unexpected(iter_io_error(p.path, *listing->error)));
  if (s_.sorter) {
    const EntrySorter& so = *s_.sorter;
    if (so.kind == EntrySorter::Kind::ByName) {
      std::stable_sort(
          listing->entries.begin(), listing->entries.end(),
          [&](const ListedEntry& a, const ListedEntry& b) { return so.less(a.name, b.name); });
    } else {
      std::stable_sort(listing->entries.begin(), listing->entries.end(),
                       [&](const ListedEntry& a, const ListedEntry& b) {
                         return so.less(join_path(p.path, a.name), join_path(p.path, b.name));
                       });
    }
  }
  // Taken before the move below empties the path. With path_ at "src/ignore", a parent frame of
  // size 3 still reads "src".
  const std::size_t path_size = p.path.size();
  path_ = std::move(p.path);
  stack_.push_back(Frame{path_size, std::move(listing->entries), 0, p.depth, std::move(p.ig),
                         std::move(listing->handle)});
}

std::optional<WalkResult> Walker::process(Frame& f, ListedEntry& l) {
  std::string path = join_path(path_of(f), l.name);
  std::size_t depth = f.depth + 1;
  if (l.type_error) {
    queued_.push_back(std::unexpected(iter_io_error(path, *l.type_error)));
    return std::nullopt;
  }
  platform::FileType type = l.type;
  bool follow = false;
  if (s_.follow_links && type == platform::FileType::Symlink) {
    auto target = f.dir->stat(l.name, true);
    if (!target) {
      queued_.push_back(std::unexpected(iter_io_error(path, target.error())));
      return std::nullopt;
    }
    type = target->type;
    follow = true;
    if (type == platform::FileType::Directory) {
      // A link is a loop when its target is a directory now on the stack; one pointing elsewhere
      // in the tree is walked again under its new path.
      for (const Frame& anc : stack_) {
        if (anc.dir->id() == target->id) {
          queued_.push_back(std::unexpected(
              IgnoreError::loop(std::string(path_of(anc)), path).with_depth(depth)));
          return std::nullopt;
        }
      }
    }
  }
  DirEntry entry(DirEntry::Source::Iter, std::move(path), type, depth, follow, l.ino);
  entry.set_parent(f.dir, l.name.size());
  // A directory dropped by one of these tests is not entered either, since enter_dir() comes after
  // them.
  if (f.ig.match_entry(entry)) return std::nullopt;
  if (s_.entry_filter && !s_.entry_filter(entry)) return std::nullopt;
  if (s_.skip_file) {
    auto same = is_skip_file(entry, *s_.skip_file);
    if (!same) {
      // The entry is dropped, and a directory is not descended into.
      queued_.push_back(std::unexpected(std::move(same.error())));
      return std::nullopt;
    }
    if (*same) return std::nullopt;
  }
  if (exceeds_max_filesize(entry, s_.max_filesize)) return std::nullopt;
  // Entering precedes the minimum-depth test: with min_depth 2, a directory at depth 1 is withheld
  // but its children are still reached. It must also precede the move below, because it reads the
  // entry and stores ignore-file errors in it.
  if (entry.is_dir()) enter_dir(entry, f.ig);
  if (!wants(depth)) return std::nullopt;
  return WalkResult(std::move(entry));
}

}  // namespace ignore
