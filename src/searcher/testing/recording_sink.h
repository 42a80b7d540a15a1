// RecordingSink: a sink for tests that records every event as one line of text and can
// answer stop or fail at a chosen event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/str_cat.h"
#include "searcher/sink.h"

namespace quenn_searcher::testing {

// The events as text, e.g. "match 3@10 \"foo\\n\"" (line 3, absolute offset 10),
// "before -@4 \"x\\n\"" (no line number), "break", "binary 7", "start", "end 7 12".
class RecordingSink : public SinkDefaults {
 public:
  enum class Answer { GoOn, Stop, Fail };

  std::vector<std::string> events;
  // Fields of the last LineMatch, for tests of the record itself.
  std::optional<LineMatch> last_match;
  std::string last_match_buffer;

  // Answer `answer` to the event with this index in `events` (0-based; counted as the
  // event is recorded), GoOn to every other.
  void answer_at(std::size_t index, Answer answer) {
    answer_index_ = index;
    answer_ = answer;
  }
  // Once on_binary_data was called, answer stop to the next match (after recording it)
  // and go on to context lines, as a printer does that stops printing at the first match
  // after binary data.
  bool stop_at_match_after_binary = false;

  SinkResult on_search_start(const SearcherView&) { return record("start"); }

  SinkResult on_match(const SearcherView&, const LineMatch& m) {
    last_match = m;
    last_match_buffer.assign(m.buffer);
    const bool refuse = stop_at_match_after_binary && saw_binary_;
    SinkResult r = record(base::str_cat("match ", number(m.line_number), "@", m.absolute_offset,
                                        " ", base::debug_bytes(m.lines)));
    if (refuse && r.is_go_on()) return SinkResult::stop();
    return r;
  }

  SinkResult on_context(const SearcherView&, const ContextLine& c) {
    const char* kind = c.kind == ContextKind::Before  ? "before"
                       : c.kind == ContextKind::After ? "after"
                                                      : "passthru";
    return record(base::str_cat(kind, " ", number(c.line_number), "@", c.absolute_offset, " ",
                                base::debug_bytes(c.lines)));
  }

  SinkResult on_context_break(const SearcherView&) { return record("break"); }

  SinkResult on_binary_data(const SearcherView&, uint64_t offset) {
    saw_binary_ = true;
    return record(base::str_cat("binary ", offset));
  }

  base::Result<void> on_search_end(const SearcherView&, const SearchEnd& end) {
    events.push_back(base::str_cat("end ", number(end.binary_offset), " ", end.byte_count));
    return {};
  }

 private:
  static std::string number(std::optional<uint64_t> n) {
    return n ? base::str_cat(*n) : std::string("-");
  }

  SinkResult record(std::string event) {
    const std::size_t index = events.size();
    events.push_back(std::move(event));
    if (answer_index_ && *answer_index_ == index) {
      switch (answer_) {
        case Answer::GoOn:
          break;
        case Answer::Stop:
          return SinkResult::stop();
        case Answer::Fail:
          return base::Error::msg(base::str_cat("sink failed at event ", index));
      }
    }
    return SinkResult::go_on();
  }

  std::optional<std::size_t> answer_index_;
  Answer answer_ = Answer::GoOn;
  bool saw_binary_ = false;
};

static_assert(SearchSink<RecordingSink>);

}  // namespace quenn_searcher::testing
