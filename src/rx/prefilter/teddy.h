// SIMD multi-literal search for small sets: nibble-mask fingerprints of each literal's
// first bytes flag candidate positions 32 at a time; the caller confirms each candidate.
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
#include "rx/prefilter/literal_set.h"

namespace rx::prefilter {

class Teddy {
 public:
  static constexpr size_t kMaxLiterals = 64;
  // Usable for 2 to kMaxLiterals non-empty literals on a machine with AVX2.
  static bool usable(std::span<const std::string_view> literals);
  // Usable for 1 to kMaxLiterals literals of units whose first bytes, over every way of
  // writing them, are few enough to enumerate.
  static bool usable(const LiteralSet& set);

  Teddy() = default;
  Teddy(std::span<const std::string_view> literals, const std::array<uint8_t, 256>& ranks);
  // Fingerprints over every encoding of the first units; candidates need a check that
  // knows the units (the automaton's anchored search).
  explicit Teddy(const LiteralSet& set);

  // Calls verify(at, buckets) at every candidate start in [from, to) in order, until it
  // returns a match. Spans too short for a vector are left to the caller from `tail`.
  template <class Verify>
  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to, size_t& tail, Verify&& verify) const {
    size_t at = from;
    // Candidate starts are scanned through their fingerprint, offset_ bytes in; the loads
    // of a block read offset_ + fingerprint_ - 1 bytes past its last candidate.
    const size_t reach = offset_ + fingerprint_ - 1;
    const size_t last = to >= reach ? to - reach : 0;
    uint32_t nonzero = 0;
    alignas(32) uint8_t bytes[32];
    while (at + 32 <= last) {
      if (!scan(hay, at, last, nonzero, bytes)) break;
      while (nonzero) {
        const int i = __builtin_ctz(nonzero);
        nonzero &= nonzero - 1;
        if (auto m = verify(at + static_cast<size_t>(i), static_cast<uint32_t>(bytes[i]))) return m;
      }
      at += 32;
    }
    tail = at;
    return std::nullopt;
  }

  // The earliest literal of the candidate's buckets that occurs at `at` and whose end
  // `accept` takes.
  template <class Accept>
  std::optional<LiteralMatch> verify(const uint8_t* hay, size_t at, size_t to, uint32_t buckets,
                                     Accept&& accept) const {
    std::optional<LiteralMatch> best;
    while (buckets) {
      const int b = __builtin_ctz(buckets);
      buckets &= buckets - 1;
      for (uint32_t idx : bucket_members_[b]) {
        if (best && idx >= best->index) break;
        const std::string& l = literals_[idx];
        if (l.size() <= to - at && std::memcmp(hay + at, l.data(), l.size()) == 0 && accept(at + l.size())) {
          best = LiteralMatch{at, at + l.size(), idx};
          break;
        }
      }
    }
    return best;
  }

 private:
  // Advances `at` block by block to the first block with a candidate and stores its mask.
  bool scan(const uint8_t* hay, size_t& at, size_t last, uint32_t& nonzero, uint8_t* mask) const;
  void add(size_t bucket, size_t k, uint8_t byte);

  std::vector<std::string> literals_;
  std::vector<uint32_t> bucket_members_[8];  // literal indexes, ascending
  size_t fingerprint_ = 1;                   // bytes compared by the masks (1 to 3)
  size_t offset_ = 0;                        // where in each literal they start
  alignas(32) uint8_t lo_[3][32] = {};
  alignas(32) uint8_t hi_[3][32] = {};
};

}  // namespace rx::prefilter
