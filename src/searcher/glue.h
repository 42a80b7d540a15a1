// The search strategies: slice by line over an input in memory, roll buffer over a
// stream, and the multi-line strategy (with its inverted form) over a whole input. Each
// is built for one search of one input and drives a SearchCore over it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/fatal.h"
#include "matcher/match.h"
#include "matcher/matcher.h"
#include "platform/mmap.h"
#include "searcher/core.h"
#include "searcher/line_buffer.h"
#include "searcher/lines.h"
#include "searcher/mmap.h"
#include "searcher/sink.h"

namespace quenn_searcher {

// The binary probe of the in-memory strategies looks at no more than this much of the
// input's start.
inline constexpr std::size_t kBinaryProbeLen = 64 * 1024;

namespace detail {

inline SearchEnd search_end(std::optional<uint64_t> binary_offset, uint64_t pos) {
  SearchEnd end;
  end.binary_offset = binary_offset;
  end.byte_count = binary_offset ? std::min(*binary_offset, pos) : pos;
  return end;
}

// Whether the search of a mapped file must end for bytes its map lost: a step of the core
// stopped on them, the guard saw a lost page, or a write of the sink found its bytes
// unreadable (`sink_error`).
template <class Core>
bool cut_by_loss(Core& core, const platform::MapGuard* guard, const base::Error* sink_error = nullptr) {
  if (guard == nullptr) return false;
  return core.source_lost() || (sink_error && platform::is_lost_bytes(*sink_error));
}

// The end of a search that the loss of mapped bytes cut short: the reader gives the map up
// (what the sink writes now comes from elsewhere), the sink hears of the end with what was
// searched before the cut, and the file gets its error.
template <class Core>
base::Result<void> end_cut_search(Core& core, platform::MapGuard& guard) {
  guard.give_up();
  const uint64_t searched = std::min<uint64_t>(core.pos(), guard.backed_size());
  if (auto ended = core.sink().on_search_end(core.searcher(), search_end(core.binary_offset(), searched));
      !ended) {
    return ended;
  }
  return std::unexpected(file_changed_size_error());
}

// The frame of a search of bytes that lie whole in memory: the start, the binary probe,
// the body, and the end, which the loss of mapped bytes cuts short wherever it is met.
template <class Core, class Body>
base::Result<void> run_in_memory(Core& core, std::string_view slice, platform::MapGuard* guard, Body&& body) {
  SinkResult started = core.sink().on_search_start(core.searcher());
  if (started.is_error()) return std::unexpected(std::move(started).error());
  bool cut = false;
  if (started.is_go_on()) {
    SinkResult probe = core.detect_binary(slice, 0, std::min(slice.size(), kBinaryProbeLen));
    if (probe.is_error()) return std::unexpected(std::move(probe).error());
    if (probe.is_go_on() && !cut_by_loss(core, guard)) {
      base::Result<void> searched = body();
      if (!searched) {
        cut = cut_by_loss(core, guard, &searched.error());
        if (!cut) return searched;
      }
    }
  }
  if (cut || cut_by_loss(core, guard)) return end_cut_search(core, *guard);
  return core.sink().on_search_end(core.searcher(), search_end(core.binary_offset(), core.pos()));
}

}  // namespace detail

// The slice strategy searches a slice in pieces of about this many bytes, cut at line
// ends, so that a mapped file that shrank is noticed between pieces.
inline constexpr std::size_t kSlicePiece = 1 << 20;

// An input that lies whole in memory and needs no transcoding, searched in place. With a
// guard (a mapped file), each piece ends at the file's last whole line when the file
// shrank, and the search stops there; once the map lost pages it stops at once, before
// anything read from them is used, and fails with file_changed_size_error().
template <quenn_matcher::Matcher M, SearchSink S>
class SliceByLineStrategy {
 public:
  SliceByLineStrategy(const SearcherView& view, const M& matcher, std::string_view slice, S& sink,
                      platform::MapGuard* guard = nullptr, std::size_t piece = kSlicePiece)
      : core_(view, matcher, sink, true),
        slice_(slice),
        guard_(guard),
        piece_(std::max<std::size_t>(piece, 1)),
        term_(view.line_terminator.byte()) {
    core_.guard_map(guard);
  }

