// Instruction sets from the compiler's settings and from the dynamic loader's probe.
#include "simd/cpu_features.h"

#if defined(__x86_64__) && __has_include(<bits/platform/x86.h>)
// glibc's <sys/platform/x86.h> defines its accessors with C's _Bool, which clang rejects in
// C++; its constants and record layout are in this part, which it includes, and the one
// function it declares is declared here.
#define _SYS_PLATFORM_X86_H 1  // the guard of <sys/platform/x86.h>, which the part checks
#include <bits/platform/x86.h>
#undef _SYS_PLATFORM_X86_H

extern "C" const cpuid_feature* __x86_get_cpuid_feature_leaf(unsigned int leaf) __attribute__((pure));
#endif

namespace simd {

namespace {

#if defined(__x86_64__) && __has_include(<bits/platform/x86.h>)
// `index` is one of glibc's x86_cpu_* numbers: 128 bits a leaf, 32 a register.
bool active(unsigned index) {
  const cpuid_feature* leaf = __x86_get_cpuid_feature_leaf(index / 128);
  return (leaf->active_array[index % 128 / 32] >> (index % 32)) & 1u;
}
#define VLK_CPU_ACTIVE(name) active(x86_cpu_##name)
#else
#define VLK_CPU_ACTIVE(name) false
#endif

}  // namespace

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
  return {{"SSE2", VLK_CPU_ACTIVE(SSE2)},
          {"SSSE3", VLK_CPU_ACTIVE(SSSE3)},
          {"AVX2", VLK_CPU_ACTIVE(AVX2)}};
#elif defined(__aarch64__)
  return {{"NEON", true}};
#else
  return {};
#endif
}

bool cpu_has_avx2() {
#if defined(__x86_64__)
  static const bool has = VLK_CPU_ACTIVE(AVX2);
  return has;
#else
  return false;
#endif
}

}  // namespace simd
