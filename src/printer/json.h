// The JSON Lines printer: a "begin", "match", "context" and "end" message per input event,
// each one JSON object on a line of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/log.h"
#include "matcher/matcher.h"
#include "printer/counting_writer.h"
#include "printer/match_positions.h"
#include "printer/replacer.h"
#include "printer/standard_config.h"
#include "printer/stats.h"
#include "printer/util.h"
#include "searcher/lines.h"
#include "searcher/sink.h"

namespace quenn_printer {

// Standard Base64 with padding.
std::string base64_encode(std::string_view bytes);

// A byte string as JSON: {"text": ...} when it is UTF-8, otherwise {"bytes": base64}.
void write_json_data(base::JsonWriter& w, std::string_view bytes);

// Options that the builder copies into each printer and that sinks read through the printer while
// they run.
struct JsonPrinterConfig {
  SharedBytes replacement;  // null: none
  bool pretty_json = false;
  // Writes "begin" at the start of the search instead of at the first match or context line, so an
  // input without events still gets its pair of messages.
  bool begin_end_always = false;
};

// Declared ahead because JsonPrinter names it as a return type and a friend before its definition.
template <quenn_matcher::Matcher M, ColorWriter W>
class JsonSink;

// Owns the output and the scratch buffers that its sinks borrow. The sinks hold a reference to the
// printer, so it must stay in place and outlive them, and two sinks must not build messages at the
// same time.
template <class W>
class JsonPrinter {
 public:
  JsonPrinter(JsonPrinterConfig config, W writer) : config_(std::move(config)), wtr_(std::move(writer)) {}

  // The sink keeps a reference to the matcher, so the matcher must outlive it; a temporary would
  // dangle. The path is copied.
  template <quenn_matcher::Matcher M>
  JsonSink<M, W> sink_for_path(const M& matcher, std::optional<std::string_view> path) {
    return JsonSink<M, W>(*this, matcher, path);
  }

  const JsonPrinterConfig& config() const { return config_; }
  CountingWriter<W>& counting_writer() { return wtr_; }
  W& writer() { return wtr_.get(); }

 private:
  template <quenn_matcher::Matcher, ColorWriter>
  friend class JsonSink;

  // Writes the message built in msg_, then "\n".
  base::Result<void> write_message() {
    // The newline joins the same buffer, so message and line end go out in one write. With
    // pretty_json the message itself spans several lines.
    msg_.push_back('\n');
    return wtr_.write_all(msg_);
  }

  JsonPrinterConfig config_;
  // Its running count supplies the bytes_printed statistic at the end of a search.
  CountingWriter<W> wtr_;
  // Submatches of the current event, as offsets from the first reported byte. Their index pairs
  // them with the replacer's ranges.
  std::vector<Match> matches_;
  std::string msg_;
};

class JsonPrinterBuilder {
 public:
  // nullopt resets the pointer to null, which the sink reads as "do not replace" and which also
  // leaves the "replacement" key out of the output.
  JsonPrinterBuilder& replacement(std::optional<std::string> v) {
    c_.replacement = v ? shared_bytes(std::move(*v)) : nullptr;
    return *this;
  }
  JsonPrinterBuilder& pretty_json(bool v) { c_.pretty_json = v; return *this; }
  JsonPrinterBuilder& begin_end_always(bool v) { c_.begin_end_always = v; return *this; }

  // Copies the options, so one builder can make several printers.
  template <class W>
  JsonPrinter<W> build(W writer) const {
    return JsonPrinter<W>(c_, std::move(writer));
  }

 private:
  JsonPrinterConfig c_;
};

// Turns the events of a search into messages. on_search_start resets the counters, on_match and
// on_context write "begin" on first use and then their own message, and on_search_end completes
// the statistics and writes "end" if there was a "begin". Match positions are not part of the
// events, so they are searched for again in the reported lines.
template <quenn_matcher::Matcher M, ColorWriter W>
class JsonSink {
  using SinkResult = quenn_searcher::SinkResult;
  using SearcherView = quenn_searcher::SearcherView;
  using Result = base::Result<void>;