  base::Result<void> run() {
    return detail::run_in_memory(core_, slice_, guard_, [&]() -> base::Result<void> {
      while (core_.pos() != slice_.size()) {
        VLK_ASSERT(core_.pos() < slice_.size(), "slice search: position beyond the slice");
        // The map was made at the file's size: the first piece needs no look at it.
        const std::size_t limit = guard_ && core_.pos() > 0 ? guard_->backed_size() : slice_.size();
        // Past the match limit only owed context is left to walk: that goes in one
        // piece, so that where it stops does not depend on where pieces end.
        const std::size_t end =
            piece_end(core_.pos(), limit, core_.limit_reached() ? limit - core_.pos() : piece_);
        if (end <= core_.pos() || detail::cut_by_loss(core_, guard_)) break;
        SinkResult r = core_.search_lines(slice_.substr(0, end));
        if (r.is_error()) return std::unexpected(std::move(r).error());
        if (r.is_stop()) break;
      }
      return {};
    });
  }

 private:
  // Just past the last line end within the piece from `from`, or past the line that runs
  // over the piece's end. The slice's end ends its last piece; a smaller `limit` (where a
  // shortened file now ends) ends the last one at the last line end before it.
  std::size_t piece_end(std::size_t from, std::size_t limit, std::size_t piece) const {
    const char* base = slice_.data();
    auto after = [&](const void* hit) {
      return static_cast<std::size_t>(static_cast<const char*>(hit) - base) + 1;
    };
    if (limit <= from) return from;
    if (limit - from <= piece) {
      if (limit == slice_.size()) return limit;
      const void* hit = ::memrchr(base + from, term_, limit - from);
      return hit ? after(hit) : from;
    }
    if (const void* hit = ::memrchr(base + from, term_, piece)) return after(hit);
    const std::size_t past = from + piece;
    if (const void* hit = std::memchr(base + past, term_, limit - past)) return after(hit);
    return limit == slice_.size() ? limit : from;
  }

  SearchCore<M, S> core_;
  std::string_view slice_;
  platform::MapGuard* guard_;
  std::size_t piece_;
  uint8_t term_;
};

// A stream searched through the searcher's rolling line buffer, keeping the lines a later
// match may need as before-context across refills.
template <quenn_matcher::Matcher M, SearchSink S, class R>
class RollBufferStrategy {
 public:
  RollBufferStrategy(const SearcherView& view, const M& matcher, LineBufferReader<R>& rdr, S& sink)
      : core_(view, matcher, sink, false), rdr_(rdr), view_(view) {}

  base::Result<void> run() {
    SinkResult started = core_.sink().on_search_start(core_.searcher());
    if (started.is_error()) return std::unexpected(std::move(started).error());
    if (started.is_go_on()) {
      for (;;) {
        SinkResult more = refill();
        if (more.is_error()) return std::unexpected(std::move(more).error());
        if (more.is_stop()) break;
        SinkResult r = core_.search_lines(rdr_.buffer());
        if (r.is_error()) return std::unexpected(std::move(r).error());
        if (r.is_stop()) {
          rdr_.consume(core_.pos());
          break;
        }
      }
    }
    if (read_error_) {
      // Nothing came before the error: the input could not be read at all.
      if (!rdr_.read_anything()) return std::unexpected(std::move(*read_error_));
      rdr_.consume_all();
    }
    SearchEnd end;
    end.binary_offset = rdr_.binary_offset();
    end.byte_count = rdr_.absolute_offset();
    if (auto ended = core_.sink().on_search_end(core_.searcher(), end); !ended) return ended;
    // An input cut short by an error was searched as far as it came; the error follows.
    if (!read_error_) read_error_ = rdr_.take_deferred_error();
    if (read_error_) return std::unexpected(std::move(*read_error_));
    return {};
  }

 private:
  // Drops the lines done with, keeping the last before_context + 1 lines (or fewer, when
  // the last reported line ends later), and rebases the core on what is kept.
  std::size_t roll() {
    std::string_view buf = rdr_.buffer();
    VLK_ASSERT(core_.pos() == buf.size(),
               "assertion failed: self.rdr.buffer()[self.core.pos()..].is_empty()");
    const std::size_t consumed = core_.roll(buf, rdr_.input_ended());
    rdr_.consume(consumed);
    return consumed;
  }

