// The vector instructions this build may use everywhere and those this processor offers.
#pragma once

#include <string_view>
#include <vector>

namespace simd {

struct CpuFeature {
  std::string_view name;
  bool present;
};

// The instruction sets of this processor family (SSE2, SSSE3, AVX2 on x86-64; NEON on
// ARM64), each present when the compiler may use it without a test at run time.
std::vector<CpuFeature> compiled_features();
// The same sets, each present when this processor offers it.
std::vector<CpuFeature> runtime_features();

// Whether the AVX2 loops may run; asked once, then kept.
bool cpu_has_avx2();

}  // namespace simd
