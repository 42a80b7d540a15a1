// The byte-order-mark test for slices.
#include "searcher/slice_transcoding.h"

#include "base/log.h"
#include "encoding/bom.h"

namespace quenn_searcher {

// A forced encoding answers true before the slice is looked at, so its mark is never logged; with
// detection off, a mark counts for nothing and is not logged either.
bool slice_needs_transcoding(bool encoding_forced, bool detect_bom, std::string_view slice) {
  if (encoding_forced) return true;
  if (!detect_bom) return false;
  const std::optional<encoding::BomEncoding> bom = encoding::sniff_bom(slice);
  if (!bom) return false;
  VLK_TRACE("quenn_searcher::searcher", "found byte-order mark (BOM) for encoding Encoding { ",
            encoding::bom_encoding_name(*bom), " }");
  return true;
}

}  // namespace quenn_searcher
