// The standard printer: matching and context lines with paths, line numbers, columns,
// byte offsets, colours, hyperlinks, replacements, separators and binary-data notices.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/grapheme.h"
#include "base/log.h"
#include "matcher/matcher.h"
#include "platform/mmap.h"
#include "printer/counting_writer.h"
#include "printer/match_positions.h"
#include "printer/replacer.h"
#include "printer/standard_config.h"
#include "printer/stats.h"
#include "printer/util.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace quenn_printer {

// Turns the searcher's events for an input into printed lines. A printer outlives its sinks and
// holds the writer, its byte counts and a match buffer that they share; a sink holds the state of
// its input. The searcher calls on_search_start, then the match, context, break and binary events,
// then on_search_end. Match and context events locate matches, build the replaced text if asked,
// and pass through write_event to write_lines, which picks a layout for prelude and text. The byte
// count tells whether a header is due, whether a line was cut short and what the statistics
// report.
template <quenn_matcher::Matcher M, ColorWriter W>
class StandardSink;

// Sinks hold a reference to this object and to its configuration, so it must outlive them and stay
// where it is. They also share matches_ and the byte counts, so one input must be finished before
// the next is started.
template <class W>
class StandardPrinter {
 public:
  StandardPrinter(StandardPrinterConfig config, W writer) : config_(std::move(config)), wtr_(std::move(writer)) {}

  template <quenn_matcher::Matcher M>
  StandardSink<M, W> sink_for_path(const M& matcher, std::string_view path) {
    return StandardSink<M, W>(*this, matcher, std::optional<std::string_view>(path));
  }
  // A sink for an input without a path: none is printed.
  template <quenn_matcher::Matcher M>
  StandardSink<M, W> sink(const M& matcher) {
    return StandardSink<M, W>(*this, matcher, std::nullopt);
  }

  const StandardPrinterConfig& config() const { return config_; }
  CountingWriter<W>& counting_writer() { return wtr_; }
  // Bytes written through this reference go past the counter, so neither the header test nor the
  // printed-bytes statistic sees them.
  W& writer() { return wtr_.get(); }

 private:
  template <quenn_matcher::Matcher, ColorWriter>
  friend class StandardSink;

  StandardPrinterConfig config_;
  CountingWriter<W> wtr_;
  std::vector<Match> matches_;  // reused from event to event
};

// The sink of one input. It borrows its printer until the input is done.
template <quenn_matcher::Matcher M, ColorWriter W>
class StandardSink {
  using Result = base::Result<void>;
  using SinkResult = quenn_searcher::SinkResult;
  using SearcherView = quenn_searcher::SearcherView;

 public:
  StandardSink(StandardPrinter<W>& printer, const M& matcher, std::optional<std::string_view> path)
      : p_(printer), cfg_(printer.config_), matcher_(matcher) {
    // Without with_filename the path is dropped here, and path_ being empty then turns off the
    // heading, the path field, the links and the path before a binary notice.
    if (path && cfg_.with_filename) path_.emplace(cfg_.path_separator, *path);
    // Locating matches means searching the reported lines a second time, so it is done only when
    // some option reads the positions. Otherwise matches_ stays empty and each event takes a
    // layout without match colours or columns.
    needs_match_positions_ = (p_.wtr_.supports_color() && !cfg_.colors.match.is_empty()) || cfg_.column ||
                             cfg_.replacement || cfg_.line_per_match || cfg_.only_matching || cfg_.stats;
    if (cfg_.stats) stats_.emplace();
    start_ = MonotonicClock::now();
  }

  bool has_match() const { return match_count_ != 0; }
  // Counts match events, not single matches: one reported line with three matches adds 1 here but
  // 3 to the matches in the statistics.
  uint64_t match_count() const { return match_count_; }
  const std::optional<SearchStats>& stats() const { return stats_; }
  std::optional<uint64_t> binary_offset() const { return binary_offset_; }

