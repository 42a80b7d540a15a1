// Prefix literals of a tree for the regex's own prefilter: a small set of byte strings one
// of which begins every match.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rx/hir.h"

namespace rx {

// None when no small, selective set exists (a match may begin with almost anything, or
// the set would hold the empty string).
std::optional<std::vector<std::string>> prefix_literals(const Hir& tree);

}  // namespace rx
