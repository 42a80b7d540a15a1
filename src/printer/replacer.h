// Replacement: every match inside the reported lines replaced by the replacement text with
// its capture references expanded, and the range each replacement occupies.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "matcher/interpolate.h"
#include "matcher/matcher.h"
#include "printer/match_positions.h"

namespace quenn_printer {

template <quenn_matcher::Matcher M>
class MatchReplacer {
 public:
  struct Replaced {
    std::string_view bytes;
    std::span<const Match> ranges;
  };

  void clear() {
    output_.clear();
    ranges_.clear();
  }

  // Fills the replaced text of `range` of `buffer`. The search is the one that locates
  // match positions, so the ranges pair one to one with the recorded matches.
  base::Result<void> replace_all(const quenn_searcher::SearcherView& searcher, const M& matcher,
                                 std::string_view buffer, Match range, std::string_view replacement) {
    const uint64_t limit = match_search_limit(searcher, buffer, range);
    std::string_view tail;
    if (!searcher.multi_line_active) {
      uint64_t t = std::max(limit, range.start());
      tail = buffer.substr(t, range.end() - t);
    }
    if (!captures_) {
      auto c = matcher.new_capture_groups();
      if (!c) return std::unexpected(quenn_matcher::to_io_error(c.error()));
      captures_.emplace(std::move(*c));
    }
    clear();
    uint64_t p = range.start();
    if (range.start() <= limit) {
      std::string_view hay = buffer.substr(0, limit);
      auto r = matcher.each_capture_match_in(hay, range.start(), *captures_, [&](const auto& groups) {
        Match m = *groups.get(0);
        if (m.start() >= range.end()) return false;
        output_.append(buffer.substr(p, m.start() - p));
        std::size_t r0 = output_.size();
        quenn_matcher::expand_replacement(replacement, matcher, groups, hay, output_);
        ranges_.emplace_back(r0, output_.size());
        p = m.end();
        return true;
      });
      if (!r) return std::unexpected(quenn_matcher::to_io_error(r.error()));
    }
    // A match that ran past the reported lines ends the text: the look-ahead bytes after
    // it belong to later lines and are not part of this event.
    if (p <= range.end()) {
      uint64_t x = std::min<uint64_t>(range.end(), limit);
      if (p < x) output_.append(buffer.substr(p, x - p));
    }
    output_.append(tail);
    return {};
  }

  // The replaced text and ranges, when the last event replaced anything.
  std::optional<Replaced> replacement() const {
    if (!captures_ || ranges_.empty()) return std::nullopt;
    return Replaced{output_, ranges_};
  }

 private:
  std::optional<typename M::Captures> captures_;
  std::string output_;
  std::vector<Match> ranges_;
};

}  // namespace quenn_printer
