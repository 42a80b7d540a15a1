// Packed-pair substring search: compare two needle bytes at their offsets 32 positions at a
// time; few candidates survive when the bytes are rare, and each is confirmed by memcmp.
#include "rx/prefilter/substring.h"

#include <immintrin.h>

#include <cstring>

#include "simd/byte_search.h"
#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;
using simd::find_byte;

// The table is a function-local static, filled once on first use, so the returned reference stays
// valid for later callers. With all ranks equal, the strict comparisons in the constructor leave
// the pair at offsets 0 and 1.
const ByteRanks& flat_ranks() {
  static const ByteRanks flat = [] {
    ByteRanks r{};
    r.fill(128);
    return r;
  }();
  return flat;
}

SubstringSearcher::SubstringSearcher(std::string_view needle, const ByteRanks& ranks, Method forced)
    : needle_(needle) {
  if (needle_.size() <= 1) {
    method_ = Method::Memchr;
    return;
  }
  method_ = forced;
  // packed_pair is compiled for AVX2, so a request for it on a CPU without AVX2 becomes memmem.
  if (method_ == Method::PackedPair && !cpu_has_avx2()) method_ = Method::Memmem;
  if (method_ == Method::Memchr) method_ = Method::PackedPair;
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  auto rank = [&](size_t i) { return ranks[static_cast<uint8_t>(needle_[i])]; };
  i1_ = 0;
  for (size_t i = 1; i < needle_.size(); ++i)
    if (rank(i) < rank(i1_)) i1_ = i;
  i2_ = i1_ == 0 ? 1 : 0;
  // Prefers a byte that differs from the first pick. For "hello" with ranks h=100, e=200, l=150,
  // o=160, i1_ is 0, and i2_ starts at 1 and moves to 2; the second l only ties, so it does not
  // replace it.
  for (size_t i = 0; i < needle_.size(); ++i)
    if (i != i1_ && needle_[i] != needle_[i1_] && rank(i) < rank(i2_)) i2_ = i;
  if (needle_[i2_] == needle_[i1_]) {
    for (size_t i = 0; i < needle_.size(); ++i)
      if (i != i1_) { i2_ = i; break; }
  }
}

namespace {

// Returns an offset relative to `h`, or SIZE_MAX. Both i1 and i2 must be below m: a block runs
// only if its 32 starts are all at most `last`, so its loads end by h + n.
__attribute__((target("avx2"))) size_t packed_pair(const uint8_t* h, size_t n, const uint8_t* nd, size_t m,
                                                   size_t i1, size_t i2) {
  if (n < m) return SIZE_MAX;
  const __m256i v1 = _mm256_set1_epi8(static_cast<char>(nd[i1]));
  const __m256i v2 = _mm256_set1_epi8(static_cast<char>(nd[i2]));
  const size_t last = n - m;  // last candidate start
  size_t i = 0;
  while (true) {
    // Two blocks a step while neither holds a candidate.
    for (; i + 64 <= last + 1; i += 64) {
      __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + i1));
      __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + i2));
      __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + 32 + i1));
      __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + 32 + i2));
      __m256i any = _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a0, v1), _mm256_cmpeq_epi8(b0, v2)),
                                    _mm256_and_si256(_mm256_cmpeq_epi8(a1, v1), _mm256_cmpeq_epi8(b1, v2)));
      // `i` stays put, so the single-block step below rechecks the first half; if only the second
      // half hit, that step advances 32 and the loop resumes there.
      if (!_mm256_testz_si256(any, any)) break;
    }
    if (i + 32 > last + 1) break;
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + i1));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + i2));
    uint32_t mask = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, v1), _mm256_cmpeq_epi8(b, v2))));
    // Lowest bit first, so the leftmost occurrence wins.
    while (mask) {
      size_t c = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(h + c, nd, m) == 0) return c;
      mask &= mask - 1;
    }
    i += 32;
  }
  // Fewer than 32 starts remain here, too few for a block, so they are tested singly.
  for (; i <= last; ++i)
    if (h[i + i1] == nd[i1] && h[i + i2] == nd[i2] && std::memcmp(h + i, nd, m) == 0) return i;
  return SIZE_MAX;
}

}  // namespace

size_t SubstringSearcher::find(std::string_view hay, size_t from, size_t to) const {
  if (to > hay.size()) to = hay.size();
  // Testing from > to first keeps the unsigned subtraction from wrapping.
  if (from > to || to - from < needle_.size()) return std::string_view::npos;
  // The searchers see only the span, so their offsets need `from` added back: with from = 4, a hit
  // at 2 is returned as 6.
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data()) + from;
  size_t n = to - from;
  const auto* nd = reinterpret_cast<const uint8_t*>(needle_.data());
  switch (method_) {
    case Method::Memchr: {
      if (needle_.empty()) return from;
      // find_byte reports a miss as n.
      size_t r = find_byte(h, n, nd[0]);
      return r == n ? std::string_view::npos : from + r;
    }
    case Method::PackedPair: {
      size_t r = packed_pair(h, n, nd, needle_.size(), i1_, i2_);
      return r == SIZE_MAX ? std::string_view::npos : from + r;
    }
    case Method::Memmem: {
      const void* r = memmem(h, n, nd, needle_.size());
      return r ? from + static_cast<size_t>(static_cast<const uint8_t*>(r) - h) : std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

}  // namespace rx::prefilter
