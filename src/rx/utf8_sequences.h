// A range of code points as the shortest list of byte-range sequences whose byte strings
// are exactly the UTF-8 encodings of its members: the basis of byte automata for classes.
//
// The range is split at the encoding-length boundaries (7F, 7FF, FFFF) and around the
// surrogates, then at the points where a continuation byte stops spanning its full
// 80..BF range, until every piece is a product of byte ranges. The pieces come out in
// ascending order of code point, so the sequences never overlap and are sorted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rx/char_class.h"

namespace rx {

struct Utf8Sequence {
  std::array<ByteRange, 4> ranges{};
  uint8_t len = 0;

  std::span<const ByteRange> view() const { return {ranges.data(), len}; }
  // Whether `bytes` (exactly len bytes) is matched.
  bool matches(std::string_view bytes) const;
  // The ranges in reverse order, for automata that read the haystack backwards.
  void reverse();
  friend bool operator==(const Utf8Sequence& a, const Utf8Sequence& b) {
    return a.len == b.len && std::equal(a.ranges.begin(), a.ranges.begin() + a.len, b.ranges.begin());
  }
};

// Yields the sequences of one range one at a time without allocating per sequence.
class Utf8Sequences {
 public:
  Utf8Sequences(char32_t lo, char32_t hi);
  // False once the range is exhausted.
  bool next(Utf8Sequence& out);

 private:
  struct Piece {
    uint32_t lo, hi;
  };
  // At most a handful of pieces are pending at any time.
  std::array<Piece, 16> stack_{};
  size_t depth_ = 0;
};

// Every sequence of the range, in order.
std::vector<Utf8Sequence> utf8_sequences(char32_t lo, char32_t hi);

}  // namespace rx
