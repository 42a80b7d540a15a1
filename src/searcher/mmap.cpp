// Whole-file memory maps for the searcher.
#include "searcher/mmap.h"

#include <cstdint>
#include <limits>

#include "base/log.h"
#include "base/utf8.h"
#include "platform/file.h"

namespace quenn_searcher {

namespace {

// Maps a whole file, or gives nothing so that the caller can read it instead. The overload without
// file information takes it from the descriptor and hands over to the other, which checks policy,
// kind and size before it maps. A failed stat, an oversized length and a refused map are logged;
// the policy and an unsuitable file give nothing silently.
constexpr std::string_view kTarget = "quenn_searcher::searcher::mmap";

void log_failure(std::optional<std::string_view> path, const base::Error& err) {
  VLK_DEBUG(kTarget, base::utf8_lossy(path.value_or("")), ": failed to open memory map: ",
            err.display());
}

}  // namespace

base::Error file_changed_size_error() {
  return base::Error::msg("the file changed size while it was searched");
}

std::optional<MemoryMap> open_memory_map(MmapPolicy policy, int fd,
                                         std::optional<std::string_view> path) {
  // Checked here too, so that Never costs no stat call.
  if (policy == MmapPolicy::Never) return std::nullopt;
  return open_memory_map(policy, fd, platform::stat_fd(fd), path);
}

std::optional<MemoryMap> open_memory_map(MmapPolicy policy, int fd,
                                         const base::Result<platform::FileInfo>& info,
                                         std::optional<std::string_view> path) {
  if (policy == MmapPolicy::Never) return std::nullopt;
  if (!info) {
    log_failure(path, info.error());
    return std::nullopt;
  }
  // Only a regular file has a length that tells how much there is to read.
  if (!info->is_file() || info->size == 0) return std::nullopt;
  // The second test keeps the cast to size_t below from cutting off a length where size_t is
  // narrower than 64 bits.
  if (info->size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ||
      info->size > std::numeric_limits<std::size_t>::max()) {
    log_failure(path, base::Error::msg("memory map length overflows isize"));
    return std::nullopt;
  }
  auto map = platform::Mmap::map(fd, static_cast<std::size_t>(info->size));
  if (!map) {
    log_failure(path, map.error());
    return std::nullopt;
  }
  return MemoryMap(std::move(*map));
}

}  // namespace quenn_searcher
