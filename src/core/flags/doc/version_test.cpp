#include "core/flags/doc/version.h"

#include <regex>

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

TEST(Version, ShortVersionIsOneLineWithTheRevision) {
  std::string v = render_short_version();
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(velkin 15\.0\.0 \(rev ([0-9a-f]{10}|unknown)\))")))
      << v;
}

TEST(Version, LongVersionHasItsFixedShape) {
  std::string v = render_long_version();
  std::regex shape(
      R"(velkin 15\.0\.0 \(rev [^)]+\)\n\n)"
      R"(features:\+pcre2\n)"
      R"(simd\(compile\):([+-][A-Z0-9]+(,[+-][A-Z0-9]+)*)?\n)"
      R"(simd\(runtime\):([+-][A-Z0-9]+(,[+-][A-Z0-9]+)*)?\n)"
      R"(\nPCRE2 \d+\.\d+ is available \(JIT is (un)?available\)\n\n)");
  EXPECT_TRUE(std::regex_match(v, shape)) << v;
}

TEST(Version, Pcre2LineNamesTheHeadersVersion) {
  Pcre2Version p = render_pcre2_version();
  EXPECT_TRUE(p.available);
  EXPECT_EQ(p.text.rfind("PCRE2 10.42 is available (JIT is ", 0), 0u) << p.text;
}

}  // namespace
}  // namespace vlk::flags
