// Side-by-side timing of rx, RE2 and PCRE2 with JIT (and memchr/memmem for literal rows)
// on the same haystacks: text gathered from files every Debian machine has, and text with
// many non-ASCII characters. Prints medians and the ratio of rx to the fastest other.
//
//   rx_bench [--quick] [--mb N] [--runs N] [--filter SUBSTRING] [--engine NAME]
#include <re2/re2.h>
// Must come before the include: pcre2.h uses it to map the unsuffixed names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rx/regex.h"
#include "rx/regex_pattern.h"
#include "rx/utf8.h"

namespace fs = std::filesystem;

namespace {

// Tests only for a NUL byte, the usual sign of a binary file. Invalid UTF-8 passes, so
// non_ascii_text asks rx::is_valid_utf8 as well.
bool valid_utf8_text(const std::string& s) {
  return s.find('\0') == std::string::npos;
}

// Joins whole files, root by root, until limit is reached. The size is tested before each file, so
// the result can exceed limit by nearly one file of up to 8 MiB.
std::string gather(const std::vector<std::string>& roots, size_t limit, const std::function<bool(const std::string&)>& keep) {
  std::string out;
  for (const auto& root : roots) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      // is_regular_file follows links, so the second test is needed to keep linked files from
      // being read again under another name.
      if (it->is_regular_file(ec) && !it->is_symlink(ec)) files.push_back(it->path());
    }
    // Listing order is unspecified; with a sorted list, the same files give the same haystack.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      if (out.size() >= limit) return out;
      std::error_code sec;
      auto size = fs::file_size(f, sec);
      if (sec || size == 0 || size > (8u << 20)) continue;
      std::ifstream in(f, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!valid_utf8_text(data) || !keep(data)) continue;
      out += data;
      // Keeps the last line of one file from merging with the first line of the next.
      if (out.back() != '\n') out += '\n';
    }
  }
  return out;
}

