// Finding where matches lie inside the lines the searcher reported: the lines are searched
// again, with the bytes around them visible to the matcher, and every match that starts
// inside them is recorded relative to their start.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "matcher/matcher.h"
#include "printer/util.h"
#include "searcher/sink.h"

namespace quenn_printer {

// How far past the reported lines a multi-line search may look, so that a match starting
// inside them is seen whole.
inline constexpr uint64_t kMultiLineLookAhead = 128;

// Where the second search must stop: a little past the lines in multi-line mode, else the
// end of the last line without its terminator.
inline uint64_t match_search_limit(const quenn_searcher::SearcherView& searcher, std::string_view buffer,
                                   Match range) {
  if (searcher.multi_line_active) return std::min<uint64_t>(range.end() + kMultiLineLookAhead, buffer.size());
  return trim_line_terminator(searcher.line_terminator, buffer, Match(0, range.end())).end();
}

// Calls visit(Match) (offsets into `buffer`) for each match that starts inside `range`.
template <quenn_matcher::Matcher M, class Visit>
base::Result<void> for_each_match_in_lines(const quenn_searcher::SearcherView& searcher, const M& matcher,
                                           std::string_view buffer, Match range, Visit&& visit) {
  const uint64_t limit = match_search_limit(searcher, buffer, range);
  if (range.start() > limit) return {};
  auto r = matcher.each_match_in(buffer.substr(0, limit), range.start(), [&](const Match& m) {
    if (m.start() >= range.end()) return false;
    visit(m);
    return true;
  });
  if (!r) return std::unexpected(quenn_matcher::to_io_error(r.error()));
  return {};
}

// Refills `out` with the matches inside `range`, relative to its start.
template <quenn_matcher::Matcher M>
base::Result<void> collect_match_ranges(const quenn_searcher::SearcherView& searcher, const M& matcher,
                                        std::string_view buffer, Match range, std::vector<Match>& out) {
  out.clear();
  return for_each_match_in_lines(searcher, matcher, buffer, range, [&](const Match& m) {
    out.emplace_back(m.start() - range.start(), m.end() - range.start());
  });
}

}  // namespace quenn_printer