  SinkResult on_search_start(const SearcherView&) {
    // Moves the previous input's bytes into the grand total. After 120 printed bytes count()
    // becomes 0 and grand_total() 120, which is how write_input_header knows that this input has
    // printed nothing yet and that an earlier one has.
    p_.wtr_.close_input();
    start_ = MonotonicClock::now();
    // The per-input state is reset but stats_ is not, so a sink used for several searches adds
    // them up.
    match_count_ = 0;
    binary_offset_.reset();
    cut_line_ = false;
    return SinkResult::go_on();
  }

  SinkResult on_match(const SearcherView& s, const quenn_searcher::LineMatch& lm) {
    ++match_count_;
    // Emptied even when no positions are needed, because write_event reads the buffer in any case
    // and would otherwise take the ranges of an earlier event.
    p_.matches_.clear();
    if (needs_match_positions_) {
      if (auto r = collect_match_ranges(s, matcher_, lm.buffer, lm.lines_range, p_.matches_); !r)
        return SinkResult(std::move(r.error()));
    }
    // An emptied replacer reports no replacement, which makes write_event fall back to the
    // original lines.
    replacer_.clear();
    if (cfg_.replacement) {
      if (auto r = replacer_.replace_all(s, matcher_, lm.buffer, lm.lines_range, *cfg_.replacement); !r)
        return SinkResult(std::move(r.error()));
    }
    // The statistics come before the binary check below, so a match that ends the input is counted
    // although its line is not printed.
    if (stats_) {
      stats_->add_matches(p_.matches_.size());
      stats_->add_matched_lines(count_lines(lm.lines, lm.line_terminator.byte()));
    }
    // In convert mode the first match after binary data ends the input. match_count_ has already
    // been raised, so on_search_end prints the notice even if this was the only match.
    if (s.binary_detection.is_convert() && binary_offset_) return SinkResult::stop();
    return SinkResult::from(write_event(s, lm.line_number, lm.lines, lm.absolute_offset, false));
  }

  SinkResult on_context(const SearcherView& s, const quenn_searcher::ContextLine& cl) {
    p_.matches_.clear();
    replacer_.clear();
    // In an inverted search the lines that do match the pattern arrive as context, so only then is
    // there something to locate or replace. The lines serve as their own buffer here, which makes
    // the range start at 0.
    if (s.invert_match) {
      Match all(0, cl.lines.size());
      if (needs_match_positions_) {
        if (auto r = collect_match_ranges(s, matcher_, cl.lines, all, p_.matches_); !r)
          return SinkResult(std::move(r.error()));
      }
      if (cfg_.replacement) {
        if (auto r = replacer_.replace_all(s, matcher_, cl.lines, all, *cfg_.replacement); !r)
          return SinkResult(std::move(r.error()));
      }
    }
    // Once binary data was seen, the next match ends the input with the notice; context
    // lines before it are passed over rather than ending the input, which would lose that
    // match whenever context is on.
    if (s.binary_detection.is_convert() && binary_offset_) return SinkResult::go_on();
    return SinkResult::from(write_event(s, cl.line_number, cl.lines, cl.absolute_offset, true));
  }

  SinkResult on_context_break(const SearcherView& s) {
    // After binary data in convert mode no further lines of this input are printed, so a separator
    // would have nothing below it.
    if (s.binary_detection.is_convert() && binary_offset_) return SinkResult::go_on();
    if (cfg_.context_separator) {
      if (auto r = write(*cfg_.context_separator); !r) return SinkResult(std::move(r.error()));
      if (auto r = write(s.line_terminator.bytes()); !r) return SinkResult(std::move(r.error()));
    }
    return SinkResult::go_on();
  }

  SinkResult on_binary_data(const SearcherView& s, uint64_t offset) {
    if (s.binary_detection.is_quit() && path_) {
      VLK_DEBUG("quenn_printer::standard", "ignoring ", path_->path(), ": found binary data at offset ", offset);
    }
    // Only the offset is kept here. In convert mode on_match acts on it, and on_search_end uses it
    // for the notice.
    binary_offset_ = offset;
    return SinkResult::go_on();
  }

