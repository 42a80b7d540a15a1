// Micro-benchmark of the standard printer: many matching lines written to an in-memory
// buffer, plain, with line numbers, and with colours (which searches each line again).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "printer/standard.h"

namespace {

using quenn_matcher::Match;
using quenn_matcher::testing::SubstringMatcher;
using namespace quenn_printer;

struct Corpus {
  // The ranges in lines are offsets into this text, so they stay valid while it grows and when the
  // struct moves.
  std::string text;
  std::vector<Match> lines;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus k;
    for (int i = 0; i < 10000; ++i) {
      std::size_t start = k.text.size();
      // "needle" occurs twice in each line, the second time inside "other_needle", so the colour
      // run has two matches to find per line.
      k.text += "    let value_" + std::to_string(i) + " = compute(needle, other_needle) + offset;\n";
      // The end is taken after the append, so the range includes the line feed.
      k.lines.emplace_back(start, k.text.size());
    }
    return k;
  }();
  return c;
}

void run(benchmark::State& state, bool line_numbers, bool color) {
  const Corpus& c = corpus();
  auto matcher = SubstringMatcher::plain("needle");
  StandardPrinterBuilder b;
  if (color) b.colors(OutputColors::merge({}));
  auto printer = b.build(base::ColorBuffer(color));
  quenn_searcher::SearcherView view;
  view.line_number = line_numbers;
  for (auto _ : state) {
    // The printer is reused; without this the buffer would grow with each iteration.
    printer.writer().clear();
    auto sink = printer.sink_for_path(matcher, "src/some/file.rs");
    (void)sink.on_search_start(view);
    uint64_t n = 1;
    // The matches are handed over ready-made, so no line search is timed, only the printer's own
    // work.
    for (const Match& line : c.lines) {
      quenn_searcher::LineMatch lm;
      lm.buffer = c.text;
      lm.lines_range = line;
      lm.lines = std::string_view(c.text).substr(line.start(), line.len());
      // The buffer starts at offset 0 of the pretended file, so the position in it is also the
      // absolute offset.
      lm.absolute_offset = line.start();
      if (line_numbers) lm.line_number = n;
      ++n;
      (void)sink.on_match(view, lm);
    }
    (void)sink.on_search_end(view, quenn_searcher::SearchEnd{});
    benchmark::DoNotOptimize(printer.writer().bytes().data());
  }
  // Items are lines, 10000 per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.lines.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.text.size()));
}

void BM_StandardPlain(benchmark::State& s) { run(s, false, false); }
void BM_StandardLineNumbers(benchmark::State& s) { run(s, true, false); }
void BM_StandardColor(benchmark::State& s) { run(s, true, true); }

BENCHMARK(BM_StandardPlain);
BENCHMARK(BM_StandardLineNumbers);
BENCHMARK(BM_StandardColor);

}  // namespace

BENCHMARK_MAIN();
