// The background frequency rank of each byte value (0 rare .. 255 most common), by which
// literal sets made of very common bytes are judged too slow to search for.
#pragma once

#include <cstdint>

namespace quenn_regex {

std::uint8_t byte_frequency_rank(std::uint8_t b);

}  // namespace quenn_regex