 public:
  JsonSink(JsonPrinter<W>& printer, const M& matcher, std::optional<std::string_view> path)
      : p_(printer), matcher_(matcher) {
    if (path) path_.emplace(*path);
    start_ = MonotonicClock::now();
  }

  bool has_match() const { return match_count_ > 0; }
  std::optional<uint64_t> binary_offset() const { return binary_offset_; }
  const std::optional<SearchStats>& stats() const { return stats_; }

  SinkResult on_search_start(const SearcherView&) {
    p_.wtr_.close_input();
    // Replaces the time taken at construction, so time between making the sink and searching is
    // not counted.
    start_ = MonotonicClock::now();
    match_count_ = 0;
    binary_offset_.reset();
    if (p_.config_.begin_end_always && !begin_written_) {
      if (auto r = write_begin(); !r) return SinkResult(std::move(r.error()));
    }
    return SinkResult::go_on();
  }

  SinkResult on_match(const SearcherView& s, const quenn_searcher::LineMatch& lm) {
    // Counts events, not submatches: an inverted match has no submatches but still makes
    // has_match() true.
    ++match_count_;
    if (!begin_written_) {
      if (auto r = write_begin(); !r) return SinkResult(std::move(r.error()));
    }
    if (auto r = collect_match_ranges(s, matcher_, lm.buffer, lm.lines_range, p_.matches_); !r)
      return SinkResult(std::move(r.error()));
    // Drops the previous event's replacement, which write_lines_message would otherwise pair with
    // the new submatches.
    replacer_.clear();
    if (p_.config_.replacement) {
      if (auto r = replacer_.replace_all(s, matcher_, lm.buffer, lm.lines_range, *p_.config_.replacement); !r)
        return SinkResult(std::move(r.error()));
    }
    // Adds submatches here and lines below, so one line with three submatches counts as three
    // matches and one matched line.
    stats_->add_matches(p_.matches_.size());
    stats_->add_matched_lines(count_lines(lm.lines, lm.line_terminator.byte()));
    std::string_view from_start = lm.buffer.substr(lm.lines_range.start());
    return SinkResult::from(write_lines_message("match", lm.lines, from_start, lm.line_number, lm.absolute_offset));
  }

  // Under invert_match the context lines are the ones that contain the pattern, so submatches are
  // looked for here. Otherwise the array stays empty. Neither case adds to the match statistics.
  SinkResult on_context(const SearcherView& s, const quenn_searcher::ContextLine& cl) {
    if (!begin_written_) {
      if (auto r = write_begin(); !r) return SinkResult(std::move(r.error()));
    }
    // The buffer may still hold the last match's positions, and write_lines_message prints
    // whatever is in it.
    p_.matches_.clear();
    replacer_.clear();
    if (s.invert_match) {
      Match all(0, cl.lines.size());
      if (auto r = collect_match_ranges(s, matcher_, cl.lines, all, p_.matches_); !r)
        return SinkResult(std::move(r.error()));
      if (p_.config_.replacement) {
        if (auto r = replacer_.replace_all(s, matcher_, cl.lines, all, *p_.config_.replacement); !r)
          return SinkResult(std::move(r.error()));
      }
    }
    return SinkResult::from(write_lines_message("context", cl.lines, cl.lines, cl.line_number, cl.absolute_offset));
  }

  SinkResult on_context_break(const SearcherView&) { return SinkResult::go_on(); }

  // Logs at most; the offset reaches the output through the SearchEnd passed to on_search_end.
  SinkResult on_binary_data(const SearcherView& s, uint64_t offset) {
    if (s.binary_detection.is_quit() && path_) {
      VLK_DEBUG("quenn_printer::json", "ignoring ", *path_, ": found binary data at offset ", offset);
    }
    return SinkResult::go_on();
  }

