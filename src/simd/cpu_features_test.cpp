// The feature lists against each other and against the cached AVX2 test.
#include "simd/cpu_features.h"

#include <gtest/gtest.h>

namespace simd {
namespace {

TEST(CpuFeatures, RuntimeAgreesWithTheCachedTest) {
  const std::vector<CpuFeature> compiled = compiled_features();
  const std::vector<CpuFeature> runtime = runtime_features();
  ASSERT_EQ(compiled.size(), runtime.size());
  for (size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(compiled[i].name, runtime[i].name);
    // What the compiler may use unconditionally, the processor running the test offers.
    if (compiled[i].present) {
      EXPECT_TRUE(runtime[i].present) << compiled[i].name;
    }
    if (runtime[i].name == "AVX2") {
      EXPECT_EQ(runtime[i].present, cpu_has_avx2());
    }
  }
}

#if defined(__x86_64__)
// The loader's record, read as glibc lays it out, agrees with the compiler's own probe.
TEST(CpuFeatures, AgreeWithTheCompilersProbe) {
  __builtin_cpu_init();
  const bool probed[] = {static_cast<bool>(__builtin_cpu_supports("sse2")),
                         static_cast<bool>(__builtin_cpu_supports("ssse3")),
                         static_cast<bool>(__builtin_cpu_supports("avx2"))};
  const std::vector<CpuFeature> runtime = runtime_features();
  ASSERT_EQ(runtime.size(), 3u);
  for (size_t i = 0; i < runtime.size(); ++i) EXPECT_EQ(runtime[i].present, probed[i]) << runtime[i].name;
  EXPECT_TRUE(runtime[0].present);  // every x86-64 processor has SSE2
}
#endif

}  // namespace
}  // namespace simd