std::string non_ascii_text(size_t limit) {
  std::string base = gather({"/usr/share"}, 64u << 20, [](const std::string& d) {
    if (d.size() < 2000) return false;
    size_t high = 0;
    for (unsigned char c : d) high += c >= 0x80;
    // More than a quarter of the bytes must be non-ASCII: a file of 2000 bytes needs at least 501.
    return high * 4 > d.size() && rx::is_valid_utf8(d);
  });
  // Without any such file, the loop below would append nothing forever.
  if (base.empty()) return base;
  std::string out;
  while (out.size() < limit) out += base;
  return out;
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// An empty run means that the engine could not compile the pattern; main() then leaves it out of
// the row.
struct Engine {
  std::string name;
  // Returns the number of matches (lines mode: matching lines).
  std::function<size_t(const std::string&, bool lines)> run;
};

// Gives the start of the line after the one holding `end`, or hay.size() if no line feed follows.
// In lines mode the engines continue from there, so a line with several matches counts once.
size_t next_line(const std::string& hay, size_t end) {
  size_t nl = hay.find('\n', end);
  return nl == std::string::npos ? hay.size() : nl + 1;
}

Engine rx_engine(const std::string& pattern) {
  rx::PatternOptions opt;
  opt.regex.dfa_size_limit = 1u << 30;  // as much as RE2 gets
  auto re = rx::compile_pattern(pattern, opt);
  if (!re) return {"rx", nullptr};
  // std::function needs a copyable callable, so the lambda shares the compiled regex through a
  // pointer. Compilation is thereby outside the timed run.
  auto shared = std::make_shared<rx::Regex>(std::move(*re));
  return {"rx", [shared](const std::string& hay, bool lines) {
            size_t n = 0, pos = 0;
            // pos may equal the size, so that an empty match at the very end is found.
            while (pos <= hay.size()) {
              rx::Input in(hay, pos, hay.size());
              if (lines) {
                // Lines mode needs no match start, so it asks for the end alone.
                auto e = shared->find_end(in);
                if (!e) break;
                ++n;
                pos = next_line(hay, *e);
                // The text usually ends in a line feed, which puts pos at the size. Searching on
                // from there could count a line that does not exist.
                if (pos >= hay.size()) break;
              } else {
                auto m = shared->find(in);
                if (!m) break;
                ++n;
                // An empty match must advance by one byte, or the same one would be found forever:
                // an empty match at 5 continues at 6.
                pos = m->end > m->start ? m->end : m->end + 1;
              }
            }
            return n;
          }};
}

Engine re2_engine(const std::string& pattern) {
  RE2::Options opt;
  opt.set_log_errors(false);
  opt.set_max_mem(1 << 30);
  auto re = std::make_shared<RE2>(pattern, opt);
  if (!re->ok()) return {"re2", nullptr};
  return {"re2", [re](const std::string& hay, bool lines) {
            size_t n = 0, pos = 0;
            re2::StringPiece m;
            while (pos <= hay.size()) {
              if (!re->Match(hay, pos, hay.size(), RE2::UNANCHORED, &m, 1)) break;
              ++n;
              // The submatch points into hay, so the pointer difference is its offset.
              size_t s = static_cast<size_t>(m.data() - hay.data()), e = s + m.size();
              if (lines) {
                pos = next_line(hay, e);
                if (pos >= hay.size()) break;
              } else {
                pos = e > s ? e : e + 1;
              }
            }
            return n;
          }};
}

Engine pcre2_engine(const std::string& pattern) {
  int err;
  PCRE2_SIZE off;
  // PCRE2_UCP gives \w and \b their Unicode meaning. PCRE2_MATCH_INVALID_UTF is needed because
  // gather() lets invalid UTF-8 into the text haystack, which the matcher must cope with.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_NO_UTF_CHECK | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
  if (!code) return {"pcre2", nullptr};
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  // The deleter frees the code once the last copy of the lambda is gone. Match data and context,
  // by contrast, live for one run and are freed at its end.
  auto holder = std::shared_ptr<pcre2_code>(code, pcre2_code_free);
  return {"pcre2", [holder](const std::string& hay, bool lines) {
            pcre2_match_data* md = pcre2_match_data_create_from_pattern(holder.get(), nullptr);
            pcre2_match_context* mc = pcre2_match_context_create(nullptr);
            // Bounds the backtracking, which for a pattern like (x+x+)+y grows explosively with
            // the length of the line.
            pcre2_set_match_limit(mc, 100000);
            size_t n = 0, pos = 0;
            while (pos <= hay.size()) {
              // pos is passed as a start offset into the whole haystack, not as a moved pointer,
              // so the look-behind in some patterns still sees the bytes before it.
              int rc = pcre2_jit_match(holder.get(), reinterpret_cast<PCRE2_SPTR>(hay.data()), hay.size(), pos, 0, md, mc);
              // An abandoned line is not counted, so this engine's count can fall below the
              // others'.
              if (rc == PCRE2_ERROR_MATCHLIMIT) {
                pos = next_line(hay, pos);  // give up on this line
                if (pos >= hay.size()) break;
                continue;
              }
              // Takes in the plain no-match result along with real errors.
              if (rc < 0) break;
              PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
              ++n;
              if (lines) {
                pos = next_line(hay, ov[1]);
                if (pos >= hay.size()) break;
              } else {
                pos = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
              }
            }
            pcre2_match_context_free(mc);
            pcre2_match_data_free(md);
            return n;
          }};
}

Engine memmem_engine(const std::string& needle) {
  return {"memmem", [needle](const std::string& hay, bool lines) {
            size_t n = 0, pos = 0;
            // Strictly below the size, unlike the regex engines: the needle must not be empty, so
            // nothing can match at the end. main() adds this engine only for rows with a literal.
            while (pos < hay.size()) {
              const void* r = needle.size() == 1 ? std::memchr(hay.data() + pos, needle[0], hay.size() - pos)
                                                 : memmem(hay.data() + pos, hay.size() - pos, needle.data(), needle.size());
              if (!r) break;
              size_t s = static_cast<size_t>(static_cast<const char*>(r) - hay.data());
              ++n;
              pos = lines ? next_line(hay, s + needle.size()) : s + needle.size();
            }
            return n;
          }};
}

struct Row {
  std::string name;
  std::string pattern;
  // Used directly as the index into hays in main().
  int haystack;  // 0 text, 1 non-ASCII text, 2 pathological
  std::string literal;  // memchr/memmem baseline when not empty
};

// Collects the first `count` distinct words in order of appearance. A word is an unbroken run of
// letters, so "PM_RESUME" is seen as "PM" and "RESUME", and min_len 5 keeps the second.
std::vector<std::string> words_of(const std::string& text, size_t count, size_t min_len) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  size_t i = 0;
  while (i < text.size() && out.size() < count) {
    while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i >= min_len) {
      std::string w = text.substr(i, j - i);
      // insert() reports whether the word was new, so repeats are dropped without disturbing the
      // order.
      if (seen.insert(w).second) out.push_back(w);
    }
    i = j;
  }
  return out;
}