  Result on_search_end(const SearcherView&, const quenn_searcher::SearchEnd& end) {
    binary_offset_ = end.binary_offset;
    stats_->add_elapsed_since(start_);
    stats_->add_searches(1);
    if (match_count_ > 0) stats_->add_searches_with_match(1);
    stats_->add_bytes_searched(end.byte_count);
    // Read before "end" is written, so the figure leaves that message out.
    stats_->add_bytes_printed(p_.wtr_.count());
    // The statistics above are already updated, so stats() is filled in even when nothing is
    // printed.
    if (!begin_written_) return {};
    base::JsonWriter w = start_message("end");
    w.key("binary_offset");
    if (binary_offset_) {
      w.number(*binary_offset_);
    } else {
      w.null();
    }
    w.key("stats");
    stats_->write_json(w);
    end_message(w);
    return p_.write_message();
  }

 private:
  // Opens {"type": type, "data": {"path": ... in the printer's message buffer.
  base::JsonWriter start_message(std::string_view type) {
    // All messages share this buffer, so one must be written out before the next is started.
    p_.msg_.clear();
    base::JsonWriter w(p_.msg_, p_.config_.pretty_json);
    w.begin_object();
    w.key("type");
    w.string(type);
    w.key("data");
    w.begin_object();
    w.key("path");
    if (path_) {
      write_json_data(w, *path_);
    } else {
      w.null();
    }
    return w;
  }
  // Closes "data" first, then the outer object, matching the two that start_message leaves open.
  static void end_message(base::JsonWriter& w) {
    w.end_object();
    w.end_object();
  }

  Result write_begin() {
    base::JsonWriter w = start_message("begin");
    end_message(w);
    // Set before the write, so a failed write does not lead to a second "begin".
    begin_written_ = true;
    return p_.write_message();
  }

  // `from_start` is the searched bytes from the first reported byte on, from which a match
  // that runs past the lines takes its bytes.
  Result write_lines_message(std::string_view type, std::string_view lines, std::string_view from_start,
                             std::optional<uint64_t> line_number, uint64_t absolute_offset) {
    base::JsonWriter w = start_message(type);
    w.key("lines");
    write_json_data(w, lines);
    w.key("line_number");
    if (line_number) {
      w.number(*line_number);
    } else {
      w.null();
    }
    w.key("absolute_offset");
    w.number(absolute_offset);
    w.key("submatches");
    w.begin_array();
    auto replaced = replacer_.replacement();
    for (std::size_t i = 0; i < p_.matches_.size(); ++i) {
      const Match& m = p_.matches_[i];
      w.begin_object();
      w.key("match");
      // Clamping keeps substr within the searched bytes; the "start" and "end" numbers below are
      // written unclamped.
      const uint64_t s = std::min<uint64_t>(m.start(), from_start.size());
      const uint64_t e = std::min<uint64_t>(m.end(), from_start.size());
      write_json_data(w, from_start.substr(s, e - s));
      // The key depends on the setting alone, so a submatch without a matching range gets an empty
      // text rather than no key.
      if (p_.config_.replacement) {
        w.key("replacement");
        std::string_view text;
        if (replaced && i < replaced->ranges.size()) {
          const Match& rr = replaced->ranges[i];
          text = replaced->bytes.substr(rr.start(), rr.len());
        }
        write_json_data(w, text);
      }
      // Relative to the start of "lines", not of the input: add absolute_offset to get the
      // position in the input.
      w.key("start");
      w.number(m.start());
      w.key("end");
      w.number(m.end());
      w.end_object();
    }
    w.end_array();
    end_message(w);
    return p_.write_message();
  }

  JsonPrinter<W>& p_;
  const M& matcher_;
  std::optional<std::string> path_;
  MatchReplacer<M> replacer_;
  MonotonicClock::time_point start_;
  uint64_t match_count_ = 0;
  bool begin_written_ = false;
  std::optional<uint64_t> binary_offset_;
  // Filled from the start and not reset in this class, which is why the callbacks dereference it
  // unchecked.
  std::optional<SearchStats> stats_ = SearchStats();
};

}  // namespace quenn_printer
