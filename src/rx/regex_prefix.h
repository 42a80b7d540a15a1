// Prefix literals of a tree for the regex's own prefilter: a small set of byte strings one
// of which begins every match; and a rare byte that every match contains.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rx/hir.h"

namespace rx {

// None when no small, selective set exists (a match may begin with almost anything, or
// the set would hold the empty string).
std::optional<std::vector<std::string>> prefix_literals(const Hir& tree);

// A byte of rank below `max_rank` that occurs in every match, the rarest such; none when
// there is no such byte (or the tree is too deep to tell).
std::optional<uint8_t> required_byte(const Hir& tree, uint8_t max_rank = 240);

}  // namespace rx