  SinkResult refill() {
    const bool had_binary = rdr_.binary_offset().has_value();
    const std::size_t old_len = rdr_.buffer().size();
    const std::size_t consumed = roll();
    auto filled = rdr_.fill();
    if (!filled) {
      read_error_ = std::move(filled.error());
      return SinkResult::stop();
    }
    if (!had_binary) {
      if (auto off = rdr_.binary_offset()) {
        SinkResult r = core_.sink().on_binary_data(core_.searcher(), *off);
        if (!r.is_go_on()) return r;
      }
    }
    if (!*filled) return SinkResult::stop();
    if (rdr_.binary_offset() && view_.binary_detection.is_quit()) return SinkResult::stop();
    if (consumed == 0 && rdr_.buffer().size() == old_len) {
      // Only kept lines and nothing new: the input has ended.
      rdr_.consume(old_len);
      return SinkResult::stop();
    }
    return SinkResult::go_on();
  }

  SearchCore<M, S> core_;
  LineBufferReader<R>& rdr_;
  SearcherView view_;
  std::optional<base::Error> read_error_;
};

// A whole input in memory where matches may span lines: each match widens to the lines
// that hold it, touching ranges merge, and each merged range is one match event. With
// invert_match the lines no match touches are reported instead, one event per line.
//
// The input is searched whole, not in pieces: with a guard (a mapped file), the search
// ends at the first match search or line end that met a lost page, before anything of it
// is used, and fails with file_changed_size_error().
template <quenn_matcher::Matcher M, SearchSink S>
class MultiLineStrategy {
 public:
  MultiLineStrategy(const SearcherView& view, const M& matcher, std::string_view slice, S& sink,
                    platform::MapGuard* guard = nullptr)
      : core_(view, matcher, sink, true), matcher_(matcher), slice_(slice), view_(view),
        term_(view.line_terminator.byte()), widener_(slice, term_), guard_(guard) {
    core_.guard_map(guard);
  }

  base::Result<void> run() {
    return detail::run_in_memory(core_, slice_, guard_, [&] { return search(); });
  }

 private:
  using Match = quenn_matcher::Match;

  // The loop and the finish; success whether or not something asked to stop.
  base::Result<void> search() {
    bool go = true;
    while (go && core_.pos() < slice_.size()) {
      SinkResult r = view_.invert_match ? report_gap() : step();
      if (r.is_error()) return std::unexpected(std::move(r).error());
      go = r.is_go_on();
    }
    VLK_ASSERT(core_.pos() <= slice_.size(), "multi-line search: position beyond the slice");
    if (!go) return {};
    if (pending_) {
      Match range = *pending_;
      pending_.reset();
      SinkResult r = report_range(range);
      if (r.is_error()) return std::unexpected(std::move(r).error());
    }
    SinkResult r = view_.passthru ? core_.walk_passthru_context(slice_, slice_.size())
                                  : core_.walk_after_context(slice_, slice_.size());
    if (r.is_error()) return std::unexpected(std::move(r).error());
    return {};
  }

  // The next match from pos on, in slice offsets. Without inversion the match limit
  // counts matches; inverted, it counts the reported lines (report_gap).
  base::Result<std::optional<Match>> find() {
    const uint64_t pos = core_.pos();
    VLK_ASSERT(pos <= slice_.size(), "multi-line search: position beyond the slice");
    if (limit_hit()) return std::optional<Match>();
    auto found = matcher_.find_from(slice_.substr(pos), 0);
    if (!found) return std::unexpected(quenn_matcher::to_io_error(found.error()));
    if (!*found) return std::optional<Match>();
    if (!view_.invert_match) core_.count_match();
    return std::optional<Match>((*found)->shifted(pos));
  }

  // The lines that hold m, not reaching back before `floor`, where the search for m
  // started: the line end found there may be gone, when the bytes changed under a map.
  Match line_range(const Match& m, uint64_t floor) {
    const Match range = widener_.widen(m);
    return range.start() >= floor ? range : range.set_start(floor);
  }

