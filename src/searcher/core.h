// SearchCore: the line-oriented search of one input over a buffer (or a series of
// buffers): matching lines, inverted matching, line numbers, context, context breaks,
// the match limit and binary detection, each result reported to a sink.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/fatal.h"
#include "base/log.h"
#include "matcher/matcher.h"
#include "platform/mmap.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace quenn_searcher {

inline constexpr std::string_view kCoreLogTarget = "quenn_searcher::searcher::core";

// The state of one search of one input. A strategy makes one per input, calls
// search_lines over one whole buffer or over each fill of a rolling buffer (calling roll
// in between), and reads pos and binary_offset for the SearchEnd.
//
// Positions (pos, counted_end, reported_end) index the current buffer;
// buffer_start_offset is the absolute offset of its first byte. Between two steps of a
// line loop counted_end <= reported_end <= pos <= buffer length.
//
// Every step that can reach the sink answers go on, stop or an error; a caller passes a
// stop or an error up at once, and state that follows a sink call changes only when the
// sink answered go on.
//
// Over a mapped file (guard_map), nothing is counted, reported or taken for binary data
// once the map lost pages: the step stops instead and cut() says why. The bytes of a
// mapped file may also change while they are read; positions taken from them are kept
// within what was searched, so that changed bytes give odd lines, never a crash.
template <quenn_matcher::Matcher M, SearchSink S>
class SearchCore {
 public:
  // `searcher` is copied; the matcher and the sink are borrowed for the search.
  SearchCore(const SearcherView& searcher, const M& matcher, S& sink, bool check_binary)
      : searcher_(searcher),
        matcher_(&matcher),
        sink_(&sink),
        term_(searcher_.line_terminator.byte()),
        check_binary_(check_binary) {
    if (searcher_.line_number) line_number_ = 1;
    terminator_ok_ = terminator_condition();
    if (!searcher_.multi_line_active) {
      VLK_TRACE(kCoreLogTarget, !searcher_.passthru && terminator_ok_
                                    ? "searcher core: will use fast line searcher"
                                    : "searcher core: will use slow line searcher");
    }
  }

  // The matcher must outlive the core.
  SearchCore(const SearcherView&, const M&&, S&, bool) = delete;
  SearchCore(const SearchCore&) = delete;
  SearchCore& operator=(const SearchCore&) = delete;

  // --- State the strategies read and adjust ---------------------------------------

  const SearcherView& searcher() const { return searcher_; }
  const M& matcher() const { return *matcher_; }
  S& sink() { return *sink_; }

  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  uint64_t buffer_start_offset() const { return buffer_start_offset_; }
  std::size_t counted_end() const { return counted_end_; }
  std::size_t reported_end() const { return reported_end_; }
  std::optional<uint64_t> line_number() const { return line_number_; }
  std::optional<uint64_t> binary_offset() const { return binary_offset_; }
  uint64_t after_context_left() const { return after_context_left_; }
  uint64_t matches_seen() const { return matches_seen_; }
  bool has_reported() const { return has_reported_; }
  bool found_match() const { return found_match_; }
  bool check_binary() const { return check_binary_; }

  // The buffer is (a part of) the map that `guard` guards.
  void guard_map(const platform::MapGuard* guard) { guard_ = guard; }
  // The search stopped because the map lost bytes that it was about to use.
  bool cut() const { return cut_; }
  // The map lost pages: the caller must use nothing it read since. Notes the cut.
  bool source_lost() {
    if (guard_ && guard_->lost()) [[unlikely]] cut_ = true;
    return cut_;
  }

  // The match limit is set and reached.
  bool limit_reached() const {
    return searcher_.max_count && matches_seen_ >= *searcher_.max_count;
  }
  // Counts one match against the limit (the multi-line search counts matches itself).
  void count_match() {
    ++matches_seen_;
    found_match_ = true;
  }

  // Discards the searched start of `buf` before a rolling buffer is refilled and rebases
  // the positions on what is kept; returns the number of bytes to consume. Without
  // context everything goes; with context the last before_context lines are kept, but
  // nothing that was already reported. With `input_ended` (no line follows the buffer)
  // the discarded lines are not counted: no later line needs a number.
  std::size_t roll(std::string_view buf, bool input_ended = false) {
    std::size_t consumed = buf.size();
    if (searcher_.after_context != 0 || searcher_.before_context != 0) {
      consumed = std::max(reported_end_,
                          preceding_line_start(buf, term_, searcher_.before_context));
    }
    if (line_number_ && !input_ended && counted_end_ < consumed) {
      *line_number_ += count_terminators(buf.substr(counted_end_, consumed - counted_end_), term_);
    }
    counted_end_ = 0;
    reported_end_ = 0;
    VLK_ASSERT(consumed <= pos_, "searcher core: roll beyond the searched position");
    pos_ -= consumed;
    buffer_start_offset_ += consumed;
    return consumed;
  }

