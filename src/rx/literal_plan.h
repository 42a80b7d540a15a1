// Whether a tree is a set of literals that the literal searchers can run on their own: an
// alternation of literals whose characters are plain or case-folded (the classes (?i)
// makes of letters), optionally between two assertions (whole words, whole lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rx/hir.h"
#include "rx/prefilter/literal_set.h"

namespace rx {

struct LiteralPlan {
  // Exactly one of the two: plain literals (views into the tree), or literals of
  // case-folded units.
  std::vector<std::string_view> plain;
  std::optional<prefilter::LiteralSet> units;
  prefilter::Bounds bounds;
  // Bytes of all literals in their shortest writing: the size of the searchers' program.
  size_t bytes = 0;
};

// None when the tree is anything else; `line_terminator` is the byte of the line anchors.
std::optional<LiteralPlan> plan_literals(const Hir& tree, uint8_t line_terminator);

}  // namespace rx
