// The memory-map policy of a searcher and the whole-file, read-only maps it makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "platform/file.h"
#include "platform/mmap.h"

namespace quenn_searcher {

enum class MmapPolicy : uint8_t {
  Try = 0,    // map every file searched by path or as an open file
  Never = 1,  // always read
};

// A read-only view of a whole file, as long as the file was when it was mapped. Released
// when it goes out of scope, which must be before its file is closed.
class MemoryMap {
 public:
  explicit MemoryMap(platform::Mmap map) : map_(std::move(map)) {}
  std::string_view bytes() const { return map_.bytes(); }
  const platform::Mmap& map() const { return map_; }

 private:
  platform::Mmap map_;
};

// The error of a mapped file that another process shortened while it was searched.
base::Error file_changed_size_error();

// A map of the open file, or none: under Never, for a file that is not a regular file or
// reports size 0 (files under /proc do, and still have content; pipes and devices have no
// fixed length), and when the platform refuses, which is logged at debug level. The
// caller then reads the file instead. Never fails.
//
// A file that another process shortens while it is mapped makes reads past its new end
// fault; the searcher reads its maps under a platform::MapGuard, which turns those reads
// into zeros and tells the search to end with file_changed_size_error().
std::optional<MemoryMap> open_memory_map(MmapPolicy policy, int fd,
                                         std::optional<std::string_view> path);
// The same with the file's information already taken (`info` is stat_fd of `fd`).
std::optional<MemoryMap> open_memory_map(MmapPolicy policy, int fd,
                                         const base::Result<platform::FileInfo>& info,
                                         std::optional<std::string_view> path);

}  // namespace quenn_searcher
