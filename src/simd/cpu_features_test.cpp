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

}  // namespace
}  // namespace simd
