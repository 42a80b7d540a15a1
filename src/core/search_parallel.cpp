// The search on several threads: each walker thread searches with its own runner into its
// own buffer, and prints a haystack's output whole once its search is done.
#include <atomic>
#include <mutex>

#include "base/color.h"
#include "base/messages.h"
#include "core/engine_matcher.h"
#include "core/flags/make_printer.h"
#include "core/flags/make_searcher.h"
#include "core/flags/make_walk_builder.h"
#include "core/haystack.h"
#include "core/modes.h"
#include "core/search_runner.h"
#include "core/stats_report.h"
#include "ignore/walk_parallel.h"

namespace vlk {

namespace {

using BufferRunner = SearchRunner<base::ColorBuffer>;

// Searches haystacks on several walker threads and prints each one's output as a block.
// search_parallel builds one runner as a prototype and gives each SearchVisitor a copy, while
// SharedSearch holds what the threads have in common: flags that are only ever raised, and
// statistics behind a mutex. It refers to locals of search_parallel, so the visitors must be done
// before that function returns. After the walk, the prototype's buffer serves for the summary.
struct SharedSearch {
  const flags::HighLevelArgs& args;
  const HaystackBuilder& haystacks;
  base::BufferWriter& out;
  std::atomic<bool> matched{false};
  std::atomic<bool> searched{false};
  // Standard output failed (not a broken pipe), or memory ran out: the walk stops.
  std::atomic<bool> stop{false};
  std::mutex stats_mu;
  // Whether a value is present is settled before the walk starts, so visitors test that without
  // the lock; only its contents need stats_mu.
  std::optional<quenn_printer::SearchStats> stats;
};

class SearchVisitor final : public ignore::EntryVisitor {
 public:
  SearchVisitor(SharedSearch& shared, BufferRunner runner) : s_(shared), runner_(std::move(runner)) {}

  ignore::WalkControl visit(ignore::WalkResult result) override {
    if (s_.stop.load()) return ignore::WalkControl::Quit;
    auto h = s_.haystacks.build_from_walk_result(std::move(result));
    if (!h) return ignore::WalkControl::Continue;
    s_.searched.store(true);
    // The buffer is reused: this removes the previous haystack's output, and also what a failed
    // search left behind unprinted.
    runner_.writer().clear();
    auto outcome = runner_.search_haystack(*h);
    if (!outcome) {
      base::error_notice(std::string(h->path()) + ": " + outcome.error().display());
      // An ordinary failure costs one haystack only; running out of memory raises stop, which
      // other threads see at their next entry.
      if (!runner_.out_of_memory()) return ignore::WalkControl::Continue;
      s_.stop.store(true);
      return ignore::WalkControl::Quit;
    }
    if (outcome->has_match) s_.matched.store(true);
    if (s_.stats) {
      VLK_ASSERT(outcome->stats.has_value(), "a search with statistics on returned none");
      // Released before the print below, so slow output does not hold up other threads'
      // statistics.
      std::lock_guard lock(s_.stats_mu);
      s_.stats->add(*outcome->stats);
    }
    // On a failure other than a broken pipe, stop.exchange returns the earlier value, so of
    // several threads failing here only the first reports.
    if (auto r = s_.out.print(runner_.writer()); !r) {
      if (r.error().is_broken_pipe()) return ignore::WalkControl::Quit;
      // Every later print would fail the same way: one message, and the walk stops.
      if (!s_.stop.exchange(true)) base::error_notice(r.error().display());
      return ignore::WalkControl::Quit;
    }
    // Checked after the print, so that a match's own output goes out first; a match found by
    // another thread ends this one too.
    if (s_.matched.load() && s_.args.quit_early) return ignore::WalkControl::Quit;
    return ignore::WalkControl::Continue;
  }

 private:
  SharedSearch& s_;
  BufferRunner runner_;
};

}  // namespace

base::Result<bool> search_parallel(const flags::HighLevelArgs& args, flags::OutputMode mode) {
  const auto started = quenn_printer::MonotonicClock::now();
  const HaystackBuilder haystacks(args.has_implicit_path);
  base::BufferWriter out(1, color_choice(args), args.file_separator);
  // Positional: the four empty braces stand for matched, searched, stop and stats_mu, so a change
  // to the fields must keep this list in step.
  SharedSearch shared{args, haystacks, out, {}, {}, {}, {}, args.stats};

  auto matcher = make_matcher(args);
  if (!matcher) return std::unexpected(std::move(matcher.error()));
  auto searcher = flags::make_searcher(args);
  auto printer = flags::make_printer(args, mode, out.buffer());
  auto runner = make_search_runner(args, std::move(*matcher), std::move(searcher), std::move(printer));
  if (!runner) return std::unexpected(std::move(runner.error()));

  ignore::ParallelWalker walker = flags::make_walk_builder(args, walk_ignore_notice).build_parallel();
  const BufferRunner& tmpl = *runner;
  auto walked = walker.run([&]() -> std::unique_ptr<ignore::EntryVisitor> {
    return std::make_unique<SearchVisitor>(shared, BufferRunner(tmpl));
  });
  if (!walked) return std::unexpected(std::move(walked.error()));

  if (args.has_implicit_path && !shared.searched.load()) base::report_nothing_searched();
  if (shared.stats) {
    std::lock_guard lock(shared.stats_mu);
    runner->writer().clear();
    (void)print_summary_stats(mode, *shared.stats, started, runner->writer());
    (void)out.print(runner->writer());
  }
  // Failures of single haystacks do not show in this result; visit has already turned them into
  // notices.
  return shared.matched.load();
}

}  // namespace vlk
