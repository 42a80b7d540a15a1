// Vectorised searches for one to three byte values, and byte counting and replacing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simd {

// Offsets are into [p, p + n); each returns n when no byte matches.
size_t find_byte(const uint8_t* p, size_t n, uint8_t a);
size_t find_byte2(const uint8_t* p, size_t n, uint8_t a, uint8_t b);
size_t find_byte3(const uint8_t* p, size_t n, uint8_t a, uint8_t b, uint8_t c);
// Offset of the last `a`, or n.
size_t rfind_byte(const uint8_t* p, size_t n, uint8_t a);

size_t count_byte(const uint8_t* p, size_t n, uint8_t a);
void replace_byte(uint8_t* p, size_t n, uint8_t from, uint8_t to);

namespace detail {
// The count without AVX2, reachable on any x86-64 so that tests can check it.
size_t count_byte_sse2(const uint8_t* p, size_t n, uint8_t a);
}  // namespace detail

}  // namespace simd
