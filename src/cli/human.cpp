// Size and number parsing for flag values.
#include "cli/human.h"

#include "base/bytes.h"
#include "base/str_cat.h"

namespace quenn_cli {

// Turns flag text into 64-bit numbers and words the failures. parse_size_with_suffix splits the
// leading digits from the suffix, hands the digits to parse_u64_decimal and shifts the result by
// the suffix's power of two. A message from the integer parser travels inside a ParseSizeError,
// which also keeps the full input for display and debug.
std::expected<uint64_t, std::string> parse_u64_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::unexpected(std::string("invalid digit found in string"));
  uint64_t value = 0;
  // Overflow is only noted here, so that a bad character later in the text still wins and is
  // reported as an invalid digit. The wrapped value is never returned.
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(std::string("invalid digit found in string"));
    auto d = static_cast<uint64_t>(c - '0');
    // Tests value * 10 + d against the maximum without computing it. With value
    // 1844674407370955161, d = 5 gives that same number as the limit and fits, while d = 6 lowers
    // the limit by one and overflows.
    if (value > (UINT64_MAX - d) / 10) overflow = true;
    value = value * 10 + d;
  }
  if (overflow) return std::unexpected(std::string("number too large to fit in target type"));
  return value;
}

std::string ParseSizeError::display() const {
  switch (kind) {
    case Kind::InvalidFormat:
      return base::str_cat("invalid format for size '", original,
                           "', which should be a non-empty sequence of digits followed by an "
                           "optional 'K', 'M' or 'G' suffix");
    case Kind::InvalidInt:
      return base::str_cat("invalid integer found in size '", original, "': ", int_error);
    case Kind::Overflow:
      return base::str_cat("size too big in '", original, "'");
  }
  return {};
}

std::string ParseSizeError::debug() const {
  std::string out = "ParseSizeError { original: " + base::debug_bytes(original) + ", kind: ";
  switch (kind) {
    case Kind::InvalidFormat: out += "InvalidFormat"; break;
    case Kind::InvalidInt: out += "InvalidInt(" + base::debug_bytes(int_error) + ")"; break;
    case Kind::Overflow: out += "Overflow"; break;
  }
  return out + " }";
}

std::expected<uint64_t, ParseSizeError> parse_size_with_suffix(std::string_view text) {
  auto fail = [&](ParseSizeError::Kind kind, std::string int_error = {}) {
    return std::unexpected(ParseSizeError{std::string(text), kind, std::move(int_error)});
  };
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') n++;
  // This also turns away "+1", although parse_u64_decimal alone would accept the sign.
  if (n == 0) return fail(ParseSizeError::Kind::InvalidFormat);
  auto number = parse_u64_decimal(text.substr(0, n));
  if (!number) return fail(ParseSizeError::Kind::InvalidInt, number.error());
  std::string_view suffix = text.substr(n);
  if (suffix.empty()) return *number;
  if (suffix.size() != 1) return fail(ParseSizeError::Kind::InvalidFormat);
  unsigned shift = 0;
  switch (suffix[0]) {
    case 'K': shift = 10; break;
    case 'M': shift = 20; break;
    case 'G': shift = 30; break;
    default: return fail(ParseSizeError::Kind::InvalidFormat);
  }
  // The shift would lose high bits from 2^(64 - shift) on: for G the limit is 2^34, so
  // 17179869183G is the largest size accepted. The shift is at least 10 here, because a number
  // without suffix has already returned.
  if (*number >= (uint64_t{1} << (64 - shift))) return fail(ParseSizeError::Kind::Overflow);
  return *number << shift;
}

}  // namespace quenn_cli