  base::Result<void> on_search_end(const SearcherView& s, const quenn_searcher::SearchEnd& end) {
    if (cut_line_) {
      // The search ended because the line's bytes were lost: what was written of it ends
      // here, so that the next output starts on a line of its own.
      cut_line_ = false;
      // The failed write may have left a style switched on, since write_colored returns before its
      // reset on an error. The reset comes before the terminator so that the style does not run
      // into the next line.
      PRINTER_TRY(p_.wtr_.reset());
      PRINTER_TRY(write_term());
    }
    const auto& bd = s.binary_detection;
    // Binary data alone prints nothing: the notice also needs a match, and a detection mode that
    // quits or converts.
    if (binary_offset_ && match_count_ != 0 && (bd.is_quit() || bd.is_convert())) {
      if (path_) {
        auto opened = start_hyperlink(std::nullopt, std::nullopt);
        if (!opened) return std::unexpected(std::move(opened.error()));
        PRINTER_TRY(write_path());
        PRINTER_TRY(end_hyperlink(*opened));
        PRINTER_TRY(write(": "));
      }
      std::string notice = bd.is_quit() ? "WARNING: stopped searching binary file after match (found "
                                        : "binary file matches (found ";
      char byte = static_cast<char>(bd.byte());
      notice.append(base::debug_bytes(std::string_view(&byte, 1)));
      notice.append(" byte around offset ");
      notice.append(format_decimal(*binary_offset_).view());
      // The notice ends in a plain newline, whatever line terminator the search uses.
      notice.append(")\n");
      PRINTER_TRY(write(notice));
    }
    if (stats_) {
      stats_->add_elapsed_since(start_);
      stats_->add_searches(1);
      if (match_count_ != 0) stats_->add_searches_with_match(1);
      stats_->add_bytes_searched(end.byte_count);
      // Read after the notice so that its bytes are included, and before the next on_search_start,
      // which sets the count back to 0.
      stats_->add_bytes_printed(p_.wtr_.count());
    }
    return {};
  }

 private:
  // The event being written: what the layout reads.
  struct Reported {
    std::optional<uint64_t> line_number;
    // A view of either the searcher's lines or the replacer's output, valid only while the event
    // is being written.
    std::string_view bytes;
    // Ranges within `bytes`. After a replacement they mark the inserted texts, so columns and
    // offsets derived from them count in the replaced text.
    std::span<const Match> matches;
    // The number of matches found in the original lines, kept for the message that stands in for
    // an omitted long line.
    std::size_t located = 0;
    uint64_t absolute_offset = 0;
    bool context = false;
  };

  Result write(std::string_view b) { return p_.wtr_.write_all(b); }
  Result write_term() {
    PRINTER_TRY(write(term_.bytes()));
    line_ended_at_ = p_.wtr_.count();
    return {};
  }
  // The reset at the end clears whatever style was active, so this suits fields and single matches
  // but not a piece inside a highlighted line.
  Result write_colored(const ColorStyle& style, std::string_view b) {
    PRINTER_TRY(p_.wtr_.set_color(style));
    PRINTER_TRY(write(b));
    return p_.wtr_.reset();
  }
  Result write_path() { return write_colored(cfg_.colors.path, path_->display()); }

  // The result says whether a link was opened and must be handed to end_hyperlink. A path that has
  // no link form yields false, not an error, and is printed without a link.
  base::Result<bool> start_hyperlink(std::optional<uint64_t> line, std::optional<uint64_t> column) {
    if (!path_ || cfg_.hyperlink->format.empty() || !p_.wtr_.supports_hyperlinks()) return false;
    const HyperlinkPath* hp = path_->hyperlink_path();
    if (!hp) return false;
    interpolate_hyperlink(*cfg_.hyperlink, *hp, line, column, uri_);
    PRINTER_TRY(p_.wtr_.set_hyperlink(std::string_view(uri_)));
    return true;
  }
  Result end_hyperlink(bool opened) {
    if (!opened) return {};
    return p_.wtr_.set_hyperlink(std::nullopt);
  }

