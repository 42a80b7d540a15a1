// Byte-order-mark sniffing: which Unicode encoding the first bytes of a text announce.
#pragma once

#include <optional>
#include <string_view>

namespace encoding {

enum class BomEncoding { Utf8, Utf16Le, Utf16Be };

// "UTF-8", "UTF-16LE" or "UTF-16BE".
std::string_view bom_encoding_name(BomEncoding encoding);

// The encoding whose byte-order mark starts `slice`; only the first three bytes are read.
std::optional<BomEncoding> sniff_bom(std::string_view slice);

}  // namespace encoding
