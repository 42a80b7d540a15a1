// The summary printer: one line (or nothing) per input: a count of matching lines or of
// matches, the path of an input with or without a match, or nothing at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/fatal.h"
#include "base/log.h"
#include "matcher/matcher.h"
#include "printer/color.h"
#include "printer/counting_writer.h"
#include "printer/hyperlink.h"
#include "printer/match_positions.h"
#include "printer/standard_config.h"
#include "printer/stats.h"
#include "printer/util.h"
#include "searcher/sink.h"

namespace quenn_printer {

// Counts the matches of an input and writes at most one short result for it when the search ends.
// SummaryPrinterBuilder fills a config, the printer owns that config and the counting writer, and
// each SummarySink borrows both for its searches. A search runs through on_search_start, which
// resets the count, then on_match for each reported event, then on_search_end, which updates the
// statistics before it decides on output. The kind chooses what is written, whether the first
// match ends the search, and what has_match means.
enum class SummaryKind : uint8_t { Count, CountMatches, PathWithMatch, PathWithoutMatch, QuietWithMatch, QuietWithoutMatch };

std::string_view summary_kind_name(SummaryKind kind);

struct SummaryPrinterConfig {
  SummaryKind kind = SummaryKind::Count;
  OutputColors colors;
  SharedHyperlinkSettings hyperlink = no_hyperlinks();
  // Also makes the path and quiet kinds read the whole input, since totals cannot come from a
  // search that stopped early.
  bool stats = false;
  // Matters for the two count kinds; the path kinds keep their path even when this is false.
  bool with_filename = true;
  // Lets the two count kinds write a line for an input without matches.
  bool include_zero = false;
  SharedBytes field_separator = shared_bytes(":");
  std::optional<uint8_t> path_separator;
  // Takes the place of the field separator after a path in a count line, and of the line
  // terminator in a path line.
  std::optional<uint8_t> path_end_byte;
};

template <quenn_matcher::Matcher M, ColorWriter W>
class SummarySink;

template <class W>
class SummaryPrinter {
 public:
  SummaryPrinter(SummaryPrinterConfig config, W writer) : config_(std::move(config)), wtr_(std::move(writer)) {}

  template <quenn_matcher::Matcher M>
  SummarySink<M, W> sink_for_path(const M& matcher, std::string_view path) {
    return SummarySink<M, W>(*this, matcher, std::optional<std::string_view>(path));
  }
  template <quenn_matcher::Matcher M>
  SummarySink<M, W> sink(const M& matcher) {
    return SummarySink<M, W>(*this, matcher, std::nullopt);
  }

  const SummaryPrinterConfig& config() const { return config_; }
  CountingWriter<W>& counting_writer() { return wtr_; }
  W& writer() { return wtr_.get(); }

 private:
  template <quenn_matcher::Matcher, ColorWriter>
  friend class SummarySink;
  SummaryPrinterConfig config_;
  CountingWriter<W> wtr_;
};

class SummaryPrinterBuilder {
 public:
  SummaryPrinterBuilder& kind(SummaryKind v) { c_.kind = v; return *this; }
  SummaryPrinterBuilder& colors(OutputColors v) { c_.colors = v; return *this; }
  SummaryPrinterBuilder& hyperlink(SharedHyperlinkSettings v) { c_.hyperlink = std::move(v); return *this; }
  SummaryPrinterBuilder& stats(bool v) { c_.stats = v; return *this; }
  SummaryPrinterBuilder& with_filename(bool v) { c_.with_filename = v; return *this; }
  SummaryPrinterBuilder& include_zero(bool v) { c_.include_zero = v; return *this; }
  SummaryPrinterBuilder& field_separator(std::string v) { c_.field_separator = shared_bytes(std::move(v)); return *this; }
  SummaryPrinterBuilder& path_separator(std::optional<uint8_t> v) { c_.path_separator = v; return *this; }
  SummaryPrinterBuilder& path_end_byte(std::optional<uint8_t> v) { c_.path_end_byte = v; return *this; }

  // Copies the settings, so the builder can be changed and used again without affecting a printer
  // already built.
  template <class W>
  SummaryPrinter<W> build(W writer) const {
    return SummaryPrinter<W>(c_, std::move(writer));
  }

