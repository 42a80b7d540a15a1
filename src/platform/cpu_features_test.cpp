// The loader's record read as glibc lays it out agrees with the compiler's own probe.
#include "platform/cpu_features.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

#if defined(__x86_64__)
TEST(CpuFeatures, AgreeWithTheCompilersProbe) {
  __builtin_cpu_init();
  EXPECT_EQ(cpu_has_sse2(), static_cast<bool>(__builtin_cpu_supports("sse2")));
  EXPECT_EQ(cpu_has_ssse3(), static_cast<bool>(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(cpu_has_avx2(), static_cast<bool>(__builtin_cpu_supports("avx2")));
  EXPECT_TRUE(cpu_has_sse2());  // every x86-64 processor has it
}
#endif

}  // namespace
}  // namespace platform