  Result write_event(const SearcherView& s, std::optional<uint64_t> line_number, std::string_view lines,
                     uint64_t absolute_offset, bool context) {
    Reported r;
    r.line_number = line_number;
    r.absolute_offset = absolute_offset;
    r.context = context;
    r.located = p_.matches_.size();
    if (auto rep = replacer_.replacement()) {
      r.bytes = rep->bytes;
      r.matches = rep->ranges;
    } else {
      r.bytes = lines;
      r.matches = p_.matches_;
    }
    term_ = s.line_terminator;
    in_match_ = false;
    // The starting mark for the cut test: as long as the count equals it, no line has been begun.
    line_ended_at_ = p_.wtr_.count();
    Result done = write_lines(s, r);
    // Only lost bytes within a begun line need repair. If the last full line ended at byte 40 and
    // four bytes of the next prelude went out, 44 differs from 40 and on_search_end closes the
    // line; at exactly 40 there is nothing to close.
    if (!done && platform::is_lost_bytes(done.error())) cut_line_ = p_.wtr_.count() != line_ended_at_;
    return done;
  }

  Result write_lines(const SearcherView& s, const Reported& r) {
    PRINTER_TRY(write_input_header());
    const bool multi = s.multi_line && !r.context;
    const std::size_t n = r.matches.size();
    if (n == 0 && multi) {  // A
      quenn_searcher::LineStepper lines(term_.byte(), 0, r.bytes.size());
      uint64_t i = 0;
      while (auto line = lines.next_in(r.bytes)) {
        PRINTER_TRY(write_prelude(r, r.absolute_offset + line->start(), add(r.line_number, i++), std::nullopt));
        PRINTER_TRY(write_plain(r, r.bytes.substr(line->start(), line->len())));
      }
      return {};
    }
    if (n == 0) {  // B
      PRINTER_TRY(write_prelude(r, r.absolute_offset, r.line_number, std::nullopt));
      return write_plain(r, r.bytes);
    }
    // The order of these tests decides precedence: only_matching wins over line_per_match, and the
    // full layout is what remains.
    if (multi && cfg_.only_matching) return write_multi_only_matching(r);
    if (multi && cfg_.line_per_match) return write_multi_per_match(r);
    if (multi) {  // E
      quenn_searcher::LineStepper lines(term_.byte(), 0, r.bytes.size());
      // The cursor lives across the lines, so finished matches are not walked again and a match
      // that spans lines is still current on the next one.
      std::size_t cursor = 0;
      uint64_t i = 0;
      // Every line of the event shows the first match's column, counted from the start of the
      // event: a first match at 2 gives column 3 throughout.
      const uint64_t column = r.matches[0].start() + 1;
      while (auto line = lines.next_in(r.bytes)) {
        PRINTER_TRY(write_prelude(r, r.absolute_offset + line->start(), add(r.line_number, i++), column));
        Match range = *line;
        if (cfg_.trim) range = skip_leading_space(term_, r.bytes, range);
        if (cfg_.max_columns && range.len() > *cfg_.max_columns) {
          PRINTER_TRY(write_long_line(r, r.bytes, range, r.matches, cursor));
        } else {
          PRINTER_TRY(write_colored_line(r, r.bytes, range, r.matches, cursor));
          PRINTER_TRY(write_term());
        }
      }
      return {};
    }
    if (cfg_.only_matching) {  // F
      // Each match gets a prelude of its own: with the line at offset 100, matches at 4 and 9
      // print offsets 104 and 109 and columns 5 and 10.
      for (const Match& m : r.matches) {
        PRINTER_TRY(write_prelude(r, r.absolute_offset + m.start(), r.line_number, m.start() + 1));
        std::string_view part = clip(r.bytes, m);
        // The part is passed on as a text of its own, so its match is rebased to start at 0; the
        // event's ranges would not fit it.
        const Match whole(0, part.size());
        PRINTER_TRY(write_line(r, part, std::span<const Match>(&whole, 1), false));
      }
      return {};
    }
    if (cfg_.line_per_match) {  // G
      // The full line is repeated for each match, with only that match coloured.
      for (const Match& m : r.matches) {
        PRINTER_TRY(write_prelude(r, r.absolute_offset + m.start(), r.line_number, m.start() + 1));
        PRINTER_TRY(write_line(r, r.bytes, std::span<const Match>(&m, 1), true));
      }
      return {};
    }
    // H
    PRINTER_TRY(write_prelude(r, r.absolute_offset, r.line_number, r.matches[0].start() + 1));
    return write_line(r, r.bytes, r.matches, true);
  }

