// Byte-order-mark sniffing.
#include "encoding/bom.h"

namespace encoding {

std::string_view bom_encoding_name(BomEncoding encoding) {
  switch (encoding) {
    case BomEncoding::Utf8:
      // Falls to the last return, which also serves values outside the enumerators.
      break;
    case BomEncoding::Utf16Le:
      return "UTF-16LE";
    case BomEncoding::Utf16Be:
      return "UTF-16BE";
  }
  return "UTF-8";
}

std::optional<BomEncoding> sniff_bom(std::string_view slice) {
  if (slice.size() >= 3 && slice.substr(0, 3) == "\xEF\xBB\xBF") return BomEncoding::Utf8;
  // Two bytes suffice for a UTF-16 mark; a UTF-8 mark cut to EF BB ends as nullopt.
  if (slice.size() >= 2) {
    if (slice.substr(0, 2) == "\xFF\xFE") return BomEncoding::Utf16Le;
    if (slice.substr(0, 2) == "\xFE\xFF") return BomEncoding::Utf16Be;
  }
  return std::nullopt;
}

}  // namespace encoding
