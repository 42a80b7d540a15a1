// Grapheme-cluster segmentation by the extended rules (GB3 to GB13, GB999).
#include "base/grapheme.h"

#include <algorithm>

#include "base/grapheme_tables.h"
#include "base/utf8.h"

namespace base {

GraphemeBreak grapheme_break(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return GraphemeBreak::Other;
  const detail::GraphemeRange* begin = detail::kGraphemeRanges;
  const detail::GraphemeRange* end = begin + detail::kGraphemeRangeCount;
  auto it = std::upper_bound(begin, end, cp,
                             [](char32_t c, const detail::GraphemeRange& r) { return c < r.lo; });
  if (it == begin) return GraphemeBreak::Other;
  --it;
  return cp <= it->hi ? it->prop : GraphemeBreak::Other;
}

namespace {

using GB = GraphemeBreak;

bool is_control(GB p) { return p == GB::CR || p == GB::LF || p == GB::Control; }

}  // namespace

std::size_t next_grapheme_end(std::string_view s, std::size_t pos) {
  Utf8Decoded first = decode_utf8(s.substr(pos));
  if (!first.valid()) return pos + first.len;
  // Printable ASCII followed by ASCII never joins, the common case by far.
  std::size_t i = pos + first.len;
  GB prev = grapheme_break(static_cast<char32_t>(first.cp));
  // State for GB11 (ExtPict Extend* ZWJ x ExtPict) and GB12/13 (regional indicator pairs).
  bool pict_seq = prev == GB::ExtendedPictographic;  // inside ExtPict Extend*
  bool pict_zwj = false;                             // ExtPict Extend* ZWJ just seen
  unsigned ri_count = prev == GB::RegionalIndicator ? 1 : 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 && prev != GB::Prepend && prev != GB::CR) {
      // An ASCII byte after anything but Prepend or CR always starts a new cluster (ASCII
      // has no Extend, ZWJ or SpacingMark).
      break;
    }
    Utf8Decoded d = decode_utf8(s.substr(i));
    if (!d.valid()) break;
    GB next = grapheme_break(static_cast<char32_t>(d.cp));
    bool join;
    if (prev == GB::CR && next == GB::LF) {
      join = true;  // GB3
    } else if (is_control(prev) || is_control(next)) {
      join = false;  // GB4, GB5
    } else if (prev == GB::L &&
               (next == GB::L || next == GB::V || next == GB::LV || next == GB::LVT)) {
      join = true;  // GB6
    } else if ((prev == GB::LV || prev == GB::V) && (next == GB::V || next == GB::T)) {
      join = true;  // GB7
    } else if ((prev == GB::LVT || prev == GB::T) && next == GB::T) {
      join = true;  // GB8
    } else if (next == GB::Extend || next == GB::ZWJ || next == GB::SpacingMark) {
      join = true;  // GB9, GB9a
    } else if (prev == GB::Prepend) {
      join = true;  // GB9b
    } else if (pict_zwj && next == GB::ExtendedPictographic) {
      join = true;  // GB11
    } else if (prev == GB::RegionalIndicator && next == GB::RegionalIndicator) {
      join = ri_count % 2 == 1;  // GB12, GB13
    } else {
      join = false;  // GB999
    }
    if (!join) break;
    // Advance the sequence states over `next`.
    if (next == GB::ExtendedPictographic) {
      pict_seq = true;
      pict_zwj = false;
    } else if (next == GB::Extend) {
      pict_zwj = false;
    } else if (next == GB::ZWJ) {
      pict_zwj = pict_seq;
      pict_seq = false;
    } else {
      pict_seq = pict_zwj = false;
    }
    ri_count = next == GB::RegionalIndicator ? ri_count + 1 : 0;
    prev = next;
    i += d.len;
  }
  return i;
}

std::size_t grapheme_prefix_len(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < s.size(); ++k) pos = next_grapheme_end(s, pos);
  return pos;
}

}  // namespace base