  // C: each part of a match on a line, alone.
  Result write_multi_only_matching(const Reported& r) {
    quenn_searcher::LineStepper lines(term_.byte(), 0, r.bytes.size());
    std::size_t cursor = 0;
    uint64_t i = 0;
    while (auto line = lines.next_in(r.bytes)) {
      const uint64_t line_index = i++;
      Match range = trim_line_terminator(term_, r.bytes, *line);
      if (cfg_.trim) range = skip_leading_space(term_, r.bytes, range);
      // Each round drops finished matches, jumps to the next one or prints the part on this line.
      // For "foo\nbar\n" and a match 2–5 it prints "o", then "b" on the next line, both with the
      // match's own offset and column 3. An empty match counts as finished once reached, so it
      // prints nothing.
      while (!range.is_empty()) {
        while (cursor < r.matches.size() && r.matches[cursor].end() <= range.start()) ++cursor;
        if (cursor == r.matches.size()) break;
        const Match& m = r.matches[cursor];
        if (m.start() > range.start()) {
          // The match may start on a later line. Capping at the line's end then leaves an empty
          // range, which ends the loop without a reversed one.
          range = Match(std::min(m.start(), range.end()), range.end());
          continue;
        }
        const Match part(range.start(), std::min(m.end(), range.end()));
        PRINTER_TRY(write_prelude(r, r.absolute_offset + m.start(), add(r.line_number, line_index), m.start() + 1));
        if (!cfg_.max_columns || part.len() <= *cfg_.max_columns) {
          PRINTER_TRY(write_colored(cfg_.colors.match, r.bytes.substr(part.start(), part.len())));
          PRINTER_TRY(write_term());
        } else {
          // A copy, because write_long_line may advance the cursor it is given while this loop
          // keeps its own place.
          std::size_t c = cursor;
          PRINTER_TRY(write_long_line(r, r.bytes, part, r.matches, c));
        }
        range = Match(part.end(), range.end());
      }
    }
    return {};
  }

  // D: for each match, every line it touches, with only that match coloured.
  Result write_multi_per_match(const Reported& r) {
    // Matches come in order, so a line that ends before one match starts ends before every
    // later one too: each match resumes where the previous one stopped skipping, which
    // keeps many matches over many lines linear.
    std::size_t resume = 0;
    // Moves together with `resume`, so line numbers stay right when a match starts its walk in the
    // middle of the event.
    uint64_t resume_index = 0;
    for (const Match& m : r.matches) {
      quenn_searcher::LineStepper lines(term_.byte(), resume, r.bytes.size());
      uint64_t i = resume_index;
      while (auto line = lines.next_in(r.bytes)) {
        const uint64_t line_index = i++;
        // An empty match belongs to the line that starts at it; otherwise a match at a
        // line's start would print no line at all.
        if (line->start() >= m.end() && !(m.is_empty() && line->start() == m.start())) break;
        if (line->end() <= m.start()) {
          resume = line->end();
          resume_index = line_index + 1;
          continue;
        }
        // Counted within this line, and 1 on lines the match continues into. For "foo\nbar\n" and
        // a match 2–5 the columns are 3 and then 1.
        const uint64_t column = (m.start() >= line->start() ? m.start() - line->start() : 0) + 1;
        PRINTER_TRY(write_prelude(r, r.absolute_offset + line->start(), add(r.line_number, line_index), column));
        Match range = trim_line_terminator(term_, r.bytes, *line);
        if (cfg_.trim) range = skip_leading_space(term_, r.bytes, range);
        if (cfg_.max_columns && range.len() > *cfg_.max_columns) {
          std::size_t c = 0;
          PRINTER_TRY(write_long_line(r, r.bytes, range, std::span<const Match>(&m, 1), c));
          continue;
        }
        const uint64_t a = std::clamp(m.start(), range.start(), range.end());
        const uint64_t b = std::clamp(m.end(), a, range.end());
        PRINTER_TRY(write(r.bytes.substr(range.start(), a - range.start())));
        if (b > a) PRINTER_TRY(write_colored(cfg_.colors.match, r.bytes.substr(a, b - a)));
        PRINTER_TRY(write(r.bytes.substr(b, range.end() - b)));
        PRINTER_TRY(write_term());
        if (cfg_.line_per_match_first_only) break;
      }
    }
    return {};
  }

