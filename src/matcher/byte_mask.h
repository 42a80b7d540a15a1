// ByteMask: a set of byte values, one bit per byte.
#pragma once

#include <array>
#include <cstdint>

namespace quenn_matcher {

// Byte b is a member when bit (b % 64) of word (b / 64) is set.
class ByteMask {
 public:
  constexpr ByteMask() = default;
  static constexpr ByteMask all() {
    ByteMask m;
    for (auto& w : m.words_) w = ~std::uint64_t{0};
    return m;
  }

  constexpr bool contains(std::uint8_t b) const { return (words_[b >> 6] >> (b & 63)) & 1; }
  constexpr void insert(std::uint8_t b) { words_[b >> 6] |= std::uint64_t{1} << (b & 63); }
  constexpr void remove(std::uint8_t b) { words_[b >> 6] &= ~(std::uint64_t{1} << (b & 63)); }
  constexpr bool is_empty() const {
    return (words_[0] | words_[1] | words_[2] | words_[3]) == 0;
  }
  constexpr const std::array<std::uint64_t, 4>& words() const { return words_; }

  friend constexpr bool operator==(const ByteMask&, const ByteMask&) = default;

 private:
  std::array<std::uint64_t, 4> words_{};
};

}  // namespace quenn_matcher
