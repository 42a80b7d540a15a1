// Offsets are chosen by the frequency ranks of their bytes, the rarest pair winning.
#include "rx/prefilter/pair_set.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "rx/prefilter/byte_search.h"

namespace rx::prefilter {

std::optional<PairSet> PairSet::build(const std::vector<std::string>& literals, const std::array<uint8_t, 256>& ranks) {
  if (literals.size() < 2 || literals.size() > kMaxLiterals || !cpu_has_avx2()) return std::nullopt;
  size_t min_len = SIZE_MAX;
  for (const auto& l : literals) min_len = std::min(min_len, l.size());
  if (min_len < 2) return std::nullopt;
  struct Column {
    size_t off;
    std::vector<uint8_t> bytes;
    uint32_t cost;  // how often one of its bytes turns up
  };
  std::vector<Column> cols;
  for (size_t off = 0; off < min_len; ++off) {
    Column c{off, {}, 0};
    for (const auto& l : literals) {
      uint8_t b = static_cast<uint8_t>(l[off]);
      if (std::find(c.bytes.begin(), c.bytes.end(), b) == c.bytes.end()) c.bytes.push_back(b);
    }
    if (c.bytes.size() > kMaxSetSize) continue;
    // Two common bytes side by side are common too: then the nibble masks, comparing three
    // bytes per literal, stop less often.
    if (std::any_of(c.bytes.begin(), c.bytes.end(), [&](uint8_t b) { return ranks[b] >= kMaxRank; })) continue;
    for (uint8_t b : c.bytes) c.cost += 1u << (ranks[b] / 16);
    cols.push_back(std::move(c));
  }
  if (cols.size() < 2) return std::nullopt;
  std::sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.cost < b.cost; });
  PairSet p;
  p.literals_ = literals;
  p.off1_ = cols[0].off;
  p.off2_ = cols[1].off;
  p.n1_ = cols[0].bytes.size();
  p.n2_ = cols[1].bytes.size();
  std::copy(cols[0].bytes.begin(), cols[0].bytes.end(), p.set1_);
  std::copy(cols[1].bytes.begin(), cols[1].bytes.end(), p.set2_);
  // Unused slots repeat a member so the compares need no count.
  for (size_t i = p.n1_; i < kMaxSetSize; ++i) p.set1_[i] = p.set1_[0];
  for (size_t i = p.n2_; i < kMaxSetSize; ++i) p.set2_[i] = p.set2_[0];
  p.max_off_ = std::max(p.off1_, p.off2_);
  return p;
}

namespace {

__attribute__((target("avx2"))) inline __m256i member3(__m256i v, __m256i a, __m256i b, __m256i c) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b)),
                         _mm256_cmpeq_epi8(v, c));
}

// Offsets of candidate starts in the first block from `at` that has any, as a bit mask.
__attribute__((target("avx2"))) uint32_t scan(const uint8_t* hay, size_t& at, size_t last, size_t off1,
                                              size_t off2, const uint8_t* s1, const uint8_t* s2) {
  const __m256i a1 = _mm256_set1_epi8(static_cast<char>(s1[0])), b1 = _mm256_set1_epi8(static_cast<char>(s1[1])),
                c1 = _mm256_set1_epi8(static_cast<char>(s1[2]));
  const __m256i a2 = _mm256_set1_epi8(static_cast<char>(s2[0])), b2 = _mm256_set1_epi8(static_cast<char>(s2[1])),
                c2 = _mm256_set1_epi8(static_cast<char>(s2[2]));
  for (; at + 32 <= last; at += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + off1));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + at + off2));
    uint32_t mask = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(member3(x, a1, b1, c1), member3(y, a2, b2, c2))));
    if (mask) return mask;
  }
  return 0;
}

}  // namespace

std::optional<LiteralMatch> PairSet::find(const uint8_t* hay, size_t from, size_t to, const AhoCorasick& tail) const {
  size_t at = from;
  const size_t last = to > max_off_ ? to - max_off_ : 0;
  while (at + 32 <= last) {
    uint32_t mask = scan(hay, at, last, off1_, off2_, set1_, set2_);
    if (!mask) break;
    while (mask) {
      const size_t p = at + static_cast<size_t>(__builtin_ctz(mask));
      mask &= mask - 1;
      for (uint32_t i = 0; i < literals_.size(); ++i) {
        const std::string& l = literals_[i];
        if (l.size() <= to - p && std::memcmp(hay + p, l.data(), l.size()) == 0) return LiteralMatch{p, p + l.size(), i};
      }
    }
    at += 32;
  }
  return tail.find(hay, at, to);
}

}  // namespace rx::prefilter