  Result write_input_header() {
    // Any byte already counted for this input means that its header is done, so the heading
    // appears at most once and an input that prints nothing gets none.
    if (p_.wtr_.count() != 0) return {};
    // A non-zero grand total means an earlier input printed something, so the separator stands
    // only between inputs with output.
    if (cfg_.file_separator && p_.wtr_.grand_total() != 0) {
      PRINTER_TRY(write(*cfg_.file_separator));
      PRINTER_TRY(write_term());
    }
    if (cfg_.heading && path_) {
      auto h = start_hyperlink(std::nullopt, std::nullopt);
      if (!h) return std::unexpected(std::move(h.error()));
      PRINTER_TRY(write_path());
      PRINTER_TRY(end_hyperlink(*h));
      if (cfg_.path_end_byte) {
        char b = static_cast<char>(*cfg_.path_end_byte);
        PRINTER_TRY(write(std::string_view(&b, 1)));
      } else {
        PRINTER_TRY(write_term());
      }
    }
    return {};
  }

  Result write_prelude(const Reported& r, uint64_t offset, std::optional<uint64_t> line,
                       std::optional<uint64_t> column) {
    // Both field separators are dereferenced without a test, so the configuration must hold them
    // for any event that is printed.
    const std::string_view sep = r.context ? *cfg_.field_context_separator : *cfg_.field_match_separator;
    // A separator is owed after each field and paid before the next field or at the end. With ":"
    // the fields a.txt, 7 and 3 give "a.txt:7:3:", and a line without fields gets no separator at
    // all.
    enum class Pending { None, Sep, PathEnd } pending = Pending::None;
    auto write_pending = [&]() -> Result {
      switch (pending) {
        case Pending::None: return {};
        case Pending::Sep: return write(sep);
        case Pending::PathEnd: {
          char b = static_cast<char>(*cfg_.path_end_byte);
          return write(std::string_view(&b, 1));
        }
      }
      return {};
    };
    bool opened = false;
    // Under a heading the path is already linked there, so the prelude opens a link only if the
    // format uses the line.
    if (path_ && (cfg_.hyperlink->format.uses_line() || !cfg_.heading)) {
      auto h = start_hyperlink(line, column);
      if (!h) return std::unexpected(std::move(h.error()));
      opened = *h;
    }
    if (!cfg_.heading && path_) {
      PRINTER_TRY(write_path());
      pending = cfg_.path_end_byte ? Pending::PathEnd : Pending::Sep;
    }
    if (line) {
      PRINTER_TRY(write_pending());
      PRINTER_TRY(write_colored(cfg_.colors.line, format_decimal(*line).view()));
      pending = Pending::Sep;
    }
    if (cfg_.column && column) {
      PRINTER_TRY(write_pending());
      PRINTER_TRY(write_colored(cfg_.colors.column, format_decimal(*column).view()));
      pending = Pending::Sep;
    }
    if (cfg_.byte_offset) {
      PRINTER_TRY(write_pending());
      PRINTER_TRY(write_colored(cfg_.colors.column, format_decimal(offset).view()));
      pending = Pending::Sep;
    }
    // The link is closed before the last separator is paid, which keeps that separator out of the
    // clickable text.
    PRINTER_TRY(end_hyperlink(opened));
    return write_pending();
  }

