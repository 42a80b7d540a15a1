// Address-space limit, virtual size, and the allocator's and threads' reservations.
#include "platform/address_space.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/fd.h"

namespace platform {

std::optional<uint64_t> address_space_limit() {
  rlimit rl{};
  if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<uint64_t>(rl.rlim_cur);
}

std::optional<uint64_t> address_space_in_use() {
  UniqueFd fd(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buf[128];
  ssize_t n = ::read(fd.get(), buf, sizeof buf);
  if (n <= 0) return std::nullopt;
  uint64_t pages = 0;
  auto [end, ec] = std::from_chars(buf, buf + n, pages);
  if (ec != std::errc() || end == buf) return std::nullopt;
  long page = ::sysconf(_SC_PAGESIZE);
  return pages * static_cast<uint64_t>(page > 0 ? page : 4096);
}

void fit_reservations_to_address_space() {
  const std::optional<uint64_t> limit = address_space_limit();
  if (!limit) return;
  // Arenas may take their share of the limit; the main arena, which grows in place, is
  // always there. Threads without an arena of their own share one under a lock, which
  // costs time: one arena for twelve threads makes a search of many files 40% slower.
  constexpr uint64_t kArenaReservation = uint64_t{64} << 20;
  const uint64_t arenas = std::max<uint64_t>(1, *limit / kArenaShareOfLimit / kArenaReservation);
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::min<uint64_t>(arenas, 1024)));

  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return;
  std::size_t stack = 0;
  if (::pthread_attr_getstacksize(&attr, &stack) == 0 && stack > kLimitedThreadStack) {
    ::pthread_attr_setstacksize(&attr, kLimitedThreadStack);
    ::pthread_setattr_default_np(&attr);
  }
  ::pthread_attr_destroy(&attr);
}

}  // namespace platform
