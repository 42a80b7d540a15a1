// Memory map against read: one large file and many small files searched through the
// Searcher's path entry point, with the fast line path and a rare literal.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "searcher/searcher.h"

namespace {

using quenn_matcher::testing::SubstringMatcher;
using namespace quenn_searcher;

struct CountingSink : SinkDefaults {
  uint64_t matches = 0;
  SinkResult on_match(const SearcherView&, const LineMatch&) {
    ++matches;
    return SinkResult::go_on();
  }
};

// The same size and seed give the same text. Whole lines are added until `bytes` is reached, so
// the result can run over by part of a line and ends in a newline.
std::string text(std::size_t bytes, unsigned seed) {
  std::string s;
  s.reserve(bytes + 100);
  // The multiplier is odd, so different seeds start from different states under 32-bit wraparound.
  unsigned x = seed * 2654435761u + 1;
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    // Uses the upper bits because the low bits of a generator with a power-of-two modulus repeat
    // after short periods.
    std::size_t words = 4 + (x >> 16) % 12;
    for (std::size_t w = 0; w < words; w++) {
      x = x * 1103515245u + 12345u;
      // Takes 1 to 7 characters from an offset of 0 to 29 in the 38-character literal. The
      // furthest read, offset 29 with 7 characters, ends at index 35, still inside it.
      s.append("lorem ipsum dolor sit amet consectetur" + (x >> 16) % 30, 1 + (x >> 8) % 7);
      s.push_back(' ');
    }
    if ((x >> 4) % 1000 == 0) s += "needle";
    s.push_back('\n');
  }
  return s;
}

struct Corpus {
  std::string dir;
  std::string large;
  std::vector<std::string> small;
  Corpus() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vlk-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the template must be a writable
    // string.
    dir = ::mkdtemp(tmpl.data());
    large = dir + "/large.txt";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is measured.
    std::ofstream(large, std::ios::binary) << text(256u << 20, 1);
    for (unsigned i = 0; i < 4000; i++) {
      small.push_back(dir + "/small" + std::to_string(i) + ".txt");
      // Sizes cycle from 2000 to 8000 bytes, and seeds start at 2 because the large file uses 1.
      std::ofstream(small.back(), std::ios::binary) << text(2000 + (i % 7) * 1000, i + 2);
    }
  }
  ~Corpus() { std::filesystem::remove_all(dir); }
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

void search_files(benchmark::State& state, MmapPolicy policy, const std::vector<std::string>& paths) {
  Searcher searcher = SearcherBuilder().mmap(policy).line_number(false).build();
  auto matcher = SubstringMatcher::line_oriented("needle");
  uint64_t bytes = 0;
  // Sizes are summed before the timing loop so that the file_size calls do not count.
  for (const auto& p : paths) bytes += std::filesystem::file_size(p);
  for (auto _ : state) {
    uint64_t matches = 0;
    for (const auto& p : paths) {
      CountingSink sink;
      if (!searcher.search_path(matcher, p, sink)) state.SkipWithError("search failed");
      matches += sink.matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}

void BM_LargeFile(benchmark::State& state) {
  // The benchmark argument picks the policy: 1 tries a memory map, 0 never maps.
  search_files(state, state.range(0) ? MmapPolicy::Try : MmapPolicy::Never, {corpus().large});
}
BENCHMARK(BM_LargeFile)->ArgName("mmap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SmallFiles(benchmark::State& state) {
  search_files(state, state.range(0) ? MmapPolicy::Try : MmapPolicy::Never, corpus().small);
}
BENCHMARK(BM_SmallFiles)->ArgName("mmap")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
