// The built-in matcher's candidate-line search over a large buffer, with the fast line
// regex of inner literals and with the main regex alone, as the searcher's fast path
// drives it: probe the rest of the buffer, confirm a possible line, go on after it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "regex/matcher_builder.h"

namespace {

using quenn_regex::BuiltinRegexMatcher;

// About 16 MiB of lines of words; one line in 50 holds "foo" inside other text, one in
// 1000 a real match of both benchmark patterns. The non-ASCII text has accented words,
// next to which the DFA cannot decide a Unicode word boundary.
std::string make_haystack(bool non_ascii) {
  static const char* ascii[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy",
                                "dog", "return", "value", "int", "struct", "for", "while",
                                "println", "const", "auto", "vector", "string", "data"};
  static const char* accented[] = {"café", "naïve", "Grüße", "élan", "año", "über", "déjà",
                                   "vu", "señor", "façade", "the", "over", "return", "value",
                                   "int", "for", "while", "const", "string", "data"};
  const char** words = non_ascii ? accented : ascii;
  std::string out;
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (std::size_t line = 0; out.size() < (16u << 20); ++line) {
    int n = 6 + (next() >> 16) % 8;
    for (int w = 0; w < n; ++w) {
      if (w) out.push_back(' ');
      out.append(words[(next() >> 16) % 20]);
    }
    if (line % 1000 == 999) {
      out.append(" xfoo42 then foo");
    } else if (line % 50 == 7) {
      out.append(" (foo) bar");
    }
    out.push_back('\n');
  }
  return out;
}

const std::string& haystack(bool non_ascii) {
  static const std::string plain = make_haystack(false);
  static const std::string accented = make_haystack(true);
  return non_ascii ? accented : plain;
}

BuiltinRegexMatcher make(const std::string& pattern, bool word) {
  quenn_regex::BuiltinRegexConfig cfg;
  cfg.line_terminator = quenn_matcher::LineTerminator::of_byte('\n');
  cfg.forbidden_byte = 0;
  cfg.word_regexp = word;
  auto m = quenn_regex::BuiltinRegexMatcherBuilder(cfg).build(std::vector<std::string>{pattern});
  if (!m) std::abort();
  return std::move(*m);
}

// Counts matching lines the way the searcher's fast path finds them.
template <class Probe>
std::size_t count_lines(const BuiltinRegexMatcher& m, std::string_view hay, Probe probe) {
  std::size_t count = 0, pos = 0;
  while (pos < hay.size()) {
    std::string_view rest = hay.substr(pos);
    std::optional<quenn_matcher::LineProbe> p = probe(rest);
    if (!p) break;
    std::size_t at = pos + p->pos();
    std::size_t start = at == 0 ? 0 : hay.rfind('\n', at - 1);
    start = start == std::string_view::npos ? 0 : (at == 0 ? 0 : start + 1);
    std::size_t end = hay.find('\n', at);
    if (end == std::string_view::npos) end = hay.size();
    if (p->is_certain() || *m.has_match(hay.substr(start, end - start))) ++count;
    pos = end + 1;
  }
  return count;
}

void run(benchmark::State& state, const std::string& pattern, bool word, bool fast,
         bool non_ascii = false) {
  BuiltinRegexMatcher m = make(pattern, word);
  if (fast && !m.has_fast_line_regex()) {
    state.SkipWithError("no fast line regex was built");
    return;
  }
  const std::string& hay = haystack(non_ascii);
  std::size_t lines = 0;
  for (auto _ : state) {
    if (fast) {
      lines = count_lines(m, hay, [&](std::string_view h) { return *m.fast_line_probe(h); });
    } else {
      lines = count_lines(m, hay, [&](std::string_view h) -> std::optional<quenn_matcher::LineProbe> {
        std::optional<std::size_t> e = m.regex().find_end(rx::Input(h));
        if (!e) return std::nullopt;
        return quenn_matcher::LineProbe::certain(*e);
      });
    }
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * hay.size()));
}

void BM_InnerLiteral_FastLineRegex(benchmark::State& s) { run(s, "\\w+foo\\d+", false, true); }
void BM_InnerLiteral_MainRegexOnly(benchmark::State& s) { run(s, "\\w+foo\\d+", false, false); }
void BM_WordLiteral_FastLineRegex(benchmark::State& s) { run(s, "xfoo42", true, true); }
void BM_WordLiteral_MainRegexOnly(benchmark::State& s) { run(s, "xfoo42", true, false); }

void BM_WordLiteralAccented_FastLineRegex(benchmark::State& s) { run(s, "xfoo42", true, true, true); }
void BM_WordLiteralAccented_MainRegexOnly(benchmark::State& s) { run(s, "xfoo42", true, false, true); }

BENCHMARK(BM_InnerLiteral_FastLineRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InnerLiteral_MainRegexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordLiteral_FastLineRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordLiteral_MainRegexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordLiteralAccented_FastLineRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordLiteralAccented_MainRegexOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
