// Timing of glob sets over many real paths: a few hundred globs of the regex strategy
// alone, and a mixed, gitignore-like set that also runs the prefix and suffix searchers.
//
//   glob_set_bench [--paths N] [--globs N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "globset/glob.h"
#include "globset/glob_set.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gather_paths(std::size_t limit) {
  std::vector<std::string> out;
  for (const char* root : {"/usr/include", "/usr/share", "/usr/lib"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Leaves this root alone; the next one is still walked.
      if (ec) break;
      std::string p = it->path().string();
      out.push_back(p.substr(1));  // relative, as the walker hands them over
      // Tested after the push, so a limit of 0 still lets one path through.
      if (out.size() >= limit) break;
    }
    if (out.size() >= limit) break;
  }
  // Directory order is unspecified; sorting makes the picks of words_of repeatable for the same
  // set of files.
  std::sort(out.begin(), out.end());
  return out;
}

// Words seen in those paths, for globs that actually match some of them.
std::vector<std::string> words_of(const std::vector<std::string>& paths, std::size_t want) {
  std::vector<std::string> words;
  // The stride spreads the picks, as neighbours in sorted order tend to share a directory. Up to
  // four times the wanted number is taken because duplicates go later: 100000 paths offer 1031
  // picks, below the cap of 1200 for 300 words.
  for (std::size_t i = 0; i < paths.size() && words.size() < want * 4; i += 97) {
    std::string_view p = paths[i];
    std::size_t slash = p.rfind('/');
    std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    std::size_t n = std::min<std::size_t>(name.size(), 6);
    // Three bytes is the least the glob makers can use: they call w.substr(3), which throws on a
    // shorter word.
    if (n >= 3) words.emplace_back(name.substr(0, n));
  }
  // std::unique drops only adjacent duplicates, hence the sort. The resize below then keeps the
  // alphabetically first words.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  if (words.size() > want) words.resize(want);
  return words;
}

// Globs the set cannot answer with a literal look-up: wildcards in the middle, classes,
// alternates, case folding.
std::vector<std::string> regex_globs(const std::vector<std::string>& words, std::size_t n) {
  std::vector<std::string> out;
  // Needs a non-empty word list, since the index is taken modulo its size. When n exceeds the
  // number of words, they come round again.
  for (std::size_t i = 0; out.size() < n; ++i) {
    const std::string& w = words[i % words.size()];
    switch (i % 6) {
      case 0: out.push_back("**/" + w + "*.[ch]"); break;
      case 1: out.push_back("*" + w + "*"); break;
      case 2: out.push_back("**/" + w.substr(0, 2) + "?" + w.substr(3) + "*"); break;
      case 3: out.push_back("usr/**/" + w + "/**"); break;
      // Can match because gather_paths strips the leading slash, so the paths start with "usr/".
      case 4: out.push_back("*." + w.substr(0, 3) + "{,.gz,.bz2}"); break;
      // The empty alternate lets "*.std{,.gz,.bz2}" match a plain ".std" ending as well as the
      // compressed ones.
      case 5: out.push_back("**/*" + w + "*/*.{txt,md}"); break;
    }
  }
  return out;
}

std::vector<std::string> mixed_globs(const std::vector<std::string>& words, std::size_t n) {
  std::vector<std::string> out;
  // The eight shapes take turns, so with the default 300 globs the first four shapes occur 38
  // times and the others 37.
  for (std::size_t i = 0; out.size() < n; ++i) {
    const std::string& w = words[i % words.size()];
    switch (i % 8) {
      case 0: out.push_back("**/" + w); break;
      case 1: out.push_back("*." + w.substr(0, 3)); break;
      case 2: out.push_back(w + "*"); break;
      case 3: out.push_back("*" + w + ".h"); break;
      case 4: out.push_back("**/" + w + "/x.h"); break;
      case 5: out.push_back(w + "*.h"); break;
      case 6: out.push_back("**/" + w + "?*"); break;
      case 7: out.push_back("*" + w + "*"); break;
    }
  }
  return out;
}