  // --- The line search -------------------------------------------------------------

  // Searches buf from pos to its end. Go on: every line was handled and pos is the
  // buffer's length. Stop: the input's search must end; pos is after the last line
  // handled.
  SinkResult search_lines(std::string_view buf) {
    if (!fast_path_allowed()) return search_lines_slow(buf);
    return search_lines_fast(buf);
  }

  // The fast candidate-line path may be used: no passthru, no pending stop on a
  // non-matching line, and a matcher that can never match the line terminator.
  bool fast_path_allowed() const {
    return !searcher_.passthru && !(searcher_.stop_on_nonmatch && found_match_) && terminator_ok_;
  }

  // Tests every line from pos to the end of buf in turn.
  SinkResult search_lines_slow(std::string_view buf) {
    VLK_ASSERT(pos_ <= buf.size(), "assertion failed: start <= end");
    while (pos_ < buf.size()) {
      const std::size_t s = pos_;
      const std::size_t e = line_end_from(buf, s);
      const bool limit = limit_reached();
      if (limit && !searcher_.passthru && after_context_left_ == 0) return SinkResult::stop();
      bool is_match = false;
      if (!limit) {
        auto found = matcher_->has_match(tested_text(buf, s, e));
        if (!found) return quenn_matcher::to_io_error(found.error());
        is_match = *found != searcher_.invert_match;
      }
      pos_ = e;
      if (is_match) {
        count_match();
        if (auto r = walk_before_context(buf, s); !r.is_go_on()) return r;
        if (auto r = report_match(buf, s, e); !r.is_go_on()) return r;
      } else {
        if (after_context_left_ > 0) {
          if (auto r = report_after_context(buf, s, e); !r.is_go_on()) return r;
        } else if (searcher_.passthru) {
          if (auto r = report_passthru_context(buf, s, e); !r.is_go_on()) return r;
        }
        if (searcher_.stop_on_nonmatch && found_match_) return SinkResult::stop();
      }
    }
    return SinkResult::go_on();
  }

  // --- Reporting steps, also used by the multi-line strategy --------------------------

  // Reports [s, e) as a match: binary check, context break, line count, on_match. On go
  // on the line is the last one reported and the after-context is owed afresh.
  SinkResult report_match(std::string_view buf, std::size_t s, std::size_t e) {
    if (source_lost()) return SinkResult::stop();
    if (check_binary_) {
      if (auto r = detect_binary(buf, s, e); !r.is_go_on()) return r;
    }
    if (auto r = report_context_break(s); !r.is_go_on()) return r;
    count_lines(buf, s);
    if (auto r = sink_->on_match(searcher_, make_match(buf, s, e)); !r.is_go_on()) return r;
    reported_end_ = e;
    has_reported_ = true;
    after_context_left_ = searcher_.after_context;
    return SinkResult::go_on();
  }

  // Binary detection over [s, e) of buf: go on, stop (binary data under Quit, now or
  // earlier, or the sink asked to stop) or the sink's error. The first binary byte found
  // is recorded as a position in buf, which starts at the input's first byte in every
  // search that uses this check.
  SinkResult detect_binary(std::string_view buf, std::size_t s, std::size_t e) {
    const BinaryDetection& detection = searcher_.binary_detection;
    if (binary_offset_) return SinkResult::from_bool(!detection.is_quit());
    if (detection.is_none()) return SinkResult::go_on();
    VLK_ASSERT(s <= e && e <= buf.size(), "searcher core: binary check range out of bounds");
    if (s == e) return SinkResult::go_on();
    const void* hit = std::memchr(buf.data() + s, detection.byte(), e - s);
    if (hit == nullptr) return SinkResult::go_on();
    const auto offset = static_cast<uint64_t>(static_cast<const char*>(hit) - buf.data());
    // The byte may be a zero a lost page reads as, or one past where the file now ends
    // (the rest of the page that holds the new end reads as zeros, without a fault).
    if (guard_ && (source_lost() || offset >= guard_->backed_size())) {
      cut_ = true;
      return SinkResult::stop();
    }
    binary_offset_ = offset;
    if (auto r = sink_->on_binary_data(searcher_, offset); !r.is_go_on()) return r;
    return SinkResult::from_bool(!detection.is_quit());
  }

