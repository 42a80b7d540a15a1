// Search for a few literals by two or three byte positions they share: at each offset the
// literals' bytes form a tiny set, so a few vector compares per block find the candidate
// starts, which memcmp then confirms. Cheaper per byte than the nibble masks when it fits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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
  static std::optional<PairSet> build(const std::vector<std::string>& literals, const std::array<uint8_t, 256>& ranks);

  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to, const AhoCorasick& tail) const;

 private:
  std::vector<std::string> literals_;
  size_t columns_ = 2;
  size_t off_[3] = {};
  uint8_t set_[3][kMaxSetSize] = {};
  size_t max_off_ = 0;
};

}  // namespace rx::prefilter
