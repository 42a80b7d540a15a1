// Extended grapheme clusters over UTF-8 bytes: the break property of a code point and the
// standard segmentation rules, with each invalid UTF-8 sequence a cluster of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

enum class GraphemeBreak : uint8_t {
  Other, CR, LF, Control, Extend, ZWJ, RegionalIndicator, Prepend, SpacingMark,
  L, V, T, LV, LVT, ExtendedPictographic,
};

GraphemeBreak grapheme_break(char32_t cp);

// The offset just past the cluster that starts at `pos` (pos < s.size()).
std::size_t next_grapheme_end(std::string_view s, std::size_t pos);

// The byte length of the first `n` clusters of `s` (all of `s` when it has fewer).
std::size_t grapheme_prefix_len(std::string_view s, std::size_t n);

}  // namespace base
