// The byte searches, counts and replacement against plain loops.
#include "simd/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace simd {
namespace {

TEST(ByteSearch, FindCountReplaceAgainstLoops) {
  std::mt19937 rng(3);
  // The fixed seed repeats the same 200 buffers on every run; lengths run from 0 to 699, so empty
  // input can occur too.
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> buf(rng() % 700);
    // Low values 0 to 7 make matches frequent, and about one byte in five gets its top bit set: 4
    // becomes 0x84, which must not match as 4 or be missed.
    for (auto& b : buf) b = static_cast<uint8_t>(rng() % 8 + (rng() % 5 == 0 ? 0x80 : 0));
    // Starting up to a quarter of the way in varies the pointer's alignment; the + 1 keeps the
    // modulus above zero for buffers under four bytes.
    size_t off = buf.empty() ? 0 : rng() % (buf.size() / 4 + 1);
    const uint8_t* p = buf.data() + off;
    size_t n = buf.size() - off;
    auto naive = [&](auto pred) {
      for (size_t i = 0; i < n; ++i)
        if (pred(p[i])) return i;
      return n;
    };
    EXPECT_EQ(find_byte(p, n, 5), naive([](uint8_t b) { return b == 5; }));
    EXPECT_EQ(find_byte(p, n, 0x84), naive([](uint8_t b) { return b == 0x84; }));
    EXPECT_EQ(find_byte2(p, n, 5, 6), naive([](uint8_t b) { return b == 5 || b == 6; }));
    EXPECT_EQ(find_byte3(p, n, 5, 6, 7), naive([](uint8_t b) { return b == 5 || b == 6 || b == 7; }));
    // Stays n when no 5 occurs, as rfind_byte promises.
    size_t last = n;
    for (size_t i = 0; i < n; ++i)
      if (p[i] == 5) last = i;
    EXPECT_EQ(rfind_byte(p, n, 5), last);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) count += p[i] == 3;
    EXPECT_EQ(count_byte(p, n, 3), count);
    EXPECT_EQ(detail::count_byte_sse2(p, n, 3), count);
    std::vector<uint8_t> want(p, p + n), got(p, p + n);
    for (auto& b : want)
      if (b == 2) b = 9;
    replace_byte(got.data(), got.size(), 2, 9);
    EXPECT_EQ(got, want);
  }
}

// Vector lanes count to 255 before they are summed: long runs of the byte, and runs a
// little longer than a flush, must not wrap.
TEST(ByteSearch, CountsPastLaneLimits) {
  // With 16-byte vectors, 255 * 16 = 4080 matches bring each lane to exactly 255; 17 more add
  // another vector and a one-byte tail.
  for (size_t n : {size_t{15}, size_t{16}, size_t{255 * 16}, size_t{255 * 16 + 17}, size_t{255 * 32},
                   size_t{255 * 32 + 31}, size_t{100000}}) {
    std::vector<uint8_t> run(n, '\n');
    EXPECT_EQ(count_byte(run.data(), n, '\n'), n) << n;
    EXPECT_EQ(detail::count_byte_sse2(run.data(), n, '\n'), n) << n;
    EXPECT_EQ(count_byte(run.data(), n, 'x'), 0u) << n;
  }
}

}  // namespace
}  // namespace simd
