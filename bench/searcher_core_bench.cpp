// Micro-benchmark of the search core over one large in-memory buffer: a rare and a
// common literal, on the fast candidate-line path and the line-by-line path, with line
// numbers on and off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "matcher/testing/substring_matcher.h"
#include "searcher/core.h"
#include "searcher/sink.h"

namespace {

using quenn_matcher::testing::SubstringMatcher;
using quenn_searcher::LineMatch;
using quenn_searcher::SearchCore;
using quenn_searcher::SearcherView;
using quenn_searcher::SinkDefaults;
using quenn_searcher::SinkResult;

// About 32 MiB of prose-like lines; "Sherlock" on one line in 5,000.
const std::string& corpus() {
  // Built on the first call and kept until exit. run() fetches it before its timing loop, so
  // generating the text is never measured.
  static const std::string text = [] {
    const char* words[] = {"the", "of", "and", "a", "to", "in", "is", "you", "that", "it",
                           "he", "was", "for", "on", "are", "as", "with", "his", "they", "at",
                           "be", "this", "have", "from", "or", "one", "had", "by", "word", "but"};
    // The fixed seed makes mt19937 yield the same sequence in each run, so results from different
    // runs cover identical text.
    std::mt19937 rng(42);
    std::string out;
    // The loop stops within one line of passing 32 MiB, so the extra MiB means the string never
    // reallocates.
    out.reserve(33u << 20);
    uint64_t line = 0;
    while (out.size() < (32u << 20)) {
      // Gives 4 to 13 words per line.
      const int n = 4 + static_cast<int>(rng() % 10);
      for (int i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += words[rng() % 30];
      }
      if (++line % 5000 == 0) out += " Sherlock";
      out += '\n';
    }
    return out;
  }();
  return text;
}

struct CountingSink : SinkDefaults {
  uint64_t matches = 0;
  uint64_t last_line = 0;
  SinkResult on_match(const SearcherView&, const LineMatch& m) {
    ++matches;
    if (m.line_number) last_line = *m.line_number;
    return SinkResult::go_on();
  }
};

// The corpus, matcher and view are set up before the loop, so only building the core and searching
// are timed.
void run(benchmark::State& state, const char* needle, bool fast, bool line_numbers) {
  const std::string& buf = corpus();
  const SubstringMatcher matcher =
      fast ? SubstringMatcher::line_oriented(needle) : SubstringMatcher::plain(needle);
  SearcherView view;
  view.line_number = line_numbers;
  uint64_t matches = 0;
  for (auto _ : state) {
    // A fresh sink for each iteration keeps `matches` the count of one pass rather than a sum that
    // grows with the iteration count.
    CountingSink sink;
    SearchCore<SubstringMatcher, CountingSink> core(view, matcher, sink, true);
    auto r = core.search_lines(buf);
    benchmark::DoNotOptimize(r);
    matches = sink.matches;
  }
  // Each iteration scans the whole buffer, so the total is iterations times its size; the library
  // turns this into a throughput figure.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buf.size()));
  state.counters["matches"] = static_cast<double>(matches);
}

void BM_RareFast(benchmark::State& s) { run(s, "Sherlock", true, false); }
void BM_RareFastNumbered(benchmark::State& s) { run(s, "Sherlock", true, true); }
void BM_RareSlow(benchmark::State& s) { run(s, "Sherlock", false, false); }
void BM_RareSlowNumbered(benchmark::State& s) { run(s, "Sherlock", false, true); }
// "the" occurs in two of the 30 corpus words, "the" and "they", so matching lines are frequent and
// the cost of reporting them weighs much more than with "Sherlock".
void BM_CommonFast(benchmark::State& s) { run(s, "the", true, false); }
void BM_CommonFastNumbered(benchmark::State& s) { run(s, "the", true, true); }
void BM_CommonSlow(benchmark::State& s) { run(s, "the", false, false); }
void BM_CommonSlowNumbered(benchmark::State& s) { run(s, "the", false, true); }

}  // namespace

BENCHMARK(BM_RareFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RareFastNumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RareSlow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RareSlowNumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonFastNumbered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonSlow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommonSlowNumbered)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
