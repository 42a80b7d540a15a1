// The process's address-space limit, and fitting what the allocator and new threads
// reserve to it.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The soft limit on the address space (RLIMIT_AS), or nothing when there is none.
std::optional<uint64_t> address_space_limit();

// The address space mapped now (the process's virtual size), or nothing when the system
// does not tell.
std::optional<uint64_t> address_space_in_use();

// Under an address-space limit, makes threads reserve what they use instead of what
// they might: fewer allocator arenas (each reserves 64 MiB per thread that gets one) and
// smaller default thread stacks. Without a limit nothing changes. Call it before the
// first thread starts.
void fit_reservations_to_address_space();

// Under a limit, the allocator's arenas reserve at most this fraction (1/n) of it.
inline constexpr uint64_t kArenaShareOfLimit = 4;

// The stack that threads started after fit_reservations_to_address_space() get under a
// limit; far more than any worker's deepest call chain.
inline constexpr uint64_t kLimitedThreadStack = uint64_t{2} << 20;

}  // namespace platform
