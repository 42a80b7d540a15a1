// Terminator counting, preceding-line search and match widening.
#include "searcher/lines.h"

#include <string.h>

#include "simd/byte_search.h"

namespace quenn_searcher {

uint64_t count_terminators(std::string_view bytes, uint8_t terminator) {
  return simd::count_byte(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), terminator);
}

std::size_t preceding_line_start(std::string_view bytes, uint8_t terminator, uint64_t count) {
  if (bytes.empty()) return 0;
  std::size_t end = bytes.size();
  // A terminator at the very end closes the last line, so it is left out of the scan. For
  // "a\nb\nc\n" with count 1, end goes from 6 to 5, the hit at 3 uses up the count, and the hit at
  // 1 returns 2.
  if (static_cast<uint8_t>(bytes[end - 1]) == terminator) --end;
  for (;;) {
    const void* hit = end == 0 ? nullptr : ::memrchr(bytes.data(), terminator, end);
    if (hit == nullptr) return 0;
    const auto i = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    if (count == 0) return i + 1;
    if (i == 0) return 0;
    --count;
    end = i;
  }
}

quenn_matcher::Match match_line_range(std::string_view buf, uint8_t terminator,
                                      quenn_matcher::Match m) {
  VLK_ASSERT(m.end() <= buf.size(), "match_line_range: match beyond the buffer");
  const auto s = static_cast<std::size_t>(m.start());
  const auto e = static_cast<std::size_t>(m.end());
  // An empty view may have a null data pointer, which memrchr must not get even for zero bytes, so
  // zero-length scans are skipped.
  const void* before = s == 0 ? nullptr : ::memrchr(buf.data(), terminator, s);
  const std::size_t line_start =
      before ? static_cast<std::size_t>(static_cast<const char*>(before) - buf.data()) + 1 : 0;
  std::size_t line_end;
  // An empty match at a line start follows the previous line's terminator; e > line_start keeps
  // that byte from counting as its own. In "ab\ncd\nef", match 3..3 thus gives 3..6, not 3..3.
  if (e > line_start && static_cast<uint8_t>(buf[e - 1]) == terminator) {
    line_end = e;
  } else {
    const void* after =
        e == buf.size() ? nullptr : std::memchr(buf.data() + e, terminator, buf.size() - e);
    line_end = after ? static_cast<std::size_t>(static_cast<const char*>(after) - buf.data()) + 1
                     : buf.size();
  }
  return quenn_matcher::Match(line_start, line_end);
}

quenn_matcher::Match LineWidener::widen(quenn_matcher::Match m) {
  VLK_ASSERT(m.end() <= buf_.size(), "LineWidener: match beyond the buffer");
  const auto s = static_cast<std::size_t>(m.start());
  const auto e = static_cast<std::size_t>(m.end());
  const char* base = buf_.data();
  std::size_t line_start;
  // With no terminator in [back_at_, s), s is still on the line that starts at back_start_, so
  // only those new bytes are scanned.
  if (s >= back_at_) {
    const void* hit = s == back_at_ ? nullptr : ::memrchr(base + back_at_, term_, s - back_at_);
    line_start = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) + 1 : back_start_;
  } else {
    const void* hit = s == 0 ? nullptr : ::memrchr(base, term_, s);
    line_start = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) + 1 : 0;
  }
  back_at_ = s;
  back_start_ = line_start;
  if (e > line_start && static_cast<uint8_t>(buf_[e - 1]) == term_) return quenn_matcher::Match(line_start, e);
  // The cached terminator answers for any end in fwd_from_..fwd_term_. In "ab\ncd\nef", widening
  // 3..4 caches 4 and 5, so 4..5 needs no forward scan.
  if (!(fwd_from_ <= e && e <= fwd_term_)) {
    const void* hit = e == buf_.size() ? nullptr : std::memchr(base + e, term_, buf_.size() - e);
    fwd_from_ = e;
    fwd_term_ = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : buf_.size();
  }
  return quenn_matcher::Match(line_start, fwd_term_ == buf_.size() ? fwd_term_ : fwd_term_ + 1);
}

}  // namespace quenn_searcher
