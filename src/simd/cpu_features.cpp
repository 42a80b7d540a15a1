// Instruction sets from the compiler's settings and from the dynamic loader's probe.
#include "simd/cpu_features.h"

#if defined(__x86_64__)
#include <sys/platform/x86.h>
#endif

namespace simd {

std::vector<CpuFeature> compiled_features() {
#if defined(__x86_64__)
  return {
      {"SSE2", true},
#if defined(__SSSE3__)
      {"SSSE3", true},
#else
      {"SSSE3", false},
#endif
#if defined(__AVX2__)
      {"AVX2", true},
#else
      {"AVX2", false},
#endif
  };
#elif defined(__aarch64__)
  return {{"NEON", true}};
#else
  return {};
#endif
}

// The dynamic loader has probed the processor already; asking it costs no cpuid, which
// traps to the hypervisor on a virtual machine.
std::vector<CpuFeature> runtime_features() {
#if defined(__x86_64__)
  return {{"SSE2", CPU_FEATURE_ACTIVE(SSE2)},
          {"SSSE3", CPU_FEATURE_ACTIVE(SSSE3)},
          {"AVX2", CPU_FEATURE_ACTIVE(AVX2)}};
#elif defined(__aarch64__)
  return {{"NEON", true}};
#else
  return {};
#endif
}

bool cpu_has_avx2() {
#if defined(__x86_64__)
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
#else
  return false;
#endif
}

}  // namespace simd
