// Line utilities over bytes and one terminator byte: stepping through lines, counting
// terminators, finding where preceding lines start, and widening a match to its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/fatal.h"
#include "matcher/line_terminator.h"
#include "matcher/match.h"

namespace quenn_searcher {

// Walks the lines of a span, each yielded with its terminator (the span's last line may
// have none). The bare form holds only positions and is given the bytes at every step;
// the bound form keeps a view of the bytes, which must outlive it.
class LineStepper {
 public:
  // Bare form over [start, end) of the bytes later passed to next_in.
  LineStepper(uint8_t terminator, std::size_t start, std::size_t end)
      : term_(terminator), pos_(start), end_(end) {}
  // Bound form over all of `bytes`.
  LineStepper(std::string_view bytes, uint8_t terminator)
      : bytes_(bytes), term_(terminator), pos_(0), end_(bytes.size()) {}

  // The next line as a range of `bytes`, or nothing once the span is used up.
  std::optional<quenn_matcher::Match> next_in(std::string_view bytes) {
    VLK_ASSERT(end_ <= bytes.size() && pos_ <= end_, "line stepper: position out of range");
    if (pos_ >= end_) return std::nullopt;
    const void* hit = std::memchr(bytes.data() + pos_, term_, end_ - pos_);
    const std::size_t start = pos_;
    const std::size_t line_end =
        hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) + 1 : end_;
    VLK_ASSERT(start <= line_end, "assertion failed: m.0 <= m.1");
    pos_ = line_end;
    return quenn_matcher::Match(start, line_end);
  }

  // The next line of the bound form.
  std::optional<std::string_view> next() {
    auto m = next_in(bytes_);
    if (!m) return std::nullopt;
    return bytes_.substr(m->start(), m->len());
  }

  std::size_t position() const { return pos_; }

 private:
  std::string_view bytes_;
  uint8_t term_;
  std::size_t pos_;
  std::size_t end_;
};

// The number of bytes equal to `terminator`.
uint64_t count_terminators(std::string_view bytes, uint8_t terminator);

// The start of the line that holds the last byte of `bytes` (a terminator at the very end
// belongs to the line it ends), moved back `count` further lines; 0 when fewer precede
// it. Callers pass buf[from..pos] and add `from`.
std::size_t preceding_line_start(std::string_view bytes, uint8_t terminator, uint64_t count);

// The whole lines of `buf` that hold `m`: from just after the last terminator before
// m.start, to m.end when the match already ends with a terminator, else to just past
// the next terminator at or after m.end, else to the end of buf.
quenn_matcher::Match match_line_range(std::string_view buf, uint8_t terminator,
                                      quenn_matcher::Match m);

// match_line_range for matches that come in order, as a search finds them: each scan
// for a terminator starts where the previous one of its direction stopped, so widening
// every match of one long line costs one pass over the line, not one per match. A match
// out of order is widened from scratch.
class LineWidener {
 public:
  LineWidener(std::string_view buf, uint8_t terminator) : buf_(buf), term_(terminator) {}

  quenn_matcher::Match widen(quenn_matcher::Match m);

 private:
  std::string_view buf_;
  uint8_t term_;
  // The line that holds position back_at_ starts at back_start_.
  std::size_t back_at_ = 0;
  std::size_t back_start_ = 0;
  // The first terminator at or after fwd_from_ is at fwd_term_ (the buffer's length when
  // there is none); nothing is known while fwd_from_ is past the buffer.
  std::size_t fwd_from_ = static_cast<std::size_t>(-1);
  std::size_t fwd_term_ = 0;
};

// The line without its terminator, as the matcher sees it: its final terminator byte
// dropped, and under CRLF a carriage return before it too, so that a line ending in a
// bare "\n" loses it as well. An unterminated last line stays whole.
inline std::string_view without_terminator(std::string_view line, quenn_matcher::LineTerminator term) {
  if (!line.empty() && static_cast<uint8_t>(line.back()) == term.byte()) {
    line.remove_suffix(1);
    if (term.is_crlf() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return line;
}

}  // namespace quenn_searcher
