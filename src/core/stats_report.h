// The statistics report at the end of a search: a block of text with --stats, or the
// final "summary" message in JSON mode.
#pragma once

#include <string>

#include "base/error.h"
#include "core/flags/lowargs.h"
#include "printer/counting_writer.h"
#include "printer/stats.h"

namespace vlk {

// The report's bytes for the output mode.
std::string summary_stats_text(flags::OutputMode mode, const quenn_printer::SearchStats& stats,
                               const quenn_printer::Duration& elapsed_total);

template <quenn_printer::ColorWriter W>
base::Result<void> print_summary_stats(flags::OutputMode mode, const quenn_printer::SearchStats& stats,
                                       quenn_printer::MonotonicClock::time_point started, W& writer) {
  auto total = quenn_printer::Duration::from_std(quenn_printer::MonotonicClock::now() - started);
  std::string text = summary_stats_text(mode, stats, total);
  std::string_view rest = text;
  while (!rest.empty()) {
    auto n = writer.write(rest);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) return std::unexpected(base::Error::msg("failed to write whole buffer"));
    rest.remove_prefix(*n);
  }
  return {};
}

}  // namespace vlk