  // Layouts A and B: no colour.
  Result write_plain(const Reported& r, std::string_view text) {
    Match range(0, text.size());
    if (cfg_.trim) range = skip_leading_space(term_, text, range);
    if (cfg_.max_columns && range.len() > *cfg_.max_columns) {
      std::size_t cursor = 0;
      return write_long_line(r, text, range, {}, cursor);
    }
    return write_with_terminator(text.substr(range.start(), range.len()));
  }

  Result write_with_terminator(std::string_view text) {
    PRINTER_TRY(write(text));
    // The last line of an input may lack a terminator, and then one is added; otherwise the text's
    // own goes out and no second one follows.
    if (!ends_with_terminator(term_, text)) return write_term();
    // The text ended the line itself, so the mark is moved here as write_term would do. A stale
    // mark would make a later failure look like a cut line.
    line_ended_at_ = p_.wtr_.count();
    return {};
  }

  bool colored() const { return p_.wtr_.supports_color() && !cfg_.colors.match.is_empty(); }

  // One output line's text and its terminator. `whole` says the text is the event's whole
  // bytes, so an uncoloured preview may count all the event's matches.
  Result write_line(const Reported& r, std::string_view bytes, std::span<const Match> matches, bool whole) {
    Match range(0, bytes.size());
    if (cfg_.trim) range = skip_leading_space(term_, bytes, range);
    std::size_t cursor = 0;
    if (colored()) {
      if (cfg_.max_columns && bytes.size() > *cfg_.max_columns) {
        return write_long_line(r, bytes, range, matches, cursor);
      }
      // write_colored_line drops the text's terminator, so one has to be written after it whether
      // or not the text had its own.
      PRINTER_TRY(write_colored_line(r, bytes, range, matches, cursor));
      return write_term();
    }
    if (cfg_.max_columns && range.len() > *cfg_.max_columns) {
      // With `whole` set, a preview that shows one match still counts the others in the line. A
      // cut-out part must keep its own range, since the event's ranges do not refer to its bytes.
      return write_long_line(r, bytes, range, whole ? r.matches : matches, cursor);
    }
    return write_with_terminator(bytes.substr(range.start(), range.len()));
  }

  Result write_long_line(const Reported& r, std::string_view bytes, Match range, std::span<const Match> matches,
                         std::size_t& cursor) {
    if (cfg_.max_columns_preview) {
      const std::size_t n = base::grapheme_prefix_len(bytes.substr(range.start(), range.len()), *cfg_.max_columns);
      const Match preview(range.start(), range.start() + n);
      PRINTER_TRY(write_colored_line(r, bytes, preview, matches, cursor));
      if (!matches.empty()) {
        // Counts matches that start at or after the cut; one that the cut splits has already been
        // shown in part. With the preview 0–20, the range 0–60 and matches at 5, 18, 30 and 44,
        // the trailer says 2 more matches.
        uint64_t more = 0;
        for (const Match& m : matches) {
          if (m.start() >= preview.end() && m.start() < range.end()) ++more;
        }
        std::string trailer = " [... ";
        trailer.append(format_decimal(more).view());
        trailer.append(more == 1 ? " more match]" : " more matches]");
        PRINTER_TRY(write(trailer));
      } else {
        PRINTER_TRY(write(" [... omitted end of long line]"));
      }
      return write_term();
    }
    // Without located matches there is no number to give, and with only_matching the omitted text
    // is a piece of one match. Otherwise the number covers the whole event, not just this line.
    if (r.located == 0 || cfg_.only_matching) {
      PRINTER_TRY(write(r.context ? "[Omitted long context line]" : "[Omitted long matching line]"));
    } else {
      std::string msg = "[Omitted long line with ";
      msg.append(format_decimal(r.located).view());
      msg.append(" matches]");
      PRINTER_TRY(write(msg));
    }
    return write_term();
  }

