// Human-readable sizes: digits with an optional K, M or G suffix.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quenn_cli {

struct ParseSizeError {
  enum class Kind { InvalidFormat, InvalidInt, Overflow };
  std::string original;
  Kind kind = Kind::InvalidFormat;
  std::string int_error;  // the integer parser's message, for InvalidInt

  std::string display() const;
  std::string debug() const;
};

// Parses e.g. "10K" as 10240. Suffixes are upper case only and binary (2^10, 2^20, 2^30).
std::expected<uint64_t, ParseSizeError> parse_size_with_suffix(std::string_view text);

// Parses an unsigned 64-bit decimal with one optional leading "+"; on failure, the
// integer parser's message ("cannot parse integer from empty string", "invalid digit
// found in string", "number too large to fit in target type").
std::expected<uint64_t, std::string> parse_u64_decimal(std::string_view text);

}  // namespace quenn_cli
