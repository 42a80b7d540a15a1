// Vectorised search for the first byte that belongs to an arbitrary set of byte values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rx::prefilter {

class ByteSet {
 public:
  ByteSet() = default;
  void insert(uint8_t b);
  bool contains(uint8_t b) const { return bits_[b >> 6] >> (b & 63) & 1; }
  size_t count() const;
  // Offset of the first member in [p, p + n), or n.
  size_t find(const uint8_t* p, size_t n) const;

 private:
  uint64_t bits_[4] = {};
  // For each low nibble, the set of high nibbles (0-7 and 8-15) present with it.
  alignas(32) uint8_t lo_ascii_[32] = {};
  alignas(32) uint8_t lo_high_[32] = {};
};

}  // namespace rx::prefilter
