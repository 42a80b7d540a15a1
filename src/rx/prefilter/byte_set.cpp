// Two nibble lookups per half of the byte range tell membership exactly, 32 bytes a step.
#include "rx/prefilter/byte_set.h"

#include <immintrin.h>

#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;

// Records b twice: in the bitmap, and in the nibble tables that find_avx2 reads. The two must stay
// in step. For b = 0xC3, bit 3 of bits_[3] is set, and with lo = 3 and hi = 12 entry 3 of lo_high_
// gains 1 << 4.
void ByteSet::insert(uint8_t b) {
  bits_[b >> 6] |= uint64_t{1} << (b & 63);
  const uint8_t lo = b & 0xF, hi = b >> 4;
  uint8_t* table = hi < 8 ? lo_ascii_ : lo_high_;
  table[lo] |= static_cast<uint8_t>(1u << (hi & 7));
  // The AVX2 byte shuffle looks up within each 16-byte lane separately, so both halves of a table
  // must hold the same entries.
  table[lo + 16] = table[lo];
}

// Inserting a byte again sets the same bit, so duplicates count once.
size_t ByteSet::count() const {
  size_t n = 0;
  for (auto w : bits_) n += static_cast<size_t>(__builtin_popcountll(w));
  return n;
}

namespace {

// Returns the index of the first member, or, if no full vector holds one, the index where the
// unscanned tail begins. The caller's loop carries on from there in both cases.
__attribute__((target("avx2"))) size_t find_avx2(const uint8_t* p, size_t n, const uint8_t* lo_ascii,
                                                 const uint8_t* lo_high) {
  const __m256i nib = _mm256_set1_epi8(0x0F);
  // These are aligned loads, so both tables must sit on 32-byte boundaries.
  const __m256i ta = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo_ascii));
  const __m256i th = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo_high));
  // Bit of each high nibble: 1 << h for h < 8 in one table, 1 << (h - 8) in the other.
  const __m256i bit_ascii = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16,
                                             32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i bit_high = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0,
                                            0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i lo = _mm256_and_si256(c, nib);
    // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask removes
    // them.
    __m256i hi = _mm256_and_si256(_mm256_srli_epi16(c, 4), nib);
    // For 0xC3, th yields the entry for 3 and bit_high yields 16 for 12, so the AND is nonzero
    // exactly when that bit was inserted. bit_ascii gives 0 there, which silences the other table.
    __m256i m = _mm256_or_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(ta, lo), _mm256_shuffle_epi8(bit_ascii, hi)),
        _mm256_and_si256(_mm256_shuffle_epi8(th, lo), _mm256_shuffle_epi8(bit_high, hi)));
    // Lanes equal to zero are non-members, hence the inversion.
    uint32_t mask = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, zero)));
    if (mask) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  return i;
}

}  // namespace

size_t ByteSet::find(const uint8_t* p, size_t n) const {
  size_t i = cpu_has_avx2() ? find_avx2(p, n, lo_ascii_, lo_high_) : 0;
  for (; i < n; ++i)
    if (contains(p[i])) return i;
  return n;
}

}  // namespace rx::prefilter
