// memchr for one byte; AVX2 loops (SSE2 fallback) for two and three bytes and for counting.
#include "rx/prefilter/byte_search.h"

#include <immintrin.h>

#include <cstring>

#include "platform/cpu_features.h"

namespace rx::prefilter {

bool cpu_has_avx2() { return platform::cpu_has_avx2(); }

// Returns the index of the first match, or n when there is none, so a result equal to n always
// means "not found". The other searches here keep the same convention.
size_t find_byte(const uint8_t* p, size_t n, uint8_t a) {
  const void* r = std::memchr(p, a, n);
  return r ? static_cast<size_t>(static_cast<const uint8_t*>(r) - p) : n;
}

// Scans from the end and returns the last match, but still reports a miss as n, not as 0 or -1.
size_t rfind_byte(const uint8_t* p, size_t n, uint8_t a) {
  const void* r = memrchr(p, a, n);
  return r ? static_cast<size_t>(static_cast<const uint8_t*>(r) - p) : n;
}

namespace {

// Compiled for AVX2 whatever the build's baseline, so callers must check the CPU first. Unaligned
// loads let p start anywhere, and no load reaches past p + n.
__attribute__((target("avx2"))) size_t find2_avx2(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb));
    __m256i my = _mm256_or_si256(_mm256_cmpeq_epi8(y, va), _mm256_cmpeq_epi8(y, vb));
    // One test covers both halves, so a block of 64 bytes without a match costs a single branch.
    // The masks are extracted only after a hit.
    if (!_mm256_testz_si256(_mm256_or_si256(mx, my), _mm256_or_si256(mx, my))) {
      uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(mx));
      // The lower half must be tried first to return the earliest match. Bit k of the mask stands
      // for byte i + k, so the lowest set bit is the answer.
      if (m) return i + static_cast<size_t>(__builtin_ctz(m));
      m = static_cast<uint32_t>(_mm256_movemask_epi8(my));
      // With mx empty the hit must lie in my, so m is nonzero here, as __builtin_ctz requires.
      return i + 32 + static_cast<size_t>(__builtin_ctz(m));
    }
  }
  // Runs at most once, since fewer than 64 bytes remain.
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb));
    uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(mx));
    if (m) return i + static_cast<size_t>(__builtin_ctz(m));
  }
  // The last 0 to 31 bytes go one at a time, because a full load could read beyond the buffer.
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

// Same scheme as find2_avx2 with a third comparison, but in single 32-byte steps.
__attribute__((target("avx2"))) size_t find3_avx2(const uint8_t* p, size_t n, uint8_t a, uint8_t b,
                                                  uint8_t c) {
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
  const __m256i vc = _mm256_set1_epi8(static_cast<char>(c));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i mx = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb)),
                                 _mm256_cmpeq_epi8(x, vc));
    uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(mx));
    if (m) return i + static_cast<size_t>(__builtin_ctz(m));
  }
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
}

// Counts in 32 byte-wide lanes and widens them into total after each block of up to 255 vectors.
__attribute__((target("avx2"))) size_t count_avx2(const uint8_t* p, size_t n, uint8_t a) {
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
  size_t total = 0, i = 0;
  while (i + 32 <= n) {
    // Byte lanes count down from zero; flush before any lane can wrap.
    __m256i acc = _mm256_setzero_si256();
    // A lane gains at most 1 per vector, so 255 vectors just fit in a byte. With n = 10000 the
    // first block ends at 8160, the second takes 57 vectors up to 9984, and 16 bytes are left for
    // the scalar loop.
    size_t stop = i + 255 * 32 < n ? i + 255 * 32 : n;
    for (; i + 32 <= stop; i += 32) {
      __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      // A matching lane compares to 0xFF, which is -1, so subtracting it adds 1.
      acc = _mm256_sub_epi8(acc, _mm256_cmpeq_epi8(x, va));
    }
    // Against zero, the sum of absolute differences adds each group of 8 lanes into one 64-bit
    // sum, which gives the four parts added next.
    __m256i sums = _mm256_sad_epu8(acc, _mm256_setzero_si256());
    total += static_cast<size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  for (; i < n; ++i) total += p[i] == a;
  return total;
}

// Rewrites the buffer in place, one vector at a time.
__attribute__((target("avx2"))) void replace_avx2(uint8_t* p, size_t n, uint8_t from, uint8_t to) {
  const __m256i vf = _mm256_set1_epi8(static_cast<char>(from));
  const __m256i vt = _mm256_set1_epi8(static_cast<char>(to));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i m = _mm256_cmpeq_epi8(x, vf);
    // Vectors without a match are not written back. In the others the blend takes `to` where m is
    // set and keeps the original byte elsewhere.
    if (!_mm256_testz_si256(m, m))
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_blendv_epi8(x, vt, m));
  }
  for (; i < n; ++i)
    if (p[i] == from) p[i] = to;
}

}  // namespace

size_t find_byte2(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  if (cpu_has_avx2()) return find2_avx2(p, n, a, b);
  for (size_t i = 0; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

size_t find_byte3(const uint8_t* p, size_t n, uint8_t a, uint8_t b, uint8_t c) {
  if (cpu_has_avx2()) return find3_avx2(p, n, a, b, c);
  for (size_t i = 0; i < n; ++i)
    if (p[i] == a || p[i] == b || p[i] == c) return i;
  return n;
}

size_t count_byte(const uint8_t* p, size_t n, uint8_t a) {
  if (cpu_has_avx2()) return count_avx2(p, n, a);
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) total += p[i] == a;
  return total;
}

void replace_byte(uint8_t* p, size_t n, uint8_t from, uint8_t to) {
  // Replacing a byte by itself changes nothing, so the scan is skipped.
  if (from == to) return;
  if (cpu_has_avx2()) return replace_avx2(p, n, from, to);
  for (size_t i = 0; i < n; ++i)
    if (p[i] == from) p[i] = to;
}

}  // namespace rx::prefilter
