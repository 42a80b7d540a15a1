// Literals are sorted into eight buckets so that similar ones share a bucket; a byte of the
// mask is the set of buckets whose literals may start at that position.
#include "rx/prefilter/teddy.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "rx/prefilter/byte_search.h"

namespace rx::prefilter {

bool Teddy::usable(const std::vector<std::string>& literals) {
  if (literals.size() < 2 || literals.size() > kMaxLiterals || !cpu_has_avx2()) return false;
  return std::none_of(literals.begin(), literals.end(), [](const std::string& l) { return l.empty(); });
}

Teddy::Teddy(const std::vector<std::string>& literals, const std::array<uint8_t, 256>& ranks)
    : literals_(literals) {
  size_t min_len = SIZE_MAX;
  for (const auto& l : literals) {
    min_len = std::min(min_len, l.size());
    max_len_ = std::max(max_len_, l.size());
  }
  fingerprint_ = std::min<size_t>(min_len, 3);
  // The fingerprint may sit anywhere inside the shortest literal: take the place whose
  // bytes are rarest, so fewer positions need confirming.
  uint64_t best = UINT64_MAX;
  for (size_t off = 0; off + fingerprint_ <= min_len; ++off) {
    uint64_t cost = 0;
    for (const auto& l : literals)
      for (size_t k = 0; k < fingerprint_; ++k) cost += ranks[static_cast<uint8_t>(l[off + k])];
    if (cost < best) {
      best = cost;
      offset_ = off;
    }
  }
  std::vector<uint32_t> order(literals.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return literals[a] < literals[b]; });
  const size_t per = (order.size() + 7) / 8;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t idx = order[i];
    const size_t b = i / per;
    bucket_members_[b].push_back(idx);
    for (size_t k = 0; k < fingerprint_; ++k) {
      const uint8_t c = static_cast<uint8_t>(literals[idx][offset_ + k]);
      lo_[k][c & 0xF] |= static_cast<uint8_t>(1u << b);
      hi_[k][c >> 4] |= static_cast<uint8_t>(1u << b);
    }
  }
  for (auto& m : bucket_members_) std::sort(m.begin(), m.end());
  for (size_t k = 0; k < 3; ++k) {
    std::memcpy(lo_[k] + 16, lo_[k], 16);
    std::memcpy(hi_[k] + 16, hi_[k], 16);
  }
}

std::optional<LiteralMatch> Teddy::verify(const uint8_t* hay, size_t at, size_t to, uint32_t buckets) const {
  std::optional<LiteralMatch> best;
  while (buckets) {
    const int b = __builtin_ctz(buckets);
    buckets &= buckets - 1;
    for (uint32_t idx : bucket_members_[b]) {
      if (best && idx >= best->index) break;
      const std::string& l = literals_[idx];
      if (l.size() <= to - at && std::memcmp(hay + at, l.data(), l.size()) == 0) {
        best = LiteralMatch{at, at + l.size(), idx};
        break;
      }
    }
  }
  return best;
}

namespace {

__attribute__((target("avx2"))) inline __m256i candidates(const uint8_t* p, const uint8_t (*lo)[32],
                                                          const uint8_t (*hi)[32], size_t fp) {
  const __m256i nib = _mm256_set1_epi8(0x0F);
  __m256i res = _mm256_set1_epi8(static_cast<char>(0xFF));
  for (size_t k = 0; k < fp; ++k) {
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    __m256i l = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(lo[k])),
                                    _mm256_and_si256(c, nib));
    __m256i h = _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(hi[k])),
                                    _mm256_and_si256(_mm256_srli_epi16(c, 4), nib));
    res = _mm256_and_si256(res, _mm256_and_si256(l, h));
  }
  return res;
}

// Advances `at` block by block to the first block with a candidate and stores its mask.
__attribute__((target("avx2"))) bool scan(const uint8_t* hay, size_t& at, size_t last, const uint8_t (*lo)[32],
                                          const uint8_t (*hi)[32], size_t fp, uint32_t& nonzero,
                                          uint8_t* mask) {
  const __m256i zero = _mm256_setzero_si256();
  // Two blocks a step while nothing turns up.
  for (; at + 64 <= last; at += 64) {
    __m256i a = candidates(hay + at, lo, hi, fp);
    __m256i b = candidates(hay + at + 32, lo, hi, fp);
    __m256i any = _mm256_or_si256(a, b);
    if (!_mm256_testz_si256(any, any)) break;
  }
  for (; at + 32 <= last; at += 32) {
    __m256i res = candidates(hay + at, lo, hi, fp);
    nonzero = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(res, zero)));
    if (nonzero) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask), res);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<LiteralMatch> Teddy::find(const uint8_t* hay, size_t from, size_t to, const AhoCorasick& tail) const {
  size_t at = from;
  // Candidate starts are scanned through their fingerprint, offset_ bytes in; the loads
  // of a block read offset_ + fingerprint_ - 1 bytes past its last candidate.
  const size_t reach = offset_ + fingerprint_ - 1;
  const size_t last = to >= reach ? to - reach : 0;
  uint32_t nonzero = 0;
  alignas(32) uint8_t bytes[32];
  while (at + 32 <= last) {
    if (!scan(hay + offset_, at, last, lo_, hi_, fingerprint_, nonzero, bytes)) break;
    while (nonzero) {
      const int i = __builtin_ctz(nonzero);
      nonzero &= nonzero - 1;
      if (auto m = verify(hay, at + static_cast<size_t>(i), to, bytes[i])) return m;
    }
    at += 32;
  }
  // The tail: the automaton, from a point no match can straddle unseen.
  return tail.find(hay, at, to);
}

}  // namespace rx::prefilter