  // Brings the line number up to date for a line that starts at `upto`.
  void count_lines(std::string_view buf, std::size_t upto) {
    if (!line_number_ || upto <= counted_end_) return;
    VLK_ASSERT(upto <= buf.size(), "searcher core: line count beyond the buffer");
    *line_number_ += count_terminators(buf.substr(counted_end_, upto - counted_end_), term_);
    counted_end_ = upto;
  }

  // Reports [s, e) as after-context and uses up one owed line.
  SinkResult report_after_context(std::string_view buf, std::size_t s, std::size_t e) {
    VLK_ASSERT(after_context_left_ >= 1, "assertion failed: self.after_context_left >= 1");
    if (auto r = report_context(buf, s, e, ContextKind::After); !r.is_go_on()) return r;
    --after_context_left_;
    return SinkResult::go_on();
  }

  SinkResult report_passthru_context(std::string_view buf, std::size_t s, std::size_t e) {
    return report_context(buf, s, e, ContextKind::Passthru);
  }

  // Tells the sink that lines were skipped since the last reported line, when context
  // is asked for and something was reported before.
  SinkResult report_context_break(std::size_t line_start) {
    const bool context = searcher_.before_context > 0 || searcher_.after_context > 0;
    if (context && reported_end_ < line_start && has_reported_) {
      return sink_->on_context_break(searcher_);
    }
    return SinkResult::go_on();
  }

  // Reports every line from reported_end up to `upto` as passthru context.
  SinkResult walk_passthru_context(std::string_view buf, std::size_t upto) {
    check_walk_bounds(buf, upto);
    LineStepper stepper(term_, reported_end_, upto);
    while (auto line = stepper.next_in(buf)) {
      if (auto r = report_passthru_context(buf, line->start(), line->end()); !r.is_go_on()) return r;
    }
    return SinkResult::go_on();
  }

  // Reports the after-context still owed out of the lines from reported_end up to
  // `upto`. Once the match limit is reached these lines are context whatever they hold,
  // as on the line-by-line path.
  SinkResult walk_after_context(std::string_view buf, std::size_t upto) {
    if (after_context_left_ == 0) return SinkResult::go_on();
    check_walk_bounds(buf, upto);
    LineStepper stepper(term_, reported_end_, upto);
    while (auto line = stepper.next_in(buf)) {
      if (auto r = report_after_context(buf, line->start(), line->end()); !r.is_go_on()) return r;
      if (after_context_left_ == 0) return SinkResult::go_on();
    }
    return SinkResult::go_on();
  }

  // Reports up to before_context lines that end at `upto`, never reaching back before
  // reported_end.
  SinkResult walk_before_context(std::string_view buf, std::size_t upto) {
    if (searcher_.before_context == 0) return SinkResult::go_on();
    check_walk_bounds(buf, upto);
    if (upto == reported_end_) return SinkResult::go_on();
    const std::size_t first =
        reported_end_ + preceding_line_start(buf.substr(reported_end_, upto - reported_end_),
                                             term_, searcher_.before_context - 1);
    LineStepper stepper(term_, first, upto);
    while (auto line = stepper.next_in(buf)) {
      const auto s = static_cast<std::size_t>(line->start());
      const auto e = static_cast<std::size_t>(line->end());
      // Here the break comes before the binary check: the break belongs to the gap, not to
      // the line.
      if (auto r = report_context_break(s); !r.is_go_on()) return r;
      if (source_lost()) return SinkResult::stop();
      if (check_binary_) {
        if (auto r = detect_binary(buf, s, e); !r.is_go_on()) return r;
      }
      count_lines(buf, s);
      if (auto r = sink_->on_context(searcher_, make_context(buf, s, e, ContextKind::Before));
          !r.is_go_on()) {
        return r;
      }
      reported_end_ = e;
      has_reported_ = true;
    }
    return SinkResult::go_on();
  }

 private:
  // No match can contain the searcher's terminator, so every match lies in one line.
  bool terminator_condition() const {
    const std::optional<quenn_matcher::LineTerminator> declared = matcher_->line_terminator();
    // A matcher that ends its lines in NUL never gets the fast path.
    if (declared && !declared->is_crlf() && declared->byte() == 0) return false;
    if (declared && *declared == searcher_.line_terminator) return true;
    const std::optional<quenn_matcher::ByteMask> never = matcher_->never_matching_bytes();
    return never && never->contains(term_);
  }

