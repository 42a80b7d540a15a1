// Walks over the final syntax tree of the built-in matcher: the forbidden-byte check, the
// removal of the line terminator and the set of bytes no match can contain.
#pragma once

#include <cstdint>
#include <expected>

#include "matcher/byte_mask.h"
#include "regex/error.h"
#include "rx/hir.h"
#include "rx/prefilter/literal_set.h"

namespace quenn_regex {

// Rejects a tree with a literal holding NUL, or a class whose only member is NUL: such a
// part can only match by containing NUL, which binary detection keeps out of every match.
// A class that holds NUL among other members is fine.
std::expected<void, BuiltinRegexError> check_forbidden_byte(const rx::Hir& tree);

// The tree with byte `b` removed from every class, so that no match can contain it. A
// literal holding `b`, or a class left empty, is NotAllowed with `b` as its text.
std::expected<rx::Hir, BuiltinRegexError> strip_terminator(rx::Hir tree, std::uint8_t b);

// Clears in `mask` every byte that some match of the tree could contain (line anchors
// count the terminator bytes they look at). The caller starts from the full mask.
void collect_never_matching_bytes(const rx::Hir& tree, quenn_matcher::ByteMask& mask);

// The same for the tree of a literal set between its bounds: the bytes of every writing
// of every unit, and those the bounds look at.
void collect_never_matching_bytes(const rx::prefilter::LiteralSet& set, const rx::prefilter::Bounds& bounds,
                                  quenn_matcher::ByteMask& mask);

}  // namespace quenn_regex
