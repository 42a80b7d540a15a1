// Read from the dynamic loader's record of the processor, which it probed at start: asking
// costs no cpuid of ours, which traps to the hypervisor on a virtual machine.
#include "platform/cpu_features.h"

#if defined(__x86_64__) && __has_include(<bits/platform/x86.h>)
// glibc's <sys/platform/x86.h> defines its accessors with C's _Bool, which clang rejects in
// C++; its constants and record layout are in this part, which it includes, and the one
// function it declares is declared here.
#define _SYS_PLATFORM_X86_H 1  // the guard of <sys/platform/x86.h>, which the part checks
#include <bits/platform/x86.h>
#undef _SYS_PLATFORM_X86_H

extern "C" const cpuid_feature* __x86_get_cpuid_feature_leaf(unsigned int leaf) __attribute__((pure));
#endif

namespace platform {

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

bool cpu_has_sse2() {
  static const bool has = VLK_CPU_ACTIVE(SSE2);
  return has;
}

bool cpu_has_ssse3() {
  static const bool has = VLK_CPU_ACTIVE(SSSE3);
  return has;
}

bool cpu_has_avx2() {
  static const bool has = VLK_CPU_ACTIVE(AVX2);
  return has;
}

}  // namespace platform
