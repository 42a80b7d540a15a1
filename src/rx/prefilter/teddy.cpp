// Literals are sorted into eight buckets so that similar ones share a bucket; a byte of the
// mask is the set of buckets whose literals may start at that position.
#include "rx/prefilter/teddy.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;

bool Teddy::usable(std::span<const std::string_view> literals) {
  if (literals.size() < 2 || literals.size() > kMaxLiterals || !cpu_has_avx2()) return false;
  return std::none_of(literals.begin(), literals.end(), [](std::string_view l) { return l.empty(); });
}

Teddy::Teddy(std::span<const std::string_view> literals, const std::array<uint8_t, 256>& ranks)
    : literals_(literals.begin(), literals.end()) {
  size_t min_len = SIZE_MAX;
  for (const auto& l : literals) min_len = std::min(min_len, l.size());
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
    bucket_members_[i / per].push_back(idx);
    for (size_t k = 0; k < fingerprint_; ++k) add(i / per, k, static_cast<uint8_t>(literals[idx][offset_ + k]));
  }
  for (auto& m : bucket_members_) std::sort(m.begin(), m.end());
}

namespace {

constexpr size_t kMaxLeading = 64;

// The first `n` bytes of every way of writing `lit` (all of it when shorter), distinct;
// false when there are more than kMaxLeading.
bool leading_bytes(const LiteralSet& set, const std::vector<uint32_t>& lit, size_t n, std::vector<std::string>& out) {
  out.assign(1, std::string());
  for (uint32_t u : lit) {
    std::vector<std::string> next;
    bool grew = false;
    for (const std::string& p : out) {
      if (p.size() >= n) {
        next.push_back(p);
        continue;
      }
      grew = true;
      for (const std::string& e : set.units()[u]) next.push_back((p + e).substr(0, n));
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.size() > kMaxLeading) return false;
    out = std::move(next);
    if (!grew) break;
  }
  return true;
}

// Bytes in the shortest way of writing the literals.
size_t shortest_bytes(const LiteralSet& set) {
  size_t least = SIZE_MAX;
  for (const auto& lit : set.literals()) {
    size_t n = 0;
    for (uint32_t u : lit) {
      size_t m = SIZE_MAX;
      for (const std::string& e : set.units()[u]) m = std::min(m, e.size());
      n += m;
    }
    least = std::min(least, n);
  }
  return least;
}

}  // namespace

bool Teddy::usable(const LiteralSet& set) {
  if (set.size() < 1 || set.size() > kMaxLiterals || !cpu_has_avx2()) return false;
  const size_t n = shortest_bytes(set);
  if (n == 0) return false;
  std::vector<std::string> lead;
  for (const auto& lit : set.literals())
    if (!leading_bytes(set, lit, std::min<size_t>(n, 3), lead)) return false;
  return true;
}

Teddy::Teddy(const LiteralSet& set) {
  fingerprint_ = std::min<size_t>(shortest_bytes(set), 3);
  // Encodings of a unit may differ in length, so only a literal's start has a known
  // place: the fingerprint sits there.
  offset_ = 0;
  std::vector<std::string> keys(set.size());
  for (size_t i = 0; i < set.size(); ++i)
    for (uint32_t u : set.literals()[i]) keys[i] += set.units()[u][0];
  std::vector<uint32_t> order(set.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  const size_t per = (order.size() + 7) / 8;
  std::vector<std::string> lead;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t idx = order[i];
    bucket_members_[i / per].push_back(idx);
    leading_bytes(set, set.literals()[idx], fingerprint_, lead);
    for (const std::string& p : lead)
      for (size_t k = 0; k < fingerprint_; ++k) add(i / per, k, static_cast<uint8_t>(p[k]));
  }
  for (auto& m : bucket_members_) std::sort(m.begin(), m.end());
}

// Each mask holds its 16 entries twice, once per 128-bit lane of the shuffle.
void Teddy::add(size_t bucket, size_t k, uint8_t c) {
  const auto bit = static_cast<uint8_t>(1u << bucket);
  lo_[k][c & 0xF] |= bit;
  hi_[k][c >> 4] |= bit;
  lo_[k][16 + (c & 0xF)] |= bit;
  hi_[k][16 + (c >> 4)] |= bit;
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

bool Teddy::scan(const uint8_t* hay, size_t& at, size_t last, uint32_t& nonzero, uint8_t* mask) const {
  return rx::prefilter::scan(hay + offset_, at, last, lo_, hi_, fingerprint_, nonzero, mask);
}

}  // namespace rx::prefilter
