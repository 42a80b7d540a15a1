// The byte-order-mark test that decides whether a slice must go through the transcoding
// reader instead of being searched as it is.
#pragma once

#include <optional>
#include <string_view>

namespace quenn_searcher {

enum class BomEncoding { Utf8, Utf16Le, Utf16Be };

// "UTF-8", "UTF-16LE" or "UTF-16BE".
std::string_view bom_encoding_name(BomEncoding encoding);

// The encoding whose byte-order mark starts `slice`; only the first three bytes are read.
std::optional<BomEncoding> sniff_bom(std::string_view slice);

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
