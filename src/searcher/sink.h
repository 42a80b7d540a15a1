// The interface through which a search reports one input to a printer: the sink
// concept, its defaults, the event records and the three-outcome answer.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "matcher/line_terminator.h"
#include "matcher/match.h"
#include "searcher/binary_detection.h"

namespace quenn_searcher {

// The answer of every sink operation but on_search_end, and of every step of the search
// core that can reach the sink: go on, stop (the input's search ends, not an error), or
// an I/O error (the search ends at once, without on_search_end).
class [[nodiscard]] SinkResult {
 public:
  static SinkResult go_on() { return SinkResult(true); }
  static SinkResult stop() { return SinkResult(false); }
  // go on for true, stop for false.
  static SinkResult from_bool(bool go) { return SinkResult(go); }
  // go on, or the error of a failed write.
  static SinkResult from(base::Result<void>&& written) {
    if (written) return go_on();
    return SinkResult(std::move(written.error()));
  }

  SinkResult(base::Error error) : r_(std::unexpected(std::move(error))) {}
  SinkResult(std::unexpected<base::Error> error) : r_(std::move(error)) {}

  bool is_go_on() const { return r_.has_value() && *r_; }
  bool is_stop() const { return r_.has_value() && !*r_; }
  bool is_error() const { return !r_.has_value(); }

  const base::Error& error() const& { return r_.error(); }
  base::Error&& error() && { return std::move(r_.error()); }

  // The answer as a plain result: true to go on, false to stop.
  const base::Result<bool>& result() const& { return r_; }
  base::Result<bool>&& result() && { return std::move(r_); }

 private:
  explicit SinkResult(bool go) : r_(go) {}
  base::Result<bool> r_;
};

// What the search core and the sinks read of the searcher during one search. The
// searcher builds one from its settings and the search's matcher before each search and
// hands it to the core, which keeps its own copy and passes that, read-only, to every
// sink operation. It is a plain value so that sinks never depend on the Searcher type;
// a sink never changes it.
struct SearcherView {
  quenn_matcher::LineTerminator line_terminator;
  bool invert_match = false;
  bool line_number = false;
  bool passthru = false;
  bool stop_on_nonmatch = false;
  bool multi_line = false;
  // multi_line is on and the search's matcher may match the line terminator: the
  // whole-input strategy runs instead of the line paths.
  bool multi_line_active = false;
  // Absent: no limit on matching lines.
  std::optional<uint64_t> max_count;
  uint64_t after_context = 0;
  uint64_t before_context = 0;
  BinaryDetection binary_detection;
};

// One match event. Views are valid only during the call; a sink that needs the bytes
// later copies them.
struct LineMatch {
  // Number of the first line of `lines`, from 1; present exactly when line numbers are on.
  std::optional<uint64_t> line_number;
  // The matching line (or, in multi-line search, the merged lines), terminators
  // included; an input's unterminated last line comes without one.
  std::string_view lines;
  // The whole buffer being searched. Printers search it again for the match positions
  // inside lines_range, so that look-around sees the bytes around the lines.
  std::string_view buffer;
  // Offset of the first byte of `lines` from the start of the input.
  uint64_t absolute_offset = 0;
  // Where `lines` lies in `buffer`.
  quenn_matcher::Match lines_range;
  quenn_matcher::LineTerminator line_terminator;
};

enum class ContextKind : uint8_t {
  Before,    // shown before a match
  After,     // shown after a match
  Passthru,  // a non-matching line shown because passthru is on
};

// One context line; the view is valid only during the call.
struct ContextLine {
  std::optional<uint64_t> line_number;
  std::string_view lines;  // the line with its terminator (none on an unterminated last line)
  uint64_t absolute_offset = 0;
  ContextKind kind = ContextKind::Before;
};

// Given once, at the end of a search.
struct SearchEnd {
  // Absolute offset of the first binary byte, absent when none was found.
  std::optional<uint64_t> binary_offset;
  // Bytes searched, for the bytes_searched statistic.
  uint64_t byte_count = 0;
};

// A sink receives, for one input: on_search_start once; then on_match, on_context,
// on_context_break and on_binary_data (at most once) in the order the lines are reached;
// then on_search_end once, also after any operation answered stop, but not after an
// error of an operation. A stream cut short by a read error is searched as far as it
// came and ends with on_search_end before the search returns that error. Sinks are
// template parameters of the searcher, so every call is direct.
template <class S>
concept SearchSink = requires(S& sink, const SearcherView& searcher, const LineMatch& match,
                              const ContextLine& context, const SearchEnd& end, uint64_t offset) {
  { sink.on_search_start(searcher) } -> std::same_as<SinkResult>;
  { sink.on_match(searcher, match) } -> std::same_as<SinkResult>;
  { sink.on_context(searcher, context) } -> std::same_as<SinkResult>;
  { sink.on_context_break(searcher) } -> std::same_as<SinkResult>;
  { sink.on_binary_data(searcher, offset) } -> std::same_as<SinkResult>;
  { sink.on_search_end(searcher, end) } -> std::same_as<base::Result<void>>;
};

// The defaults of every operation but on_match: do nothing and go on. A sink derives
// from this and declares the operations it needs, which hide these; a default left in
// place is an inline no-op, so it costs nothing.
struct SinkDefaults {
  SinkResult on_search_start(const SearcherView&) { return SinkResult::go_on(); }
  SinkResult on_context(const SearcherView&, const ContextLine&) { return SinkResult::go_on(); }
  SinkResult on_context_break(const SearcherView&) { return SinkResult::go_on(); }
  SinkResult on_binary_data(const SearcherView&, uint64_t) { return SinkResult::go_on(); }
  base::Result<void> on_search_end(const SearcherView&, const SearchEnd&) { return {}; }
};

}  // namespace quenn_searcher
