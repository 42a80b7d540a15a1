// Directory listing, output-file identity and size limits for the walkers.
#include "ignore/walk_common.h"

#include <algorithm>

#include "base/log.h"
#include "platform/dir.h"

namespace ignore {

// Gives both walkers their view of a directory and the checks that drop entries. list_dir() reads
// a directory to its end, then turns the open descriptor into a handle for reaching its children.
// special_names_in() picks out of that listing the names an Ignore node asks for, and the
// remaining functions test one entry by identity or size.
base::Result<Listing> list_dir(const DirEntry& dir, bool want_id) {
  auto reader = dir.open_dir();
  if (!reader) return std::unexpected(std::move(reader.error()));
  Listing out;
  if (want_id) {
    auto self = platform::fstat_fd(reader->fd());
    if (!self) return std::unexpected(std::move(self.error()));
    out.id = self->id;
  }
  for (;;) {
    auto e = reader->next();
    if (!e) {
      out.error = std::move(e.error());
      break;
    }
    if (!*e) break;
    ListedEntry le{std::move((*e)->name), (*e)->type, (*e)->ino, std::nullopt};
    if (le.type == platform::FileType::Unknown) {
      // Links are not followed here, so a symlink is reported as one and the walker decides
      // whether to follow it.
      auto info = platform::stat_at(reader->fd(), le.name, false);
      if (info)
        le.type = info->type;
      else
        le.type_error = std::move(info.error());
    }
    out.entries.push_back(std::move(le));
  }
  const bool root = dir.parent() == nullptr;
  // Made last, since take_fd() gives up the descriptor that the reads and stat calls above use.
  out.handle = DirHandle::make(dir.parent(), root ? dir.path() : dir.name(),
                               root || dir.follow_link(), std::move(*reader).take_fd(),
                               want_id ? std::optional(out.id) : std::nullopt,
                               dir.path().size());
  return out;
}

std::optional<DirNames> special_names_in(const Listing& listing, const Ignore& ig) {
  // In a partial listing a name not seen may still exist, so no answer is given rather than an
  // incomplete one.
  if (listing.error) return std::nullopt;
  DirNames names;
  const std::vector<std::string>& wanted = ig.special_names();
  for (const ListedEntry& e : listing.entries) {
    if (std::find(wanted.begin(), wanted.end(), e.name) != wanted.end())
      names.present.emplace_back(e.name, e.type);
  }
  return names;
}

std::expected<bool, IgnoreError> is_skip_file(const DirEntry& entry, const platform::FileId& skip) {
  if (entry.is_stdin()) return false;
  // The listing's inode rules most entries out without a system call.
  if (!entry.path_is_symlink() && entry.ino() != 0 && entry.ino() != skip.ino) return false;
  // Reached on equal inodes, which can repeat across devices, on an inode of 0, and on symlinks,
  // where the target's identity counts.
  auto info = entry.stat(true);
  if (!info) return std::unexpected(IgnoreError::from_base(info.error()).with_path(entry.path()));
  return info->id == skip;
}

bool exceeds_max_filesize(const DirEntry& entry, std::optional<uint64_t> limit) {
  if (!limit || entry.is_dir()) return false;
  auto md = entry.metadata();
  if (!md) return false;
  // With a limit of 100, a file of 100 bytes stays and one of 101 is dropped.
  if (md->size > *limit) {
    VLK_DEBUG("ignore::walk", "ignoring ", entry.path(), ": ", md->size, " bytes");
    return true;
  }
  return false;
}

}  // namespace ignore
