// The compiled program of a Regex, shared read-only by its clones, and the per-search
// scratch space every engine needs.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rx/backtrack.h"
#include "rx/dfa.h"
#include "rx/nfa.h"
#include "rx/pikevm.h"
#include "rx/prefilter/literal_searcher.h"
#include "rx/regex.h"

namespace rx {

struct RegexCache {
  PikeVm::Cache pike;
  Backtracker::Cache backtrack;
  LazyDfa::Cache forward, reverse;
  std::vector<size_t> slots;
};

struct Program {
  enum class Strategy { Literals, Core };
  RegexConfig config;
  Strategy strategy = Strategy::Core;
  Nfa forward;
  Nfa reverse;
  std::optional<PikeVm> pikevm;
  std::optional<Backtracker> backtrack;
  std::optional<LazyDfa> dfa_forward, dfa_reverse;
  // Literals strategy: the whole regex; Core: candidate starts of matches.
  std::optional<prefilter::LiteralSearcher> literals;
  double prefilter_frequency = 1.0;  // of those literals, summed
  // Set when every match is a greedy, unbounded run of one class (\w+, [a-z]*): the ASCII
  // members of that class and the least length of a run. ASCII bytes are whole characters,
  // so over ASCII text a match is a plain run of members between non-members, and its start
  // lies right after the last ASCII non-member before its end.
  std::optional<std::array<bool, 128>> run_class;
  uint32_t run_min = 0;
  // A rare byte every match contains: a span without it cannot match.
  std::optional<uint8_t> required;
  // Some match may be empty.
  bool may_be_empty = true;
  // The regex can match the empty string and no empty match may split a UTF-8 character:
  // such a match is passed over and the search resumes one byte further.
  bool skip_split_empty = false;
  std::vector<std::optional<std::string>> names;  // by group index
  size_t group_count = 1;

  std::unique_ptr<RegexCache> new_cache() const;
};

}  // namespace rx
