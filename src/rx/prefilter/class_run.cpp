// A set of one or two ranges costs a subtraction and a compare per 32 bytes; any other set
// two nibble lookups. The mask of candidate places shrinks set by set, and a block is left
// as soon as it is empty.
#include "rx/prefilter/class_run.h"

#include <immintrin.h>

#include <algorithm>
#include <string>

#include "rx/byte_ranks.h"
#include "rx/check.h"
#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;

// The constructor stores each byte class twice: as a 256-bit membership bitmap in sets_, kept in
// run order, and as a Test in tests_, sorted by rarity. Each Test carries its own offset, so
// sorting does not lose its place in the run. find() scans whole 32-place blocks with the tests
// when AVX2 is present, then finishes the remaining places with matches_at() on the bitmaps. Both
// forms must describe the same sets, or the two paths would disagree.
ClassRun::ClassRun(const std::vector<ByteClass>& sets) {
  RX_CHECK(!sets.empty() && sets.size() <= kMaxLength, "class run of unsupported length");
  std::vector<std::pair<double, size_t>> order;
  for (size_t k = 0; k < sets.size(); ++k) {
    const ByteClass& cls = sets[k];
    RX_CHECK(!cls.empty(), "empty set in a class run");
    std::array<uint64_t, 4> bits{};
    Test t;
    t.offset = static_cast<uint8_t>(k);
    double f = 0;
    // b is wider than a byte so that a range ending at 0xFF can end the loop instead of wrapping
    // to 0.
    for (const auto& r : cls.ranges())
      for (uint32_t b = r.lo; b <= r.hi; ++b) {
        bits[b >> 6] |= uint64_t{1} << (b & 63);
        f += literal_frequency(std::string(1, static_cast<char>(b)));
        // Byte 0x41 has low nibble 1 and high nibble 4, so it sets bit 4 in low_half[1]; 0xC3 sets
        // bit 4 in high_half[3]. The copy at lo + 16 is needed because the AVX2 shuffle looks up
        // each 128-bit lane separately.
        const uint8_t lo = b & 0xF, hi = static_cast<uint8_t>(b >> 4);
        uint8_t* table = hi < 8 ? t.low_half : t.high_half;
        table[lo] |= static_cast<uint8_t>(1u << (hi & 7));
        table[lo + 16] = table[lo];
      }
    if (cls.ranges().size() <= 2) {
      t.ranges = static_cast<uint8_t>(cls.ranges().size());
      for (size_t i = 0; i < t.ranges; ++i) {
        t.lo[i] = cls.ranges()[i].lo;
        t.span[i] = static_cast<uint8_t>(cls.ranges()[i].hi - cls.ranges()[i].lo);
      }
    }
    sets_.push_back(bits);
    tests_.push_back(t);
    order.emplace_back(std::min(1.0, f), k);
    frequency_ *= std::min(1.0, f);
  }
  std::stable_sort(order.begin(), order.end());
  std::vector<Test> sorted;
  for (auto [f, k] : order) sorted.push_back(tests_[k]);
  tests_ = std::move(sorted);
}

bool ClassRun::matches_at(const uint8_t* hay, size_t at, size_t to) const {
  if (to < at || to - at < sets_.size()) return false;
  for (size_t k = 0; k < sets_.size(); ++k) {
    const uint8_t b = hay[at + k];
    if (!(sets_[k][b >> 6] >> (b & 63) & 1)) return false;
  }
  return true;
}

namespace {

__attribute__((target("avx2"))) inline __m256i member(const uint8_t* p, const ClassRun::Test& t) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + t.offset));
  if (t.ranges != 0) {
    // The subtraction wraps, so one unsigned comparison d <= span checks both ends of the range,
    // written as min(d, span) == d. For [A-Z], 'C' gives 2 <= 25, while '@' wraps to 255 and
    // fails.
    __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(t.lo[0])));
    __m256i m = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(t.span[0]))), d);
    if (t.ranges == 2) {
      d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(t.lo[1])));
      m = _mm256_or_si256(m, _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(t.span[1]))), d));
    }
    return m;
  }
  const __m256i nib = _mm256_set1_epi8(0x0F);
  const __m256i bit_low = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32,
                                           64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i bit_high = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0,
                                            0, 0, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i lo = _mm256_and_si256(x, nib);
  // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask removes
  // them.
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), nib);
  const __m256i ta = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.low_half));
  const __m256i th = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.high_half));
  const __m256i m = _mm256_or_si256(_mm256_and_si256(_mm256_shuffle_epi8(ta, lo), _mm256_shuffle_epi8(bit_low, hi)),
                                    _mm256_and_si256(_mm256_shuffle_epi8(th, lo), _mm256_shuffle_epi8(bit_high, hi)));
  // A member may leave any one bit set, so the test is for nonzero: compare with zero, then
  // invert.
  return _mm256_xor_si256(_mm256_cmpeq_epi8(m, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}

// The first block from `at` with a candidate, as a mask of its places; `at` moves to it.
__attribute__((target("avx2"))) uint32_t scan(const uint8_t* hay, size_t& at, size_t last,
                                              const std::vector<ClassRun::Test>& tests) {
  for (; at + 32 <= last; at += 32) {
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(member(hay + at, tests[0])));
    for (size_t k = 1; mask != 0 && k < tests.size(); ++k)
      mask &= static_cast<uint32_t>(_mm256_movemask_epi8(member(hay + at, tests[k])));
    if (mask) return mask;
  }
  return 0;
}

}  // namespace

size_t ClassRun::find(const uint8_t* hay, size_t from, size_t to) const {
  const size_t n = sets_.size();
  if (to < from || to - from < n) return std::string_view::npos;
  // A block's loads reach n - 1 bytes past its last place.
  const size_t last = to - (n - 1);
  size_t at = from;
  if (cpu_has_avx2()) {
    // The mask has passed every test, so its lowest bit is the answer without rechecking. On 0,
    // scan has already moved `at` past the rejected blocks.
    if (const uint32_t mask = scan(hay, at, last, tests_)) return at + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; at < last; ++at)
    if (matches_at(hay, at, to)) return at;
  return std::string_view::npos;
}

}  // namespace rx::prefilter
