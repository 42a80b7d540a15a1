// Capture references in replacement text ($1, $name, ${name}, $$) and the expansion of a
// replacement for one match.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/fatal.h"
#include "base/utf8.h"
#include "matcher/capture_groups.h"

namespace quenn_matcher {

// A reference at the start of some bytes: a group number or a group name (a non-empty
// run of ASCII letters, digits and '_'), and its length in bytes from the '$', including
// the closing brace when braced.
struct CaptureRef {
  std::variant<std::uint32_t, std::string_view> target;  // the name points into the input
  std::size_t end = 0;

  friend bool operator==(const CaptureRef&, const CaptureRef&) = default;
};

// The reference that `bytes` (starting at a '$') begins with, if any. An all-digit name
// that fits in 32 bits is a number (leading zeros allowed); any other name, including
// one too large for a number, is a name.
std::optional<CaptureRef> parse_group_ref(std::string_view bytes);

// Appends the bytes of group i of the match, or nothing when the group is beyond the
// pattern's groups or took no part in the match.
template <CaptureGroups G>
void append_group_text(std::size_t i, const G& groups, std::string_view haystack,
                       std::string& output) {
  std::optional<Match> m = groups.get(i);
  if (!m) return;
  VLK_ASSERT(m->end() <= haystack.size(), "capture group span lies outside the haystack");
  output.append(haystack.data() + m->start(), m->len());
}

// Appends `replacement` to `output` with each reference replaced by its group's text in
// the match held by `groups` (filled by the last successful captures_from over
// `haystack`). "$$" is one '$'; a '$' that starts no reference is copied as it is; a
// reference to a group that does not exist or took no part expands to nothing. Only
// appends: the caller owns and reuses `output`. `matcher` is asked only for group names.
template <class M, CaptureGroups G>
  requires requires(const M& m, std::string_view name) {
    { m.group_index(name) } -> std::convertible_to<std::optional<std::size_t>>;
  }
void expand_replacement(std::string_view replacement, const M& matcher, const G& groups,
                        std::string_view haystack, std::string& output) {
  std::string_view rest = replacement;
  while (!rest.empty()) {
    const void* dollar = std::memchr(rest.data(), '$', rest.size());
    if (dollar == nullptr) {
      output.append(rest);
      return;
    }
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(dollar) - rest.data());
    output.append(rest.data(), at);
    rest.remove_prefix(at);
    if (rest.size() >= 2 && rest[1] == '$') {
      output.push_back('$');
      rest.remove_prefix(2);
      continue;
    }
    std::optional<CaptureRef> ref = parse_group_ref(rest);
    if (!ref) {
      output.push_back('$');
      rest.remove_prefix(1);
      continue;
    }
    rest.remove_prefix(ref->end);
    if (const auto* number = std::get_if<std::uint32_t>(&ref->target)) {
      append_group_text(*number, groups, haystack, output);
    } else {
      std::string_view name = std::get<std::string_view>(ref->target);
      VLK_ASSERT(base::is_valid_utf8(name), "valid UTF-8 capture name");
      if (std::optional<std::size_t> i = matcher.group_index(name))
        append_group_text(*i, groups, haystack, output);
    }
  }
}

}  // namespace quenn_matcher
