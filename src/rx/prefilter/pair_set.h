// Search for a few literals by two byte positions they share: at each of two offsets the
// literals' bytes form a tiny set, so two vector compares per block find the candidate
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

  PairSet() = default;
  // None when no two offsets with small enough byte sets exist.
  static std::optional<PairSet> build(const std::vector<std::string>& literals, const std::array<uint8_t, 256>& ranks);

  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to, const AhoCorasick& tail) const;

 private:
  std::vector<std::string> literals_;
  size_t off1_ = 0, off2_ = 0;
  uint8_t set1_[kMaxSetSize] = {}, set2_[kMaxSetSize] = {};
  size_t n1_ = 0, n2_ = 0;
  size_t max_off_ = 0;
};

}  // namespace rx::prefilter