  Result restore_line_color(const Reported& r) {
    // Outside a match the line's style is already active, so no escape sequence is repeated.
    if (!in_match_) return {};
    in_match_ = false;
    if (!cfg_.colors.highlight.is_empty() && !r.context) return p_.wtr_.set_color(cfg_.colors.highlight);
    return p_.wtr_.reset();
  }

  Result write_colored_line(const Reported& r, std::string_view bytes, Match range, std::span<const Match> matches,
                            std::size_t& cursor) {
    // The terminator is cut off first, so that styles end before it and do not reach the next
    // line.
    range = trim_line_terminator(term_, bytes, range);
    // The loop below reads matches[cursor] at once, so an empty list must leave here. Such a line
    // gets no highlight either.
    if (matches.empty()) return write(bytes.substr(range.start(), range.len()));
    const bool highlight = !cfg_.colors.highlight.is_empty() && !r.context;
    if (highlight) PRINTER_TRY(p_.wtr_.set_color(cfg_.colors.highlight));
    uint64_t pos = range.start();
    const uint64_t end = range.end();
    // Walks the line in pieces: for "abcdef" and a match 2–4 it writes "ab" plainly, "cd" in the
    // match style and "ef" plainly. Matches must be in order, and `cursor` must be a valid index
    // on entry.
    while (pos < end) {
      const Match& m = matches[cursor];
      if (m.end() <= pos) {
        // The cursor stops at the last match instead of passing it, so it stays valid for the
        // caller's next line. Moving on leaves in_match_ set, which lets two adjoining matches
        // share one run of colour.
        if (cursor + 1 < matches.size()) {
          ++cursor;
          continue;
        }
        PRINTER_TRY(restore_line_color(r));
        PRINTER_TRY(write(bytes.substr(pos, end - pos)));
        break;
      }
      if (pos < m.start()) {
        PRINTER_TRY(restore_line_color(r));
        const uint64_t to = std::min(m.start(), end);
        PRINTER_TRY(write(bytes.substr(pos, to - pos)));
        pos = to;
      } else {
        if (!in_match_) {
          PRINTER_TRY(p_.wtr_.set_color(cfg_.colors.match));
          in_match_ = true;
        }
        const uint64_t to = std::min(m.end(), end);
        PRINTER_TRY(write(bytes.substr(pos, to - pos)));
        pos = to;
      }
    }
    // A match may go on past this line. Clearing in_match_ here makes the next line switch the
    // match style on again.
    PRINTER_TRY(restore_line_color(r));
    if (highlight) PRINTER_TRY(p_.wtr_.reset());
    return {};
  }

  static std::optional<uint64_t> add(std::optional<uint64_t> n, uint64_t i) {
    // Without line numbers from the searcher there is nothing to count from, and the prelude
    // leaves the field out.
    if (!n) return std::nullopt;
    return *n + i;
  }
  static std::string_view clip(std::string_view bytes, const Match& m) {
    // Both ends are capped because substr throws when the start lies past the end of the text.
    const uint64_t s = std::min<uint64_t>(m.start(), bytes.size());
    const uint64_t e = std::min<uint64_t>(m.end(), bytes.size());
    return bytes.substr(s, e - s);
  }

  StandardPrinter<W>& p_;
  // Refers to the configuration inside p_, so it is valid just as long as the printer is.
  const StandardPrinterConfig& cfg_;
  const M& matcher_;
  MatchReplacer<M> replacer_;
  std::optional<PrintablePath> path_;
  std::string uri_;
  MonotonicClock::time_point start_;
  uint64_t match_count_ = 0;
  std::optional<uint64_t> binary_offset_;
  std::optional<SearchStats> stats_;
  bool needs_match_positions_ = false;
  // An event was cut short by bytes lost from a map within a line it had begun.
  bool cut_line_ = false;
  uint64_t line_ended_at_ = 0;  // the byte count where the last line written ended
  // Per event.
  LineTerminator term_;
  // Whether the match style is switched on at the writer. write_event clears it first, since an
  // event that failed inside a match leaves it set.
  bool in_match_ = false;
};

}  // namespace quenn_printer
