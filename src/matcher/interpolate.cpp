// Recognising capture references.
#include "matcher/interpolate.h"

namespace quenn_matcher {

namespace {
// Reads one reference from the front of the input: the longest run of name bytes is taken first,
// and only then judged to be a number or a name.
bool is_name_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
}  // namespace

std::optional<CaptureRef> parse_group_ref(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != '$') return std::nullopt;
  const bool braced = bytes[1] == '{';
  const std::size_t name_start = braced ? 2 : 1;
  if (name_start >= bytes.size()) return std::nullopt;
  std::size_t name_end = name_start;
  while (name_end < bytes.size() && is_name_byte(static_cast<unsigned char>(bytes[name_end])))
    ++name_end;
  if (name_end == name_start) return std::nullopt;
  std::size_t end = name_end;
  if (braced) {
    // "${w-z}" stops at '-', so it is refused whole instead of being read as w.
    if (name_end == bytes.size() || bytes[name_end] != '}') return std::nullopt;
    end = name_end + 1;
  }
  std::string_view name = bytes.substr(name_start, name_end - name_start);

  std::uint64_t value = 0;
  bool number = true;
  for (unsigned char c : name) {
    if (c < '0' || c > '9') {
      number = false;
      break;
    }
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never exceeds UINT32_MAX before the next multiplication
    // and the 64-bit sum cannot wrap; 4294967296 ends here as a name.
    if (value > UINT32_MAX) {
      number = false;
      break;
    }
  }
  if (number) return CaptureRef{static_cast<std::uint32_t>(value), end};
  return CaptureRef{name, end};
}

}  // namespace quenn_matcher