// Only the prefix and suffix strategies: the multi-literal searches over path ends.
std::vector<std::string> affix_globs(const std::vector<std::string>& words, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; out.size() < n; ++i) {
    const std::string& w = words[i % words.size()];
    // Even positions become suffix globs and odd ones prefix globs, so the two kinds differ in
    // number by at most one.
    out.push_back(i % 2 ? w + "*" : "*" + w);
  }
  return out;
}

// Stops the program on the first glob that fails to parse, as a smaller set would give timings
// that cannot be compared with the others.
globset::GlobSet build(const std::vector<std::string>& globs, globset::GlobOptions opts) {
  globset::GlobSetBuilder b;
  for (const std::string& g : globs) {
    auto parsed = globset::parse_glob(g, opts);
    if (!parsed) {
      std::fprintf(stderr, "bad glob %s\n", g.c_str());
      std::exit(1);
    }
    b.add(std::move(*parsed));
  }
  auto set = b.build();
  if (!set) {
    std::fprintf(stderr, "build failed: %s\n", set.error().display().c_str());
    std::exit(1);
  }
  return std::move(*set);
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; with an even
// number it returns the upper of the middle two, 3 for {1, 2, 3, 4}.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void run(const char* name, const std::vector<std::string>& globs, globset::GlobOptions opts,
         const std::vector<std::string>& paths, int runs) {
  auto t0 = std::chrono::steady_clock::now();
  // Timed once, outside the rounds, and parsing the globs is part of the figure.
  globset::GlobSet set = build(globs, opts);
  double build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::vector<globset::GlobCandidate> cands;
  cands.reserve(paths.size());
  // Candidates are made ahead of the rounds, so their construction is in neither match timing.
  for (const std::string& p : paths) cands.emplace_back(p);
  std::vector<double> which, any;
  std::size_t hits = 0, matched = 0;
  std::vector<std::size_t> out;
  for (int r = 0; r < runs; ++r) {
    // Reset in each round, so the printed count belongs to one pass and does not grow with --runs.
    hits = 0;
    auto a = std::chrono::steady_clock::now();
    for (const auto& c : cands) {
      set.which_match(c, out);
      // Counts pairs of glob and path: a path matched by three globs adds 3 here but 1 to matched.
      hits += out.size();
    }
    // Ends the first timing and starts the second.
    auto b = std::chrono::steady_clock::now();
    matched = 0;
    for (const auto& c : cands) matched += set.is_match_candidate(c) ? 1 : 0;
    auto e = std::chrono::steady_clock::now();
    which.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    any.push_back(std::chrono::duration<double, std::milli>(e - b).count());
  }
  double n = static_cast<double>(paths.size());
  // Milliseconds times 1000 over the number of paths gives microseconds per path: 50 ms for 100000
  // paths is 0.5 us.
  std::printf("%-23s globs %4zu  build %8.2f ms  which_match %7.3f us/path  is_match %7.3f us/path  "
              "(hits %zu, paths matched %zu)\n",
              name, globs.size(), build_ms, median(which) * 1000 / n, median(any) * 1000 / n, hits, matched);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t n_paths = 100000, n_globs = 300;
  int runs = 3;
  // Arguments are read in pairs. An unknown option is skipped with its value, and a last option
  // without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--paths")) n_paths = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--globs")) n_globs = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  std::vector<std::string> paths = gather_paths(n_paths);
  // Asks for as many words as globs, so each glob can have a word of its own if the paths supply
  // enough.
  std::vector<std::string> words = words_of(paths, n_globs);
  std::printf("%zu paths, %zu words\n", paths.size(), words.size());
  std::vector<std::string> rx = regex_globs(words, n_globs);
  // The same globs run under three option sets, so differences between these rows come from the
  // options.
  run("regex", rx, {}, paths, runs);
  run("regex, separator", rx, {.literal_separator = true}, paths, runs);
  run("regex, case folded", rx, {.case_insensitive = true}, paths, runs);
  run("mixed", mixed_globs(words, n_globs), {}, paths, runs);
  run("prefixes and suffixes", affix_globs(words, n_globs), {}, paths, runs);
  return 0;
}
