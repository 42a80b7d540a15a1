// SearchOutcome: what one haystack's search tells the loops.
#pragma once

#include <optional>

#include "printer/stats.h"

namespace vlk {

struct SearchOutcome {
  // Whether the haystack counts as matched for the exit status and --quiet (for the
  // "without match" summaries: that it had no match).
  bool has_match = false;
  std::optional<quenn_printer::SearchStats> stats;
};

}  // namespace vlk
