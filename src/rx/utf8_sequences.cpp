// Splitting code-point ranges into UTF-8 byte-range sequences.
#include "rx/utf8_sequences.h"

#include <algorithm>

#include "rx/check.h"
#include "rx/utf8.h"

namespace rx {

// Splits a code-point range into byte-range sequences, using a small stack of pending pieces. The
// constructor seeds the stack, and next() pops a piece and cuts it until its two ends, encoded
// byte by byte, give the ranges directly. Each cut pushes the upper part and goes on with the
// lower, which is why the sequences come out in ascending order.
bool Utf8Sequence::matches(std::string_view bytes) const {
  if (bytes.size() != len) return false;
  for (size_t i = 0; i < len; ++i) {
    auto b = uint8_t(bytes[i]);
    if (b < ranges[i].lo || b > ranges[i].hi) return false;
  }
  return true;
}

void Utf8Sequence::reverse() { std::reverse(ranges.begin(), ranges.begin() + len); }

Utf8Sequences::Utf8Sequences(char32_t lo, char32_t hi) {
  if (hi > kMaxCodepoint) hi = kMaxCodepoint;
  // An inverted range leaves the stack empty, so the first next() returns false.
  if (lo <= hi) stack_[depth_++] = {lo, hi};
}

bool Utf8Sequences::next(Utf8Sequence& out) {
  auto push = [&](uint32_t lo, uint32_t hi) {
    RX_CHECK(depth_ < stack_.size(), "UTF-8 sequence stack overflow");
    stack_[depth_++] = {lo, hi};
  };
  while (depth_ > 0) {
    Piece p = stack_[--depth_];
    for (;;) {
      // Surrogates have no encoding.
      if (p.lo < 0xE000 && p.hi > 0xD7FF) {
        if (p.hi >= 0xE000) push(0xE000, p.hi);
        p.hi = 0xD7FF;
        // D800..DFFF ends here with nothing left; the outer loop then takes the next pending
        // piece.
        if (p.lo > p.hi) break;
        continue;
      }
      if (p.lo > p.hi) break;
      // One encoding length per piece.
      bool split = false;
      for (uint32_t max : {0x7Fu, 0x7FFu, 0xFFFFu}) {
        if (p.lo <= max && max < p.hi) {
          push(max + 1, p.hi);
          p.hi = max;
          split = true;
          break;
        }
      }
      if (split) continue;
      if (p.hi < 0x80) {
        out.len = 1;
        out.ranges[0] = {uint8_t(p.lo), uint8_t(p.hi)};
        return true;
      }
      // Below the leading byte(s) where lo and hi differ, the trailing bytes must span
      // 80..BF entirely for the piece to be a product of ranges.
      for (int i = 1; i < 4 && !split; ++i) {
        uint32_t m = (1u << (6 * i)) - 1;
        if ((p.lo & ~m) != (p.hi & ~m)) {
          if ((p.lo & m) != 0) {
            // Cuts off an incomplete low end: with i = 1, E9..7FF becomes E9..FF and 100..7FF is
            // pushed.
            push((p.lo | m) + 1, p.hi);
            p.hi = p.lo | m;
            split = true;
          } else if ((p.hi & m) != m) {
            // Cuts off an incomplete high end: with i = 1, 100..7C5 becomes 100..7BF and 7C0..7C5
            // is pushed.
            push(p.hi & ~m, p.hi);
            p.hi = (p.hi & ~m) - 1;
            split = true;
          }
        }
      }
      if (split) continue;
      char a[4], b[4];
      int n = encode_utf8(p.lo, a);
      int nb = encode_utf8(p.hi, b);
      RX_CHECK(n == nb, "UTF-8 piece spans encoding lengths");
      out.len = uint8_t(n);
      for (int i = 0; i < n; ++i) out.ranges[size_t(i)] = {uint8_t(a[i]), uint8_t(b[i])};
      return true;
    }
  }
  return false;
}

std::vector<Utf8Sequence> utf8_sequences(char32_t lo, char32_t hi) {
  std::vector<Utf8Sequence> out;
  Utf8Sequences it(lo, hi);
  Utf8Sequence s;
  while (it.next(s)) out.push_back(s);
  return out;
}

}  // namespace rx
