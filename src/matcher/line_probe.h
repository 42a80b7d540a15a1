// LineProbe: the answer of a matcher's candidate-line probe over a buffer of many lines.
#pragma once

#include <cstdint>

namespace quenn_matcher {

// The line that holds pos is the one that starts after the last terminator byte before
// pos and ends with the first terminator byte at or after pos.
class LineProbe {
 public:
  enum class Kind : std::uint8_t {
    Certain,   // a match of the pattern ends at pos: the line matches
    Possible,  // a match of a looser pattern ends at pos: confirm the line with has_match
  };

  static constexpr LineProbe certain(std::uint64_t pos) { return LineProbe(Kind::Certain, pos); }
  static constexpr LineProbe possible(std::uint64_t pos) { return LineProbe(Kind::Possible, pos); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_certain() const { return kind_ == Kind::Certain; }
  constexpr std::uint64_t pos() const { return pos_; }

  friend constexpr bool operator==(const LineProbe&, const LineProbe&) = default;

 private:
  constexpr LineProbe(Kind kind, std::uint64_t pos) : kind_(kind), pos_(pos) {}
  Kind kind_;
  std::uint64_t pos_;
};

}  // namespace quenn_matcher
