// Match: the half-open byte range of one match within a haystack.
#pragma once

#include <cstdint>

#include "base/fatal.h"
#include "base/str_cat.h"

namespace quenn_matcher {

// Offsets are bytes from the start of the haystack that was searched; no text encoding is
// assumed. start == end is an empty match at that position. The invariant start <= end
// holds for every value: the constructor and the setters stop the program on a violation,
// so an engine that reports a reversed range is a bug, never an error value.
class Match {
 public:
  constexpr Match() = default;
  constexpr Match(std::uint64_t start, std::uint64_t end) : start_(start), end_(end) {
    if (start > end) [[unlikely]] base::fatal("assertion failed: start <= end");
  }

  constexpr std::uint64_t start() const { return start_; }
  constexpr std::uint64_t end() const { return end_; }
  constexpr std::uint64_t len() const { return end_ - start_; }
  constexpr bool is_empty() const { return start_ == end_; }

  // A copy with the start replaced.
  Match set_start(std::uint64_t new_start) const {
    if (new_start > end_) [[unlikely]] base::fatal(base::str_cat(new_start, " is not <= ", end_));
    Match m = *this;
    m.start_ = new_start;
    return m;
  }

  // A copy with the end replaced.
  Match set_end(std::uint64_t new_end) const {
    if (start_ > new_end) [[unlikely]] base::fatal(base::str_cat(start_, " is not <= ", new_end));
    Match m = *this;
    m.end_ = new_end;
    return m;
  }

  // A copy moved right by `amount`: turns an offset within a sub-slice into one within
  // the enclosing buffer.
  Match shifted(std::uint64_t amount) const {
    std::uint64_t s = 0, e = 0;
    if (__builtin_add_overflow(start_, amount, &s) || __builtin_add_overflow(end_, amount, &e))
        [[unlikely]]
      base::fatal("Match::shifted: offset overflow");
    Match m;
    m.start_ = s;
    m.end_ = e;
    return m;
  }

  friend constexpr bool operator==(const Match&, const Match&) = default;

  // For test output: "3..5".
  template <class Stream>
  friend Stream& operator<<(Stream& os, const Match& m) {
    return os << m.start_ << ".." << m.end_;
  }

 private:
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace quenn_matcher