  // The line [s, e) as the line test sees it.
  std::string_view tested_text(std::string_view buf, std::size_t s, std::size_t e) const {
    return without_terminator(buf.substr(s, e - s), searcher_.line_terminator);
  }

  // Whether p lies between the "\r" and the "\n" of the CRLF terminator of the line
  // that ends at e.
  bool inside_crlf(std::string_view buf, std::size_t p, std::size_t e) const {
    return searcher_.line_terminator.is_crlf() && p + 1 == e && p > 0 &&
           static_cast<uint8_t>(buf[p]) == term_ && buf[p - 1] == '\r';
  }

  std::size_t line_end_from(std::string_view buf, std::size_t s) const {
    const void* hit = std::memchr(buf.data() + s, term_, buf.size() - s);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf.data()) + 1
               : buf.size();
  }

  std::size_t line_start_before(std::string_view buf, std::size_t p) const {
    const void* hit = p == 0 ? nullptr : ::memrchr(buf.data(), term_, p);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf.data()) + 1 : 0;
  }

  void check_walk_bounds(std::string_view buf, std::size_t upto) const {
    VLK_ASSERT(reported_end_ <= upto, "assertion failed: start <= end");
    VLK_ASSERT(upto <= buf.size(), "searcher core: walk bound beyond the buffer");
  }

  LineMatch make_match(std::string_view buf, std::size_t s, std::size_t e) const {
    LineMatch m;
    m.line_number = line_number_;
    m.lines = buf.substr(s, e - s);
    m.buffer = buf;
    m.absolute_offset = buffer_start_offset_ + s;
    m.lines_range = quenn_matcher::Match(s, e);
    m.line_terminator = searcher_.line_terminator;
    return m;
  }

  ContextLine make_context(std::string_view buf, std::size_t s, std::size_t e,
                           ContextKind kind) const {
    ContextLine c;
    c.line_number = line_number_;
    c.lines = buf.substr(s, e - s);
    c.absolute_offset = buffer_start_offset_ + s;
    c.kind = kind;
    return c;
  }

  SinkResult report_context(std::string_view buf, std::size_t s, std::size_t e, ContextKind kind) {
    if (source_lost()) return SinkResult::stop();
    if (check_binary_) {
      if (auto r = detect_binary(buf, s, e); !r.is_go_on()) return r;
    }
    count_lines(buf, s);
    if (auto r = sink_->on_context(searcher_, make_context(buf, s, e, kind)); !r.is_go_on()) return r;
    reported_end_ = e;
    has_reported_ = true;
    return SinkResult::go_on();
  }

  // --- The fast candidate-line path ---------------------------------------------------

  struct LineRange {
    std::size_t start;
    std::size_t end;
  };

  // The next line at or after q that holds a match, found by probing the whole rest of
  // the buffer at once.
  base::Result<std::optional<LineRange>> next_matching_line(std::string_view buf, std::size_t q) {
    while (q < buf.size()) {
      auto probe = matcher_->fast_line_probe(buf.substr(q));
      if (!probe) return std::unexpected(quenn_matcher::to_io_error(probe.error()));
      const std::optional<quenn_matcher::LineProbe>& hit = *probe;
      if (!hit) return std::nullopt;
      VLK_ASSERT(hit->pos() <= buf.size() - q, "searcher core: probe position beyond the buffer");
      const std::size_t p = q + static_cast<std::size_t>(hit->pos());
      // Never before q: the line end before q that the last step found may be gone by now,
      // when the bytes change under a map.
      const std::size_t s = std::max(line_start_before(buf, p), q);
      const std::size_t e = p < buf.size() ? line_end_from(buf, p) : buf.size();
      // A position after the last terminator starts no line: the line-by-line path would
      // never look at that empty remainder either.
      if (s == buf.size()) return std::nullopt;
      // A match position inside a "\r\n" terminator (an empty match or a look-around
      // between its two bytes) lies outside the line the line test sees: only that test
      // can tell whether the line matches.
      if (hit->is_certain() && !inside_crlf(buf, p, e)) return LineRange{s, e};
      auto confirmed = matcher_->has_match(tested_text(buf, s, e));
      if (!confirmed) return std::unexpected(quenn_matcher::to_io_error(confirmed.error()));
      if (*confirmed) return LineRange{s, e};
      // The candidate line does not match; probing resumes after it. e > q always, since
      // the line holds p >= q and ends past it (or at the buffer's end).
      if (e <= q) return std::nullopt;
      q = e;
    }
    return std::nullopt;
  }

  SinkResult search_lines_fast(std::string_view buf) {
    VLK_ASSERT(pos_ <= buf.size(), "searcher core: position beyond the buffer");
    while (pos_ < buf.size()) {
      if (searcher_.stop_on_nonmatch && found_match_) return search_lines_slow(buf);
      bool at_end = false;
      SinkResult r = searcher_.invert_match ? inverted_step(buf, at_end) : normal_step(buf, at_end);
      if (!r.is_go_on()) return r;
      if (at_end) break;
    }
    if (auto r = walk_after_context(buf, buf.size()); !r.is_go_on()) return r;
    if (limit_reached() && after_context_left_ == 0) return SinkResult::stop();
    pos_ = buf.size();
    return SinkResult::go_on();
  }

  SinkResult normal_step(std::string_view buf, bool& at_end) {
    if (limit_reached()) {
      at_end = true;
      return SinkResult::go_on();
    }
    auto next = next_matching_line(buf, pos_);
    if (!next) return std::move(next.error());
    if (!*next) {
      at_end = true;
      return SinkResult::go_on();
    }
    const auto [s, e] = **next;
    count_match();
    if (searcher_.after_context != 0 || searcher_.before_context != 0) {
      if (auto r = walk_after_context(buf, s); !r.is_go_on()) return r;
      if (auto r = walk_before_context(buf, s); !r.is_go_on()) return r;
    }
    pos_ = e;
    return report_line(buf, s, e);
  }

  // Reports the single line [s, e) as a match. A reported line that ends in the
  // terminator is counted at once, which saves counting it again from the next match.
  SinkResult report_line(std::string_view buf, std::size_t s, std::size_t e) {
    if (auto r = report_match(buf, s, e); !r.is_go_on()) return r;
    if (line_number_ && counted_end_ == s && e > s && static_cast<uint8_t>(buf[e - 1]) == term_) {
      ++*line_number_;
      counted_end_ = e;
    }
    return SinkResult::go_on();
  }

  // The lines that count as matches are the runs between lines that hold a match.
  SinkResult inverted_step(std::string_view buf, bool& at_end) {
    if (limit_reached()) {
      at_end = true;
      return SinkResult::go_on();
    }
    const std::size_t run_start = pos_;
    auto next = next_matching_line(buf, run_start);
    if (!next) return std::move(next.error());
    std::size_t run_end;
    if (*next) {
      run_end = (*next)->start;
      pos_ = (*next)->end;
    } else {
      run_end = buf.size();
      pos_ = buf.size();
    }
    if (run_start == run_end) return SinkResult::go_on();
    found_match_ = true;
    if (auto r = walk_after_context(buf, run_start); !r.is_go_on()) return r;
    if (auto r = walk_before_context(buf, run_start); !r.is_go_on()) return r;
    LineStepper stepper(term_, run_start, run_end);
    while (auto line = stepper.next_in(buf)) {
      ++matches_seen_;
      if (auto r = report_line(buf, line->start(), line->end()); !r.is_go_on()) return r;
      if (limit_reached()) {
        // Under stop_on_nonmatch the line-by-line path decides how the owed context ends:
        // the first line past the limit counts as no match, so it is the last one reported.
        if (searcher_.stop_on_nonmatch) {
          pos_ = line->end();
        } else {
          at_end = true;
        }
        return SinkResult::go_on();
      }
    }
    // Under stop_on_nonmatch the line that closed the run is the first line after a match
    // that does not count as one: the line-by-line path takes over at it, so that it is
    // the line the search stops at, as when every line is stepped.
    if (searcher_.stop_on_nonmatch) pos_ = run_end;
    return SinkResult::go_on();
  }

  SearcherView searcher_;
  const M* matcher_;
  S* sink_;
  uint8_t term_;
  bool check_binary_;
  bool terminator_ok_ = false;

  std::optional<uint64_t> binary_offset_;
  std::optional<uint64_t> line_number_;
  std::size_t pos_ = 0;
  uint64_t buffer_start_offset_ = 0;
  std::size_t counted_end_ = 0;
  std::size_t reported_end_ = 0;
  uint64_t after_context_left_ = 0;
  uint64_t matches_seen_ = 0;
  bool has_reported_ = false;
  bool found_match_ = false;
  const platform::MapGuard* guard_ = nullptr;
  bool cut_ = false;
};

}  // namespace quenn_searcher