 private:
  SummaryPrinterConfig c_;
};

// Holds references to the printer, its config and the matcher, so all three must outlive the sink,
// and the printer must not be moved while a sink is in use.
template <quenn_matcher::Matcher M, ColorWriter W>
class SummarySink {
  using SinkResult = quenn_searcher::SinkResult;
  using SearcherView = quenn_searcher::SearcherView;
  using Result = base::Result<void>;

 public:
  SummarySink(SummaryPrinter<W>& printer, const M& matcher, std::optional<std::string_view> path)
      : p_(printer), cfg_(printer.config_), matcher_(matcher) {
    if (path && (cfg_.with_filename || needs_path())) path_.emplace(cfg_.path_separator, *path);
    // CountMatches prints its number from the statistics, so it needs them even when the caller
    // did not ask for any.
    if (cfg_.stats || cfg_.kind == SummaryKind::CountMatches) stats_.emplace();
    start_ = MonotonicClock::now();
  }

  // For the two kinds that look for inputs without a match, success is a count of zero. The answer
  // is final after on_search_end, which may set the count back to zero.
  bool has_match() const {
    if (cfg_.kind == SummaryKind::PathWithoutMatch || cfg_.kind == SummaryKind::QuietWithoutMatch)
      return match_count_ == 0;
    return match_count_ > 0;
  }
  uint64_t match_count() const { return match_count_; }
  std::optional<uint64_t> binary_offset() const { return binary_offset_; }
  const std::optional<SearchStats>& stats() const { return stats_; }

  SinkResult on_search_start(const SearcherView&) {
    // A sink made without a path fails here, before any event, so write_path_line can use path_
    // unchecked.
    if (needs_path() && !path_) {
      return SinkResult(base::Error::msg(
          base::str_cat("output kind ", summary_kind_name(cfg_.kind), " requires a file path")));
    }
    p_.wtr_.close_input();
    // Restarts the clock, so that time between making the sink and searching is not counted.
    start_ = MonotonicClock::now();
    match_count_ = 0;
    binary_offset_.reset();
    return SinkResult::go_on();
  }

  SinkResult on_match(const SearcherView& s, const quenn_searcher::LineMatch& lm) {
    const bool multi = s.multi_line_active;
    // One event is one matching line here, so it can be counted without running the matcher again.
    // CountMatches does not come this way, as it has statistics.
    if (!multi && !stats_) {
      ++match_count_;
      return SinkResult::from_bool(!stops_at_first_match());
    }
    uint64_t count = 0;
    auto r = for_each_match_in_lines(s, matcher_, lm.buffer, lm.lines_range, [&](const Match&) { ++count; });
    if (!r) return SinkResult(std::move(r.error()));
    match_count_ += multi ? std::max<uint64_t>(count, 1) : 1;
    // With statistics on, the search goes on past the first match so that the totals cover the
    // whole input.
    if (!stats_) return SinkResult::from_bool(!stops_at_first_match());
    stats_->add_matches(std::max<uint64_t>(count, 1));
    stats_->add_matched_lines(count_lines(lm.lines, lm.line_terminator.byte()));
    return SinkResult::go_on();
  }

  SinkResult on_context(const SearcherView&, const quenn_searcher::ContextLine&) { return SinkResult::go_on(); }
  SinkResult on_context_break(const SearcherView&) { return SinkResult::go_on(); }

  // Only logs; on_search_end decides what binary data does to the result, from the offset it is
  // given.
  SinkResult on_binary_data(const SearcherView& s, uint64_t offset) {
    if (s.binary_detection.is_quit() && path_) {
      VLK_DEBUG("quenn_printer::summary", "ignoring ", path_->path(), ": found binary data at offset ", offset);
    }
    return SinkResult::go_on();
  }