  // While pos lies inside the pending range, a match that ends inside it too adds no
  // line: its end is all that is needed, which spares the search for its start wherever
  // matches crowd on one line. The matcher gives the start of any other match.
  SinkResult step() {
    std::optional<Match> m;
    const uint64_t pos = core_.pos();
    if (pending_ && pos < pending_->end() && !limit_hit()) {
      auto found = matcher_.find_end_from(slice_.substr(pos), 0, pending_->end() - pos);
      if (!found) return quenn_matcher::to_io_error(found.error());
      if (core_.source_lost()) return SinkResult::stop();
      if (!*found) {
        core_.set_pos(slice_.size());
        return SinkResult::go_on();
      }
      const uint64_t end = pos + (*found)->end;
      core_.count_match();
      if (!(*found)->start) {
        // Not empty, and inside the pending lines: the next search starts at its end.
        VLK_ASSERT(end <= pending_->end(), "multi-line search: a match without its start past the bound");
        core_.set_pos(end);
        return SinkResult::go_on();
      }
      m = Match(pos + *(*found)->start, end);
    }
    if (!m) {
      auto found = find();
      if (!found) return std::move(found.error());
      if (core_.source_lost()) return SinkResult::stop();
      if (!*found) {
        core_.set_pos(slice_.size());
        return SinkResult::go_on();
      }
      m = **found;
    }
    core_.set_pos(m->is_empty() && m->end() < slice_.size() ? m->end() + 1 : m->end());
    const Match range = line_range(*m, pos);
    if (core_.source_lost()) return SinkResult::stop();
    if (!pending_) {
      pending_ = range;
      return SinkResult::go_on();
    }
    Match old = *pending_;
    pending_.reset();
    if (old.end() >= range.start()) {
      pending_ = old.set_end(std::max(old.end(), range.end()));
      return SinkResult::go_on();
    }
    pending_ = range;
    return report_range(old);
  }

  bool limit_hit() const {
    return !view_.invert_match && view_.max_count && core_.matches_seen() >= *view_.max_count;
  }

  SinkResult report_context(uint64_t upto) {
    if (view_.passthru) return core_.walk_passthru_context(slice_, upto);
    SinkResult r = core_.walk_after_context(slice_, upto);
    if (!r.is_go_on()) return r;
    return core_.walk_before_context(slice_, upto);
  }

  SinkResult report_range(Match range) {
    SinkResult r = report_context(range.start());
    if (!r.is_go_on()) return r;
    if (range.is_empty()) return SinkResult::stop();
    return core_.report_match(slice_, range.start(), range.end());
  }

  // One turn of the inverted search: the lines between pos and the next match's lines.
  SinkResult report_gap() {
    const uint64_t gap_start = core_.pos();
    auto found = find();
    if (!found) return std::move(found.error());
    if (core_.source_lost()) return SinkResult::stop();
    uint64_t gap_end;
    if (*found) {
      const Match range = line_range(**found, gap_start);
      if (core_.source_lost()) return SinkResult::stop();
      gap_end = range.start();
      core_.set_pos(range.end());
    } else {
      gap_end = slice_.size();
      core_.set_pos(slice_.size());
    }
    if (gap_start == gap_end) return SinkResult::go_on();
    SinkResult r = report_context(gap_start);
    if (!r.is_go_on()) return r;
    LineStepper lines(term_, gap_start, gap_end);
    while (auto line = lines.next_in(slice_)) {
      // The limit bounds the reported lines, as in the line-oriented inverted search;
      // once it is reached nothing more is reported.
      if (view_.max_count && core_.matches_seen() >= *view_.max_count) return SinkResult::stop();
      core_.count_match();
      r = core_.report_match(slice_, line->start(), line->end());
      if (!r.is_go_on()) return r;
      if (view_.max_count && core_.matches_seen() >= *view_.max_count) return SinkResult::stop();
    }
    return SinkResult::go_on();
  }

  SearchCore<M, S> core_;
  const M& matcher_;
  std::string_view slice_;
  SearcherView view_;
  uint8_t term_;
  // Matches come in order, so widening them to lines reuses what the last one found.
  LineWidener widener_;
  platform::MapGuard* guard_;
  std::optional<Match> pending_;
};

}  // namespace quenn_searcher
