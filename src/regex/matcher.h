// BuiltinRegexMatcher: the Matcher on the built-in engine, and its capture groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "base/fatal.h"
#include "matcher/matcher.h"
#include "regex/config.h"
#include "rx/regex.h"

namespace quenn_regex {

using quenn_matcher::ByteMask;
using quenn_matcher::LineProbe;
using quenn_matcher::LineTerminator;
using quenn_matcher::Match;
using quenn_matcher::MatchResult;
using quenn_matcher::NoError;

// The engine's capture slots for the main regex, and the pattern that matched (absent
// after a search that found nothing, when every group reads as absent).
class BuiltinRegexCaptures {
 public:
  std::size_t len() const { return caps_.group_count(); }
  std::optional<Match> get(std::size_t i) const {
    std::optional<rx::Match> m = caps_.get(i);
    if (!m) return std::nullopt;
    return Match(m->start, m->end);
  }
  std::optional<std::size_t> pattern() const { return caps_.pattern(); }

 private:
  friend class BuiltinRegexMatcher;
  explicit BuiltinRegexCaptures(rx::Captures caps) : caps_(std::move(caps)) {}
  rx::Captures caps_;
};

// Built by BuiltinRegexMatcherBuilder. Never fails. Copying clones: the copy shares the
// compiled programs and starts with empty cache pools of its own.
class BuiltinRegexMatcher : public quenn_matcher::MatcherBase<BuiltinRegexMatcher, NoError> {
 public:
  using Captures = BuiltinRegexCaptures;

  MatchResult<std::optional<Match>, NoError> find_from(std::string_view haystack,
                                                       std::uint64_t start) const {
    check_start(haystack, start);
    std::optional<rx::Match> m = regex_.find(rx::Input(haystack, start, haystack.size()));
    if (!m) return std::optional<Match>();
    return std::optional<Match>(Match(m->start, m->end));
  }

  // A match that cannot be empty is found by its end alone, without the search for its
  // start, when it ends by `bound`; past it the start is searched for backwards from the
  // end, unless the search for the end knew it already.
  MatchResult<std::optional<quenn_matcher::MatchEnd>, NoError> find_end_from(std::string_view haystack,
                                                                            std::uint64_t start,
                                                                            std::uint64_t bound) const {
    using quenn_matcher::MatchEnd;
    if (regex_.can_match_empty()) return MatcherBase::find_end_from(haystack, start, bound);
    check_start(haystack, start);
    const rx::Input in(haystack, start, haystack.size());
    std::optional<rx::EndHit> hit = regex_.find_end_hit(in);
    if (!hit) return std::optional<MatchEnd>();
    if (hit->end <= bound) return std::optional<MatchEnd>(MatchEnd{hit->end, std::nullopt});
    return std::optional<MatchEnd>(MatchEnd{hit->end, hit->start ? *hit->start : regex_.start_of(in, hit->end)});
  }

  // Only the end of a match is needed to know the line matches.
  MatchResult<bool, NoError> has_match(std::string_view line) const {
    return regex_.find_end(rx::Input(line)).has_value();
  }

  MatchResult<Captures, NoError> new_capture_groups() const {
    return Captures(regex_.new_captures());
  }

  MatchResult<bool, NoError> captures_from(std::string_view haystack, std::uint64_t start,
                                           Captures& groups) const {
    check_start(haystack, start);
    return regex_.captures(rx::Input(haystack, start, haystack.size()), groups.caps_);
  }

  std::optional<std::size_t> group_index(std::string_view name) const {
    return regex_.group_index(name);
  }

  std::optional<LineTerminator> line_terminator() const { return line_terminator_; }
  std::optional<ByteMask> never_matching_bytes() const { return never_matching_; }

  // The first place in a buffer of many lines where a line may match: a match end of the
  // fast line regex (Possible) when there is one, else of the main regex (Certain).
  MatchResult<std::optional<LineProbe>, NoError> fast_line_probe(std::string_view haystack) const {
    if (fast_line_regex_) {
      std::optional<std::size_t> end = fast_line_regex_->find_end(rx::Input(haystack));
      if (!end) return std::optional<LineProbe>();
      return std::optional<LineProbe>(LineProbe::possible(*end));
    }
    std::optional<std::size_t> end = regex_.find_end(rx::Input(haystack));
    if (!end) return std::optional<LineProbe>();
    return std::optional<LineProbe>(LineProbe::certain(*end));
  }

  const BuiltinRegexConfig& config() const { return config_; }
  bool has_fast_line_regex() const { return fast_line_regex_.has_value(); }
  const rx::Regex& regex() const { return regex_; }
  const std::optional<rx::Regex>& fast_line_regex() const { return fast_line_regex_; }

 private:
  friend class BuiltinRegexMatcherBuilder;
  BuiltinRegexMatcher(BuiltinRegexConfig config, rx::Regex regex,
                      std::optional<rx::Regex> fast_line_regex, ByteMask never_matching,
                      std::optional<LineTerminator> line_terminator)
      : config_(std::move(config)),
        regex_(std::move(regex)),
        fast_line_regex_(std::move(fast_line_regex)),
        never_matching_(never_matching),
        line_terminator_(line_terminator) {}

  static void check_start(std::string_view haystack, std::uint64_t start) {
    VLK_ASSERT(start <= haystack.size(), "search start is beyond the end of the haystack");
  }

  BuiltinRegexConfig config_;
  rx::Regex regex_;
  std::optional<rx::Regex> fast_line_regex_;
  ByteMask never_matching_;
  std::optional<LineTerminator> line_terminator_;
};

static_assert(quenn_matcher::Matcher<BuiltinRegexMatcher>);

}  // namespace quenn_regex
