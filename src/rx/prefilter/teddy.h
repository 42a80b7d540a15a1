// SIMD multi-literal search for small sets: nibble-mask fingerprints of each literal's
// first bytes flag candidate positions 32 at a time; candidates are confirmed by memcmp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rx/prefilter/aho_corasick.h"

namespace rx::prefilter {

class Teddy {
 public:
  static constexpr size_t kMaxLiterals = 64;
  // Usable for 2 to kMaxLiterals non-empty literals on a machine with AVX2.
  static bool usable(const std::vector<std::string>& literals);

  Teddy() = default;
  Teddy(const std::vector<std::string>& literals, const std::array<uint8_t, 256>& ranks);

  // Leftmost-first, like AhoCorasick::find. Spans too short for a vector fall back to
  // the automaton given.
  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to, const AhoCorasick& tail) const;

 private:
  std::optional<LiteralMatch> verify(const uint8_t* hay, size_t at, size_t to, uint32_t buckets) const;

  std::vector<std::string> literals_;
  std::vector<uint32_t> bucket_members_[8];  // literal indexes, ascending
  size_t fingerprint_ = 1;                   // bytes compared by the masks (1 to 3)
  size_t offset_ = 0;                        // where in each literal they start
  size_t max_len_ = 0;
  alignas(32) uint8_t lo_[3][32] = {};
  alignas(32) uint8_t hi_[3][32] = {};
};

}  // namespace rx::prefilter
