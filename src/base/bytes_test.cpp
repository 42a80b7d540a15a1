/*
 * Checks the trimming functions and the quoted debug form against literal inputs, including NUL,
 * DEL and broken UTF-8.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Bytes, TrimsAsciiWhitespaceOnly) {
  EXPECT_EQ(trim_ascii(" \t\r\n x y \v\f"), "x y");
  EXPECT_EQ(trim_ascii_start("  a "), "a ");
  EXPECT_EQ(trim_ascii_end("  a "), "  a");
  // The literal is split because "\xA0a" would be read as a single hex escape.
  EXPECT_EQ(trim_ascii("\xC2\xA0" "a"), "\xC2\xA0" "a");  // NBSP is not ASCII space
  EXPECT_EQ(trim_ascii("   "), "");
}

TEST(Bytes, DebugFormEscapes) {
  // The NUL case passes its length explicitly, since conversion from a C string would stop at the
  // first byte.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\nb\r\t", "\"a\\nb\\r\\t\""},
      {std::string("\0x", 2), "\"\\0x\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\x01\x7F", "\"\\x01\\x7F\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xFF\xE2\x82", "\"\\xFF\\xE2\\x82\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(debug_bytes(in), want);
}

}  // namespace
}  // namespace base
