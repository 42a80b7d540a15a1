// Whether a tree is a set of literals that the literal searchers can run on their own: an
// alternation of literals whose characters are plain or case-folded (the classes (?i)
// makes of letters), or a fixed-length run of single-byte classes ([A-Z]{4}[0-9]{3}),
// optionally between two assertions (whole words, whole lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rx/hir.h"
#include "rx/prefilter/literal_set.h"

namespace rx {

struct LiteralPlan {
  // Exactly one of the three: plain literals (views into the tree), literals of
  // case-folded units, or one literal each of whose bytes may be any of a set.
  std::vector<std::string_view> plain;
  std::optional<prefilter::LiteralSet> units;
  std::vector<ByteClass> run;
  prefilter::Bounds bounds;
  // Bytes of all literals in their shortest writing: the size of the searchers' program.
  size_t bytes = 0;
};

// None when the tree is anything else; `line_terminator` is the byte of the line anchors.
std::optional<LiteralPlan> plan_literals(const Hir& tree, uint8_t line_terminator);

// The plan of the tree of valid UTF-8 words, each character folded to the class of its
// cases, between `bounds`: the same plan built from the words themselves, without the
// tree. None wherever that tree would not plan as literals of units (the caller then
// builds the tree).
std::optional<LiteralPlan> plan_case_folded_words(std::span<const std::string> words, bool unicode,
                                                  const prefilter::Bounds& bounds);

}  // namespace rx
