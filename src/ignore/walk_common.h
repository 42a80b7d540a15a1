// Pieces both walkers share: listing one directory, the output-file identity test and the
// size limit.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "ignore/dir_entry.h"
#include "ignore/walk_builder.h"
#include "platform/file.h"

namespace ignore {

struct ListedEntry {
  std::string name;
  platform::FileType type;  // Unknown only when even lstat failed
  uint64_t ino;
  std::optional<base::Error> type_error;  // why the type is unknown
};

struct Listing {
  std::vector<ListedEntry> entries;
  std::optional<base::Error> error;  // a read error part-way; the entries before it stay
  platform::FileId id;               // the directory's identity, when asked for
  std::shared_ptr<const DirHandle> handle;  // the directory, for opening its entries
};

// Lists the directory `dir` whole (types from d_type, lstat where the file system does not
// say), opened through the directory that listed it.
base::Result<Listing> list_dir(const DirEntry& dir, bool want_id);

// The special names of `ig` that a complete listing holds; nothing when the listing
// stopped early.
std::optional<DirNames> special_names_in(const Listing& listing, const Ignore& ig);

// Whether `entry` is the output file; an error when its identity cannot be read.
std::expected<bool, IgnoreError> is_skip_file(const DirEntry& entry, const platform::FileId& skip);

// True when the size limit drops `entry` (not a directory, readable size above the limit).
bool exceeds_max_filesize(const DirEntry& entry, std::optional<uint64_t> limit);

}  // namespace ignore
