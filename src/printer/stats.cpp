// Search statistics and durations.
#include "printer/stats.h"

#include <cstdio>

#include "base/fatal.h"

namespace quenn_printer {

// Sums durations and counters and turns them into JSON. A Duration keeps its nanos below one
// second: from_std sets this up and add restores it with a carry, so one length of time has one
// form and compares equal. SearchStats::add leaves the time to Duration::add and sums the counters
// itself. to_json_value builds a tree while write_json streams the same members, so a new counter
// has to be entered in all three.
Duration Duration::from_std(std::chrono::nanoseconds d) {
  // A negative count would become a huge unsigned number of seconds, so it is taken as zero.
  int64_t ns = d.count() < 0 ? 0 : d.count();
  return Duration{static_cast<uint64_t>(ns / 1000000000), static_cast<uint32_t>(ns % 1000000000)};
}

void Duration::add(const Duration& other) {
  bool overflow = __builtin_add_overflow(secs, other.secs, &secs);
  // Two values below 1000000000 add up to less than 2000000000, which fits 32 bits and needs at
  // most one carry.
  nanos += other.nanos;
  if (nanos >= 1000000000u) {
    nanos -= 1000000000u;
    // The carry can overflow alone, when secs is already at its maximum, so its flag joins the
    // first one.
    overflow |= __builtin_add_overflow(secs, uint64_t{1}, &secs);
  }
  VLK_ASSERT(!overflow, "overflow when adding durations");
}

std::string human_duration(const Duration& d) {
  double secs = static_cast<double>(d.secs) + static_cast<double>(d.nanos) / 1e9;
  // The largest 64-bit second count has 20 digits, so the text takes at most 28 characters.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.6fs", secs);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void SearchStats::add(const SearchStats& other) {
  elapsed_.add(other.elapsed_);
  searches_ += other.searches_;
  searches_with_match_ += other.searches_with_match_;
  bytes_searched_ += other.bytes_searched_;
  bytes_printed_ += other.bytes_printed_;
  matched_lines_ += other.matched_lines_;
  matches_ += other.matches_;
}

base::JsonValue SearchStats::to_json_value() const {
  base::JsonValue::Object elapsed{{"secs", base::JsonValue(elapsed_.secs)},
                                  {"nanos", base::JsonValue(uint64_t{elapsed_.nanos})},
                                  {"human", base::JsonValue(human_duration(elapsed_))}};
  base::JsonValue::Object o{{"elapsed", base::JsonValue(std::move(elapsed))},
                            {"searches", base::JsonValue(searches_)},
                            {"searches_with_match", base::JsonValue(searches_with_match_)},
                            {"bytes_searched", base::JsonValue(bytes_searched_)},
                            {"bytes_printed", base::JsonValue(bytes_printed_)},
                            {"matched_lines", base::JsonValue(matched_lines_)},
                            {"matches", base::JsonValue(matches_)}};
  return base::JsonValue(std::move(o));
}

void SearchStats::write_json(base::JsonWriter& w) const {
  w.begin_object();
  w.key("elapsed");
  w.begin_object();
  w.key("secs");
  w.number(elapsed_.secs);
  w.key("nanos");
  w.number(uint64_t{elapsed_.nanos});
  w.key("human");
  w.string(human_duration(elapsed_));
  w.end_object();
  w.key("searches");
  w.number(searches_);
  w.key("searches_with_match");
  w.number(searches_with_match_);
  w.key("bytes_searched");
  w.number(bytes_searched_);
  w.key("bytes_printed");
  w.number(bytes_printed_);
  w.key("matched_lines");
  w.number(matched_lines_);
  w.key("matches");
  w.number(matches_);
  w.end_object();
}

}  // namespace quenn_printer
