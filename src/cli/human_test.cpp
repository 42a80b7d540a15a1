// Tests of size and number parsing.
#include "cli/human.h"

#include <gtest/gtest.h>

namespace quenn_cli {
namespace {

// Checks both number parsers through tables of inputs. Sizes are tested at the exact edges of the
// 64-bit range and for the kind, kept input and wording of each failure, and the plain decimal
// parser for its three messages.
TEST(ParseSize, Accepted) {
  struct Case {
    const char* text;
    uint64_t want;
  };
  // 17179869183G is (2^34 - 1) * 2^30 = 2^64 - 2^30, the largest multiple of G that fits; the last
  // case is the largest value without a suffix.
  const Case cases[] = {
      {"0", 0},
      {"10K", 10240},
      {"2M", 2097152},
      {"3G", 3221225472},
      {"17179869183G", 18446744073709551615ull - 1073741823ull},
      {"18446744073709551615", 18446744073709551615ull},
  };
  for (const auto& c : cases) {
    auto r = parse_size_with_suffix(c.text);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

// A null message means that just the kind and the kept input are compared.
TEST(ParseSize, Rejected) {
  using K = ParseSizeError::Kind;
  struct Case {
    const char* text;
    K kind;
    const char* message;
  };
  // 17179869184 is 2^34 and 18014398509481984 is 2^54, the first counts too big for G and K. The
  // number 2^64 already fails in the integer parser, so its kind is InvalidInt and not Overflow.
  const Case cases[] = {
      {"17179869184G", K::Overflow, "size too big in '17179869184G'"},
      {"18014398509481984K", K::Overflow, "size too big in '18014398509481984K'"},
      {"18446744073709551616", K::InvalidInt,
       "invalid integer found in size '18446744073709551616': number too large to fit in target type"},
      {"1k", K::InvalidFormat, nullptr},
      {"1KB", K::InvalidFormat, nullptr},
      {"1.5M", K::InvalidFormat, nullptr},
      {" 1K", K::InvalidFormat, nullptr},
      {"+1", K::InvalidFormat, nullptr},
      {"", K::InvalidFormat,
       "invalid format for size '', which should be a non-empty sequence of digits followed by "
       "an optional 'K', 'M' or 'G' suffix"},
  };
  for (const auto& c : cases) {
    auto r = parse_size_with_suffix(c.text);
    // This must stop the test on an unexpected success, because error() may not be called on a
    // result that holds a value.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().kind, c.kind) << c.text;
    EXPECT_EQ(r.error().original, c.text);
    if (c.message) {
      EXPECT_EQ(r.error().display(), c.message);
    }
  }
  EXPECT_EQ(parse_size_with_suffix("1kb").error().debug(),
            "ParseSizeError { original: \"1kb\", kind: InvalidFormat }");
}

// The accepted values end at 2^64 - 1 and the last rejected one is 2^64, so both sides of the
// overflow check are covered.
TEST(ParseU64Decimal, AcceptsAndRejects) {
  EXPECT_EQ(parse_u64_decimal("0").value(), 0u);
  EXPECT_EQ(parse_u64_decimal("+7").value(), 7u);
  EXPECT_EQ(parse_u64_decimal("18446744073709551615").value(), 18446744073709551615ull);
  struct Case {
    const char* text;
    const char* error;
  };
  // A lone "+" passes the empty check and fails after its sign is removed, hence the digit message
  // instead of the one for empty input.
  const Case cases[] = {
      {"", "cannot parse integer from empty string"},
      {"+", "invalid digit found in string"},
      {"-", "invalid digit found in string"},
      {"-1", "invalid digit found in string"},
      {"1e3", "invalid digit found in string"},
      {" 1", "invalid digit found in string"},
      {"1 ", "invalid digit found in string"},
      {"18446744073709551616", "number too large to fit in target type"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_u64_decimal(c.text).error(), c.error) << c.text;
}

}  // namespace
}  // namespace quenn_cli
