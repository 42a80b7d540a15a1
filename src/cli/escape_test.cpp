// Tests of escape decoding.
#include "cli/escape.h"

#include <gtest/gtest.h>

namespace quenn_cli {
namespace {

// Runs unescape over a table of inputs and exact results: decoded escapes, a NUL byte, and
// malformed sequences that must come back unchanged.
TEST(Unescape, Table) {
  struct Case {
    std::string in, want;
  };
  // The NUL case needs the sized std::string constructor: built from a literal, the expected
  // string would end before the NUL and be empty.
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\\x7F", "\x7F"},
      {"\\x2F", "/"},
      {"\\xFF", "\xFF"},
      {"\\t|\\n|\\r", "\t|\n|\r"},
      {"\\0", std::string(1, '\0')},
      {"\\\\", "\\"},
      {"a\\qb", "a\\qb"},
      {"\\x4", "\\x4"},
      {"\\xZZ", "\\xZZ"},
      {"end\\", "end\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescape(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace quenn_cli
