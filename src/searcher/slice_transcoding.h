// The byte-order-mark test that decides whether a slice must go through the transcoding
// reader instead of being searched as it is.
#pragma once

#include <optional>
#include <string_view>

namespace quenn_searcher {

// True when an encoding is forced, or when sniffing is on and the slice starts with a
// UTF-8 or UTF-16 byte-order mark (which is logged at trace level).
bool slice_needs_transcoding(bool encoding_forced, bool detect_bom, std::string_view slice);

// The same, given the searcher's optional forced encoding.
template <class Encoding>
bool slice_needs_transcoding(const std::optional<Encoding>& encoding, bool detect_bom,
                             std::string_view slice) {
  return slice_needs_transcoding(encoding.has_value(), detect_bom, slice);
}

}  // namespace quenn_searcher