// Does no escaping, which suits words_of, whose words hold letters alone.
std::string join(const std::vector<std::string>& ws) {
  std::string out;
  for (const auto& w : ws) out += (out.empty() ? "" : "|") + w;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  size_t mb = 100;
  int runs = 3;
  std::string filter, only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Options apply in order, so --mb or --runs must come after --quick to override it.
    if (a == "--quick") mb = 10, runs = 1;
    else if (a == "--mb" && i + 1 < argc) mb = std::stoul(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::stoi(argv[++i]);
    else if (a == "--filter" && i + 1 < argc) filter = argv[++i];
    else if (a == "--engine" && i + 1 < argc) only = argv[++i];  // e.g. to profile one engine alone
  }
  std::vector<std::string> hays(3);
  hays[0] = gather({"/usr/include", "/usr/share/doc", "/usr/lib/python3"}, mb << 20, [](const std::string&) { return true; });
  // Tops up the text from versioned Python directories when the first roots fall short. The prefix
  // has a dot, so /usr/lib/python3, already read above, is not taken twice.
  for (const auto& d : fs::directory_iterator("/usr/lib")) {
    if (hays[0].size() >= (mb << 20)) break;
    if (d.path().filename().string().rfind("python3.", 0) == 0)
      hays[0] += gather({d.path().string()}, (mb << 20) - hays[0].size(), [](const std::string&) { return true; });
  }
  // A fifth of the main size but at least 4 MiB: 100 gives 20, while 10 would give 2 and is raised
  // to 4.
  hays[1] = non_ascii_text(std::max<size_t>(mb / 5, 4) << 20);
  // 40000 lines of 25 bytes, one million in all. No line holds a "y", so the pathological pattern
  // cannot match and a backtracking engine tries the many ways to divide 24 x's.
  for (int i = 0; i < 40000; ++i) hays[2] += std::string(24, 'x') + "\n";
  // Prints units of 1e6 bytes while --mb counts in 1 << 20, so a full text of 100 shows as at
  // least 104.9.
  std::printf("haystacks: text %.1f MB, non-ASCII %.1f MB, pathological %.1f MB\n", hays[0].size() / 1e6,
              hays[1].size() / 1e6, hays[2].size() / 1e6);

  auto w100 = words_of(hays[0], 100, 6);
  auto w5000 = words_of(hays[0], 5000, 5);
  // The -w row needs its (?:...) group, as alternation binds more loosely than the boundaries,
  // which would otherwise apply to the first and last word only. A leading (?i) covers all
  // alternatives without one.
  std::vector<Row> rows = {
      {"rare literal", "PM_RESUME", 0, "PM_RESUME"},
      {"common literal", "return", 0, "return"},
      {"literal -i", "(?i)sherlock", 0, ""},
      {"three literals", "malloc|calloc|realloc", 0, ""},
      {"three literals -i", "(?i)malloc|calloc|realloc", 0, ""},
      {"100 words", join(w100), 0, ""},
      {"5000 words", join(w5000), 0, ""},
      {"5000 words -w", "\\b{start-half}(?:" + join(w5000) + ")\\b{end-half}", 0, ""},
      {"5000 words -i", "(?i)" + join(w5000), 0, ""},
      {"\\w+", "\\w+", 0, ""},
      {"[A-Z]{4}[0-9]{3}", "[A-Z]{4}[0-9]{3}", 0, ""},
      {"half-boundary literal", "\\b{start-half}error\\b{end-half}", 0, ""},
      {"\\w{6}\\s+\\w{6} non-ASCII", "\\w{6}\\s+\\w{6}", 1, ""},
      {"pathological", "(x+x+)+y", 2, ""},
  };
  std::printf("%-28s %-5s %10s %10s %10s %10s %8s %8s\n", "row", "mode", "rx ms", "re2 ms", "pcre2 ms", "mem ms",
              "rx/best", "rx/mem");
  for (const auto& row : rows) {
    if (!filter.empty() && row.name.find(filter) == std::string::npos) continue;
    const std::string& hay = hays[row.haystack];
    // PCRE2 spells the half boundaries with look-around; RE2 has only \\b, the closest.
    std::string pcre_pattern = row.pattern, re2_pattern = row.pattern;
    // Rows are recognised by name, so renaming one in the table means changing it here too;
    // otherwise the other engines would get rx's own boundary syntax.
    if (row.name == "half-boundary literal") {
      pcre_pattern = "(?<!\\w)error(?!\\w)";
      // RE2's \b knows ASCII word characters only, so counts can differ where a non-ASCII letter
      // touches the word.
      re2_pattern = "\\berror\\b";
    }
    if (row.name == "5000 words -w") {
      pcre_pattern = "(?<!\\w)(?:" + join(w5000) + ")(?!\\w)";
      re2_pattern = "\\b(?:" + join(w5000) + ")\\b";
    }
    std::vector<Engine> engines = {rx_engine(row.pattern), re2_engine(re2_pattern)};
    engines.push_back(pcre2_engine(pcre_pattern));
    if (!row.literal.empty()) engines.push_back(memmem_engine(row.literal));
    for (bool lines : {true, false}) {
      std::map<std::string, double> ms;
      std::map<std::string, size_t> counts;
      for (auto& e : engines) {
        // A skipped engine gets no entry in ms, which is how the code below tells that it is
        // missing.
        if (!e.run || (!only.empty() && e.name != only)) continue;
        std::vector<double> t;
        for (int r = 0; r < runs; ++r) {
          double a = now();
          counts[e.name] = e.run(hay, lines);
          t.push_back((now() - a) * 1000);
        }
        std::sort(t.begin(), t.end());
        // The middle of the sorted times, so runs must be at least 1.
        ms[e.name] = t[t.size() / 2];
      }
      auto get = [&](const char* n) { return ms.count(n) ? ms[n] : -1.0; };
      // Stays at 1e18 if neither rival ran, and the ratio then prints as -1. memmem is left out
      // because it has a ratio of its own.
      double best = 1e18;
      for (const char* n : {"re2", "pcre2"})
        if (ms.count(n)) best = std::min(best, ms[n]);
      // A ratio below 1 means that rx was faster: 50 ms against 100 ms prints 0.50. The counts
      // show whether the engines found the same matches; an engine that did not run shows 0.
      std::printf("%-28s %-5s %10.1f %10.1f %10.1f %10.1f %8.2f %8.2f   counts rx=%zu re2=%zu pcre2=%zu\n",
                  row.name.c_str(), lines ? "lines" : "all", get("rx"), get("re2"), get("pcre2"), get("memmem"),
                  ms.count("rx") && best < 1e18 ? ms["rx"] / best : -1.0,
                  ms.count("memmem") && ms.count("rx") ? ms["rx"] / ms["memmem"] : -1.0, counts["rx"], counts["re2"],
                  counts["pcre2"]);
      // Shows each finished row at once even when the output goes to a pipe or file, where stdout
      // is otherwise buffered in blocks.
      std::fflush(stdout);
    }
  }
  return 0;
}
