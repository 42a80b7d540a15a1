// Capture groups: the spans of one match's groups, owned by the caller and reused from
// match to match. Each matcher has its own representation; SlotCaptureGroups is the
// plain one (an optional span per group).
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <vector>

#include "matcher/match.h"

namespace quenn_matcher {

// What callers read of a matcher's capture groups:
// - len(): the number of groups of the compiled pattern, group 0 (the whole match)
//   included;
// - get(i): the span of group i in the last successful captures_from; absent when i is
//   not below len() or the group did not take part in the match. After a search that
//   found no match the groups are not to be read.
template <class G>
concept CaptureGroups = requires(const G& g, std::size_t i) {
  { g.len() } -> std::convertible_to<std::size_t>;
  { g.get(i) } -> std::same_as<std::optional<Match>>;
};

class SlotCaptureGroups {
 public:
  SlotCaptureGroups() = default;
  explicit SlotCaptureGroups(std::size_t groups) : slots_(groups) {}

  std::size_t len() const { return slots_.size(); }
  std::optional<Match> get(std::size_t i) const {
    return i < slots_.size() ? slots_[i] : std::nullopt;
  }

  void set(std::size_t i, std::optional<Match> m) { slots_.at(i) = m; }
  // Forgets every span (and the matching pattern) before a new search.
  void clear() {
    for (auto& s : slots_) s.reset();
    pattern_.reset();
  }
  // The number of the pattern that matched, for matchers built from several patterns.
  std::optional<std::size_t> pattern() const { return pattern_; }
  void set_pattern(std::optional<std::size_t> p) { pattern_ = p; }

 private:
  std::vector<std::optional<Match>> slots_;
  std::optional<std::size_t> pattern_;
};

static_assert(CaptureGroups<SlotCaptureGroups>);

}  // namespace quenn_matcher