  Result on_search_end(const SearcherView& s, const quenn_searcher::SearchEnd& end) {
    binary_offset_ = end.binary_offset;
    if (stats_) {
      stats_->add_elapsed_since(start_);
      stats_->add_searches(1);
      if (match_count_ > 0) stats_->add_searches_with_match(1);
      stats_->add_bytes_searched(end.byte_count);
    }
    // Binary data under quit discards the result for each kind, so even PathWithoutMatch writes
    // nothing. The statistics above have already recorded the match.
    if (binary_offset_ && s.binary_detection.is_quit()) {
      match_count_ = 0;
    } else {
      const uint64_t n = match_count_;
      switch (cfg_.kind) {
        case SummaryKind::Count:
          if (n > 0 || cfg_.include_zero) PRINTER_TRY(write_count(s, n));
          break;
        case SummaryKind::CountMatches:
          VLK_ASSERT(stats_.has_value(), "CountMatches should enable stats tracking");
          // n only decides whether to write; the number comes from the statistics. Two lines with
          // three matches between them give 2 for Count and 3 here.
          if (n > 0 || cfg_.include_zero) PRINTER_TRY(write_count(s, stats_->matches()));
          break;
        case SummaryKind::PathWithMatch:
          if (n > 0) PRINTER_TRY(write_path_line(s));
          break;
        case SummaryKind::PathWithoutMatch:
          if (n == 0) PRINTER_TRY(write_path_line(s));
          break;
        case SummaryKind::QuietWithMatch:
        case SummaryKind::QuietWithoutMatch:
          break;
      }
    }
    // Comes after the output, so that the bytes of this result are included.
    if (stats_) stats_->add_bytes_printed(p_.wtr_.count());
    return {};
  }

 private:
  bool needs_path() const {
    return cfg_.kind == SummaryKind::PathWithMatch || cfg_.kind == SummaryKind::PathWithoutMatch;
  }
  // The kinds without a match are absent, so their searches run on after a match.
  bool stops_at_first_match() const {
    return cfg_.kind == SummaryKind::PathWithMatch || cfg_.kind == SummaryKind::QuietWithMatch;
  }

  Result write(std::string_view b) { return p_.wtr_.write_all(b); }
  Result write_byte(uint8_t b) {
    char c = static_cast<char>(b);
    return write(std::string_view(&c, 1));
  }

  // Needs path_ to be set. The link is opened outside the colour and closed after the reset, and
  // it is closed only if it was opened, since a writer without link support or a path without a
  // link form skips it.
  Result write_path() {
    bool opened = false;
    if (!cfg_.hyperlink->format.empty() && p_.wtr_.supports_hyperlinks()) {
      if (const HyperlinkPath* hp = path_->hyperlink_path()) {
        interpolate_hyperlink(*cfg_.hyperlink, *hp, std::nullopt, std::nullopt, uri_);
        PRINTER_TRY(p_.wtr_.set_hyperlink(std::string_view(uri_)));
        opened = true;
      }
    }
    PRINTER_TRY(p_.wtr_.set_color(cfg_.colors.path));
    PRINTER_TRY(write(path_->display()));
    PRINTER_TRY(p_.wtr_.reset());
    if (opened) PRINTER_TRY(p_.wtr_.set_hyperlink(std::nullopt));
    return {};
  }

  // Writes path, separator, number and terminator; without a path just the number and terminator.
  Result write_count(const SearcherView& s, uint64_t n) {
    if (path_) {
      PRINTER_TRY(write_path());
      if (cfg_.path_end_byte) {
        PRINTER_TRY(write_byte(*cfg_.path_end_byte));
      } else {
        PRINTER_TRY(write(*cfg_.field_separator));
      }
    }
    PRINTER_TRY(write(format_decimal(n).view()));
    return write(s.line_terminator.bytes());
  }

  Result write_path_line(const SearcherView& s) {
    PRINTER_TRY(write_path());
    if (cfg_.path_end_byte) return write_byte(*cfg_.path_end_byte);
    return write(s.line_terminator.bytes());
  }

  SummaryPrinter<W>& p_;
  const SummaryPrinterConfig& cfg_;
  const M& matcher_;
  std::optional<PrintablePath> path_;
  std::string uri_;
  MonotonicClock::time_point start_;
  uint64_t match_count_ = 0;
  std::optional<uint64_t> binary_offset_;
  std::optional<SearchStats> stats_;
};

}  // namespace quenn_printer
