// Byte-order-mark sniffing for slices.
#include "searcher/bom.h"

#include "base/log.h"

namespace quenn_searcher {

std::string_view bom_encoding_name(BomEncoding encoding) {
  switch (encoding) {
    case BomEncoding::Utf8:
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
  if (slice.size() >= 2) {
    if (slice.substr(0, 2) == "\xFF\xFE") return BomEncoding::Utf16Le;
    if (slice.substr(0, 2) == "\xFE\xFF") return BomEncoding::Utf16Be;
  }
  return std::nullopt;
}

bool slice_needs_transcoding(bool encoding_forced, bool detect_bom, std::string_view slice) {
  if (encoding_forced) return true;
  if (!detect_bom) return false;
  const std::optional<BomEncoding> bom = sniff_bom(slice);
  if (!bom) return false;
  VLK_TRACE("quenn_searcher::searcher", "found byte-order mark (BOM) for encoding Encoding { ",
            bom_encoding_name(*bom), " }");
  return true;
}

}  // namespace quenn_searcher
