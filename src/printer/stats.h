// Search statistics: elapsed time, inputs, bytes and matches of one or more searches.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/json_writer.h"

namespace quenn_printer {

// Whole seconds and nanoseconds (always below one second's worth).
struct Duration {
  uint64_t secs = 0;
  uint32_t nanos = 0;

  static Duration from_std(std::chrono::nanoseconds d);
  // Fatal when the seconds overflow.
  void add(const Duration& other);
  friend bool operator==(const Duration&, const Duration&) = default;
};

// The seconds with six decimals and "s", e.g. "2.005000s".
std::string human_duration(const Duration& d);

using MonotonicClock = std::chrono::steady_clock;

class SearchStats {
 public:
  const Duration& elapsed() const { return elapsed_; }
  uint64_t searches() const { return searches_; }
  uint64_t searches_with_match() const { return searches_with_match_; }
  uint64_t bytes_searched() const { return bytes_searched_; }
  uint64_t bytes_printed() const { return bytes_printed_; }
  uint64_t matched_lines() const { return matched_lines_; }
  uint64_t matches() const { return matches_; }

  void add_elapsed(const Duration& d) { elapsed_.add(d); }
  void add_elapsed_since(MonotonicClock::time_point start) {
    elapsed_.add(Duration::from_std(MonotonicClock::now() - start));
  }
  void add_searches(uint64_t n) { searches_ += n; }
  void add_searches_with_match(uint64_t n) { searches_with_match_ += n; }
  void add_bytes_searched(uint64_t n) { bytes_searched_ += n; }
  void add_bytes_printed(uint64_t n) { bytes_printed_ += n; }
  void add_matched_lines(uint64_t n) { matched_lines_ += n; }
  void add_matches(uint64_t n) { matches_ += n; }

  // Field-wise sum.
  void add(const SearchStats& other);

  // A generic JSON object (members end up sorted by name when written).
  base::JsonValue to_json_value() const;
  // The members in declared order, as the JSON end message carries them.
  void write_json(base::JsonWriter& w) const;

  friend bool operator==(const SearchStats&, const SearchStats&) = default;

 private:
  Duration elapsed_;
  uint64_t searches_ = 0;
  uint64_t searches_with_match_ = 0;
  uint64_t bytes_searched_ = 0;
  uint64_t bytes_printed_ = 0;
  uint64_t matched_lines_ = 0;
  uint64_t matches_ = 0;
};

}  // namespace quenn_printer
