// The UTF-8 sequence generator checked against encoding every code point.
#include "rx/utf8_sequences.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "rx/utf8.h"

namespace rx {
namespace {

// Checks that the sequences of lo..hi match the encoding of every member and nothing else,
// come in ascending order, and that no two neighbours could be merged into one.
void check_range(char32_t lo, char32_t hi) {
  SCOPED_TRACE(testing::Message() << std::hex << uint32_t(lo) << ".." << uint32_t(hi));
  auto seqs = utf8_sequences(lo, hi);
  // Every byte string matched by some sequence must decode to a member.
  uint64_t matched = 0;
  for (const auto& s : seqs) {
    uint64_t n = 1;
    for (auto r : s.view()) n *= uint64_t(r.hi - r.lo + 1);
    matched += n;
  }
  uint64_t members = 0;
  for (char32_t c = lo; c <= hi; ++c) {
    if (is_surrogate(c)) continue;
    ++members;
    char buf[4];
    int n = encode_utf8(c, buf);
    int hits = 0;
    for (const auto& s : seqs) hits += s.matches(std::string_view(buf, size_t(n)));
    if (hits != 1) {
      ADD_FAILURE() << "code point " << std::hex << uint32_t(c) << " matched " << hits << " times";
      return;
    }
  }
  // Each member is matched once, and the sequences match exactly as many strings as there
  // are members, so they match nothing else.
  EXPECT_EQ(matched, members);
  for (size_t i = 1; i < seqs.size(); ++i) {
    const auto& a = seqs[i - 1];
    const auto& b = seqs[i];
    auto first = [](const Utf8Sequence& q) {
      std::string bytes;
      for (auto r : q.view()) bytes += char(r.lo);
      return decode_utf8(bytes)->cp;
    };
    EXPECT_LT(first(a), first(b));
    if (a.len != b.len) continue;
    int differing = 0;
    bool adjacent = true;
    for (size_t k = 0; k < a.len; ++k) {
      if (a.ranges[k] == b.ranges[k]) continue;
      ++differing;
      adjacent = a.ranges[k].hi + 1 == b.ranges[k].lo;
    }
    EXPECT_FALSE(differing == 1 && adjacent) << "sequences " << i - 1 << " and " << i << " could merge";
  }
}

TEST(Utf8Sequences, WholeRangeExhaustively) {
  check_range(0, 0x10FFFF);
  EXPECT_EQ(utf8_sequences(0, 0x10FFFF).size(), 9u);
}

TEST(Utf8Sequences, BoundaryRanges) {
  const char32_t points[] = {0,      0x7F,   0x80,   0x7FF,  0x800,  0xFFF,   0x1000,
                             0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x3FFFF,
                             0x40000, 0x10FFFF};
  for (char32_t lo : points) {
    for (char32_t hi : points) {
      if (lo <= hi && hi - lo < 0x20000) check_range(lo, hi);
    }
  }
  EXPECT_TRUE(utf8_sequences(0xD800, 0xDFFF).empty());
  auto one = utf8_sequences(0xE9, 0xE9);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].len, 2);
  EXPECT_EQ(one[0].ranges[0], (ByteRange{0xC3, 0xC3}));
  EXPECT_EQ(one[0].ranges[1], (ByteRange{0xA9, 0xA9}));
}

TEST(Utf8Sequences, RandomRanges) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    char32_t lo = rng() % 0x110000;
    char32_t span = rng() % (i % 3 == 0 ? 0x100 : 0x4000);
    char32_t hi = std::min<char32_t>(0x10FFFF, lo + span);
    check_range(lo, hi);
  }
}

}  // namespace
}  // namespace rx
