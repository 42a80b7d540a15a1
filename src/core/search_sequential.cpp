// The search on one thread: walk, optional sort, one runner writing to standard output.
#include <vector>

#include "base/messages.h"
#include "core/engine_matcher.h"
#include "core/flags/make_printer.h"
#include "core/flags/make_searcher.h"
#include "core/flags/make_walk_builder.h"
#include "core/haystack.h"
#include "core/haystack_sequence.h"
#include "core/modes.h"
#include "core/search_runner.h"
#include "core/sort.h"
#include "core/stats_report.h"

namespace vlk {

void walk_ignore_notice(const std::string& text) { base::ignore_notice(text); }

base::ColorChoice color_choice(const flags::HighLevelArgs& args) {
  switch (args.color) {
    case flags::ColorSetting::Never: return base::ColorChoice::Never;
    case flags::ColorSetting::Auto: return base::ColorChoice::Auto;
    case flags::ColorSetting::Always: return base::ColorChoice::Always;
    case flags::ColorSetting::Ansi: return base::ColorChoice::AlwaysAnsi;
  }
  return base::ColorChoice::Never;
}

base::Result<bool> search_sequential(const flags::HighLevelArgs& args, flags::OutputMode mode) {
  const auto started = quenn_printer::MonotonicClock::now();
  const HaystackBuilder haystacks(args.has_implicit_path);
  HaystackSequence sequence(flags::make_walk_builder(args, walk_ignore_notice).build(), haystacks,
                            args.sort);

  std::optional<quenn_printer::SearchStats> stats = args.stats;
  auto matcher = make_matcher(args);
  if (!matcher) return std::unexpected(std::move(matcher.error()));
  auto searcher = flags::make_searcher(args);
  auto printer = flags::make_printer(args, mode, flags::make_stdout_writer(args));
  auto runner = make_search_runner(args, std::move(*matcher), std::move(searcher), std::move(printer));
  if (!runner) return std::unexpected(std::move(runner.error()));

  bool matched = false;
  bool searched = false;
  bool output_failed = false;
  while (auto h = sequence.next()) {
    searched = true;
    auto outcome = runner->search_haystack(*h);
    // Standard output that cannot be written to (a full disk) ends the search with one
    // message: every later file would fail the same way.
    if (const auto& failure = runner->writer().failure(); failure && !failure->is_broken_pipe()) {
      base::error_notice(failure->display());
      output_failed = true;
      break;
    }
    if (!outcome) {
      if (outcome.error().is_broken_pipe()) {
        matched = matched || runner->matched_before_error();
        break;
      }
      base::error_notice(std::string(h->path()) + ": " + outcome.error().display());
      if (runner->out_of_memory()) break;
      continue;
    }
    matched = matched || outcome->has_match;
    if (stats) {
      VLK_ASSERT(outcome->stats.has_value(), "a search with statistics on returned none");
      stats->add(*outcome->stats);
    }
    if (matched && args.quit_early) break;
  }
  if (args.has_implicit_path && !searched) base::report_nothing_searched();
  if (stats) (void)print_summary_stats(mode, *stats, started, runner->writer());
  // What the block buffer still holds goes out now, so that a failure to write it (a full
  // disk, say) is reported instead of being lost when the writer is released.
  if (auto r = runner->writer().flush(); !r && !r.error().is_broken_pipe() && !output_failed)
    base::error_notice(r.error().display());
  return matched;
}

}  // namespace vlk
