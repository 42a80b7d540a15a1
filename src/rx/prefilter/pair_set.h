// Search for a few literals by two or three byte positions they share: at each offset the
// literals' bytes form a tiny set, so a few vector compares per block find the candidate
// starts, which memcmp then confirms. Cheaper per byte than the nibble masks when it fits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "rx/prefilter/aho_corasick.h"

namespace rx::prefilter {

class PairSet {
 public:
  static constexpr size_t kMaxLiterals = 8;
  static constexpr size_t kMaxSetSize = 3;
  static constexpr uint8_t kMaxRank = 200;  // bytes at least this common are not used
  // With a third column to thin out the candidates, bytes up to this common are used.
  static constexpr uint8_t kMaxRank3 = 250;

  PairSet() = default;
  // None when no two (or three) offsets with small and rare enough byte sets exist.
  static std::optional<PairSet> build(std::span<const std::string_view> literals,
                                      const std::array<uint8_t, 256>& ranks);

  // Calls verify(at) at every candidate start in [from, to) in order, until it returns a
  // match. Spans too short for a vector are left to the caller from `tail`.
  template <class Verify>
  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to, size_t& tail, Verify&& verify) const {
    size_t at = from;
    const size_t last = to > max_off_ ? to - max_off_ : 0;
    while (at + 32 <= last) {
      uint32_t mask = scan(hay, at, last);
      if (!mask) break;
      while (mask) {
        const size_t p = at + static_cast<size_t>(__builtin_ctz(mask));
        mask &= mask - 1;
        if (auto m = verify(p)) return m;
      }
      at += 32;
    }
    tail = at;
    return std::nullopt;
  }

  // The earliest literal that occurs at `at` and whose end `accept` takes.
  template <class Accept>
  std::optional<LiteralMatch> verify(const uint8_t* hay, size_t at, size_t to, Accept&& accept) const {
    for (uint32_t i = 0; i < literals_.size(); ++i) {
      const std::string& l = literals_[i];
      if (l.size() <= to - at && std::memcmp(hay + at, l.data(), l.size()) == 0 && accept(at + l.size()))
        return LiteralMatch{at, at + l.size(), i};
    }
    return std::nullopt;
  }

 private:
  // Candidate starts in the first block from `at` that has any, as a bit mask.
  uint32_t scan(const uint8_t* hay, size_t& at, size_t last) const;

  std::vector<std::string> literals_;
  size_t columns_ = 2;
  size_t off_[3] = {};
  uint8_t set_[3][kMaxSetSize] = {};
  size_t max_off_ = 0;
};

}  // namespace rx::prefilter
