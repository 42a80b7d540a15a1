// The byte every match must contain, which lets a search give up on a span without it.
#include "rx/regex_prefix.h"

#include <gtest/gtest.h>

#include "rx/translate.h"

namespace rx {
namespace {

TEST(RequiredByte, RarestByteOfEveryMatch) {
  struct Case {
    const char* pattern;
    std::optional<uint8_t> want;
  } cases[] = {
      {"(x+x+)+y", 'y'},
      {"(?:a|b)z+q", 'q'},       // q is rarer than z
      {"\\w+\\{", '{'},
      {"(?:zap|zip)", 'z'},      // in both alternatives
      {"(?:zap|q)", std::nullopt},
      {"z*q?", std::nullopt},     // neither is required
      {"(?:z{2}){1,}", 'z'},
      {"(?i)z", std::nullopt},   // [Zz]: no single byte
      {"e +t", std::nullopt},    // all too common to be worth a scan
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto tree = parse_to_hir(c.pattern, {}, {});
    ASSERT_TRUE(tree) << c.pattern;
    EXPECT_EQ(required_byte(*tree), c.want) << c.pattern;
  }
}

}  // namespace
}  // namespace rx
