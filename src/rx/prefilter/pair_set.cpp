// Offsets are chosen by the frequency ranks of their bytes, the rarest pair winning.
#include "rx/prefilter/pair_set.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;

std::optional<PairSet> PairSet::build(std::span<const std::string_view> literals,
                                      const std::array<uint8_t, 256>& ranks) {
  if (literals.size() < 2 || literals.size() > kMaxLiterals || !cpu_has_avx2()) return std::nullopt;
  size_t min_len = SIZE_MAX;
  for (const auto& l : literals) min_len = std::min(min_len, l.size());
  if (min_len < 2) return std::nullopt;
  struct Column {
    size_t off;
    std::vector<uint8_t> bytes;
    uint32_t cost;  // how often one of its bytes turns up
    uint8_t max_rank;
  };
  std::vector<Column> cols;
  for (size_t off = 0; off < min_len; ++off) {
    Column c{off, {}, 0, 0};
    for (const auto& l : literals) {
      uint8_t b = static_cast<uint8_t>(l[off]);
      if (std::find(c.bytes.begin(), c.bytes.end(), b) == c.bytes.end()) c.bytes.push_back(b);
    }
    if (c.bytes.size() > kMaxSetSize) continue;
    for (uint8_t b : c.bytes) {
      c.cost += 1u << (ranks[b] / 16);
      c.max_rank = std::max(c.max_rank, ranks[b]);
    }
    if (c.max_rank >= kMaxRank3) continue;
    cols.push_back(std::move(c));
  }
  // Two common bytes side by side are common too: then the nibble masks, comparing three
  // bytes per literal, stop less often, unless a third column thins the candidates out.
  std::vector<Column> rare;
  for (const Column& c : cols)
    if (c.max_rank < kMaxRank) rare.push_back(c);
  const size_t columns = rare.size() >= 2 ? 2 : cols.size() >= 3 ? 3 : 0;
  if (columns == 0) return std::nullopt;
  if (columns == 2) cols = std::move(rare);
  // Greedily by cost; a neighbour of a column taken counts four times as much, since bytes
  // side by side go together (the "ll" and "lo" of words).
  std::vector<Column> picked;
  while (picked.size() < columns) {
    size_t best = 0;
    uint64_t best_cost = UINT64_MAX;
    for (size_t i = 0; i < cols.size(); ++i) {
      uint64_t cost = cols[i].cost;
      for (const Column& q : picked) {
        if (q.off == cols[i].off) cost = UINT64_MAX;
        else if (q.off + 1 == cols[i].off || cols[i].off + 1 == q.off) cost *= 4;
      }
      if (cost < best_cost) {
        best_cost = cost;
        best = i;
      }
    }
    picked.push_back(cols[best]);
  }
  cols = std::move(picked);
  PairSet p;
  p.literals_.assign(literals.begin(), literals.end());
  p.columns_ = columns;
  for (size_t k = 0; k < columns; ++k) {
    p.off_[k] = cols[k].off;
    const auto& bytes = cols[k].bytes;
    std::copy(bytes.begin(), bytes.end(), p.set_[k]);
    // Unused slots repeat a member so the compares need no count.
    for (size_t i = bytes.size(); i < kMaxSetSize; ++i) p.set_[k][i] = p.set_[k][0];
    p.max_off_ = std::max(p.max_off_, p.off_[k]);
  }
  return p;
}

namespace {

struct ColumnMask {
  __m256i a, b, c;
};

__attribute__((target("avx2"))) inline ColumnMask column_mask(const uint8_t* set) {
  return {_mm256_set1_epi8(static_cast<char>(set[0])), _mm256_set1_epi8(static_cast<char>(set[1])),
          _mm256_set1_epi8(static_cast<char>(set[2]))};
}

__attribute__((target("avx2"))) inline __m256i member3(const uint8_t* p, const ColumnMask& m) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, m.a), _mm256_cmpeq_epi8(v, m.b)),
                         _mm256_cmpeq_epi8(v, m.c));
}

// Offsets of candidate starts in the first block from `at` that has any, as a bit mask.
template <size_t Columns>
__attribute__((target("avx2"))) uint32_t scan(const uint8_t* hay, size_t& at, size_t last, const size_t* off,
                                              const uint8_t (*sets)[PairSet::kMaxSetSize]) {
  const ColumnMask m0 = column_mask(sets[0]), m1 = column_mask(sets[1]), m2 = column_mask(sets[Columns - 1]);
  for (; at + 32 <= last; at += 32) {
    __m256i hit = _mm256_and_si256(member3(hay + at + off[0], m0), member3(hay + at + off[1], m1));
    if constexpr (Columns == 3) hit = _mm256_and_si256(hit, member3(hay + at + off[2], m2));
    if (const auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit))) return mask;
  }
  return 0;
}

}  // namespace

uint32_t PairSet::scan(const uint8_t* hay, size_t& at, size_t last) const {
  return columns_ == 3 ? rx::prefilter::scan<3>(hay, at, last, off_, set_)
                       : rx::prefilter::scan<2>(hay, at, last, off_, set_);
}

}  // namespace rx::prefilter
