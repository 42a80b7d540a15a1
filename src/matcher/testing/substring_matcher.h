// SubstringMatcher: a small configurable matcher for the tests of code that is generic
// over Matcher (searcher, printers, runner). It finds literal needles, can declare a line
// terminator, a never-matching byte mask and a candidate-line probe, counts its calls,
// and in its fallible form fails on demand.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "matcher/matcher.h"

namespace quenn_matcher::testing {

// The error of FallibleSubstringMatcher.
struct SubstringMatcherError {
  std::string message;
  std::string display() const { return message; }
};

enum class ProbeMode {
  None,      // fast_line_probe is fatal (as for a matcher that declares nothing)
  Certain,   // the end of the first match
  Possible,  // the end of the first occurrence of `probe_needle`
};

struct SubstringMatcherConfig {
  // A match is the leftmost occurrence of any needle; at one position the needle listed
  // first wins. An empty needle matches the empty string everywhere.
  std::vector<std::string> needles;
  // Names of groups 1.. (group i + 1 is the span of needles[i] when it matched).
  std::vector<std::string> group_names;
  std::optional<LineTerminator> line_terminator;
  std::optional<ByteMask> never_matching_bytes;
  ProbeMode probe = ProbeMode::None;
  // For ProbeMode::Possible; empty means the first byte of the first needle.
  std::string probe_needle;
  // FallibleSubstringMatcher only: every search of a haystack containing this fails with
  // "substring matcher failed on " followed by it. Empty: never fails.
  std::string fail_on;
};

// Calls made through a matcher and all its clones.
struct SubstringMatcherCalls {
  std::atomic<std::size_t> find_from{0};
  std::atomic<std::size_t> has_match{0};
  std::atomic<std::size_t> captures_from{0};
  std::atomic<std::size_t> fast_line_probe{0};
};

// A mask of every byte that occurs in none of the needles.
inline ByteMask bytes_outside(const std::vector<std::string>& needles) {
  ByteMask mask = ByteMask::all();
  for (const auto& n : needles)
    for (unsigned char c : n) mask.remove(c);
  return mask;
}

template <bool Fallible>
class BasicSubstringMatcher
    : public MatcherBase<BasicSubstringMatcher<Fallible>,
                         std::conditional_t<Fallible, SubstringMatcherError, NoError>> {
 public:
  using Error = std::conditional_t<Fallible, SubstringMatcherError, NoError>;
  using Captures = SlotCaptureGroups;

  explicit BasicSubstringMatcher(SubstringMatcherConfig config)
      : config_(std::make_shared<const SubstringMatcherConfig>(std::move(config))),
        calls_(std::make_shared<SubstringMatcherCalls>()) {}

  // One needle, no declarations: the searcher must use its line-by-line path.
  static BasicSubstringMatcher plain(std::string needle) {
    SubstringMatcherConfig c;
    c.needles.push_back(std::move(needle));
    return BasicSubstringMatcher(std::move(c));
  }
  // One needle that promises never to match `terminator`, with the mask of bytes outside
  // the needle and a certain probe: the searcher may use its fast path.
  static BasicSubstringMatcher line_oriented(std::string needle,
                                             LineTerminator terminator = LineTerminator()) {
    SubstringMatcherConfig c;
    c.needles.push_back(std::move(needle));
    c.line_terminator = terminator;
    c.never_matching_bytes = bytes_outside(c.needles);
    c.probe = ProbeMode::Certain;
    return BasicSubstringMatcher(std::move(c));
  }

  const SubstringMatcherConfig& config() const { return *config_; }
  const SubstringMatcherCalls& calls() const { return *calls_; }

  MatchResult<std::optional<Match>, Error> find_from(std::string_view haystack,
                                                     std::uint64_t start) const {
    calls_->find_from.fetch_add(1, std::memory_order_relaxed);
    if (auto failed = check_failure(haystack)) return std::unexpected(std::move(*failed));
    auto hit = leftmost(haystack, start);
    if (!hit) return std::optional<Match>();
    return std::optional<Match>(hit->first);
  }

  MatchResult<bool, Error> has_match(std::string_view line) const {
    calls_->has_match.fetch_add(1, std::memory_order_relaxed);
    if (auto failed = check_failure(line)) return std::unexpected(std::move(*failed));
    return leftmost(line, 0).has_value();
  }

  MatchResult<Captures, Error> new_capture_groups() const {
    return Captures(config_->needles.size() + 1);
  }

  MatchResult<bool, Error> captures_from(std::string_view haystack, std::uint64_t start,
                                         Captures& groups) const {
    calls_->captures_from.fetch_add(1, std::memory_order_relaxed);
    if (auto failed = check_failure(haystack)) return std::unexpected(std::move(*failed));
    groups.clear();
    auto hit = leftmost(haystack, start);
    if (!hit) return false;
    groups.set(0, hit->first);
    groups.set(hit->second + 1, hit->first);
    groups.set_pattern(hit->second);
    return true;
  }

  std::optional<std::size_t> group_index(std::string_view name) const {
    const auto& names = config_->group_names;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return i + 1;
    return std::nullopt;
  }

  std::optional<LineTerminator> line_terminator() const { return config_->line_terminator; }
  std::optional<ByteMask> never_matching_bytes() const { return config_->never_matching_bytes; }

  MatchResult<std::optional<LineProbe>, Error> fast_line_probe(std::string_view haystack) const {
    calls_->fast_line_probe.fetch_add(1, std::memory_order_relaxed);
    if (auto failed = check_failure(haystack)) return std::unexpected(std::move(*failed));
    switch (config_->probe) {
      case ProbeMode::None:
        base::fatal("SubstringMatcher: fast_line_probe without a probe mode");
      case ProbeMode::Certain: {
        auto hit = leftmost(haystack, 0);
        if (!hit) return std::optional<LineProbe>();
        return std::optional<LineProbe>(LineProbe::certain(hit->first.end()));
      }
      case ProbeMode::Possible: {
        std::string_view loose = config_->probe_needle;
        if (loose.empty() && !config_->needles.empty() && !config_->needles[0].empty())
          loose = std::string_view(config_->needles[0]).substr(0, 1);
        std::size_t at = haystack.find(loose);
        if (at == std::string_view::npos) return std::optional<LineProbe>();
        return std::optional<LineProbe>(LineProbe::possible(at + loose.size()));
      }
    }
    base::fatal("SubstringMatcher: unknown probe mode");
  }

 private:
  // The leftmost match at or after start and the index of its needle.
  std::optional<std::pair<Match, std::size_t>> leftmost(std::string_view haystack,
                                                        std::uint64_t start) const {
    VLK_ASSERT(start <= haystack.size(), "SubstringMatcher: start beyond the haystack");
    std::optional<std::pair<Match, std::size_t>> best;
    const auto& needles = config_->needles;
    for (std::size_t i = 0; i < needles.size(); ++i) {
      std::size_t at = haystack.find(needles[i], start);
      if (at == std::string_view::npos) continue;
      if (!best || at < best->first.start()) best.emplace(Match(at, at + needles[i].size()), i);
    }
    return best;
  }

  std::optional<Error> check_failure(std::string_view haystack) const {
    if constexpr (Fallible) {
      const std::string& poison = config_->fail_on;
      if (!poison.empty() && haystack.find(poison) != std::string_view::npos)
        return SubstringMatcherError{"substring matcher failed on " + poison};
    } else {
      (void)haystack;
    }
    return std::nullopt;
  }

  std::shared_ptr<const SubstringMatcherConfig> config_;
  std::shared_ptr<SubstringMatcherCalls> calls_;
};

using SubstringMatcher = BasicSubstringMatcher<false>;
using FallibleSubstringMatcher = BasicSubstringMatcher<true>;

static_assert(Matcher<SubstringMatcher>);
static_assert(Matcher<FallibleSubstringMatcher>);

}  // namespace quenn_matcher::testing
