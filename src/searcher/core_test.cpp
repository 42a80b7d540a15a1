// Tests of the search core over a recording sink: event sequences on both line paths,
// over one whole buffer and over a rolling buffer, binary detection and sink answers.
#include "searcher/core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/str_cat.h"
#include "matcher/testing/substring_matcher.h"
#include "pcre2/pcre2_matcher_builder.h"
#include "regex/matcher_builder.h"
#include "searcher/line_buffer.h"
#include "searcher/testing/recording_sink.h"

namespace quenn_searcher {
namespace {

using quenn_matcher::ByteMask;
using quenn_matcher::LineTerminator;
using quenn_matcher::testing::FallibleSubstringMatcher;
using quenn_matcher::testing::ProbeMode;
using quenn_matcher::testing::SubstringMatcher;
using quenn_matcher::testing::SubstringMatcherConfig;
using testing::RecordingSink;

// Searcher settings with line numbers on, set fluently: O().after(2).max_count(1).
struct O {
  SearcherView v;
  O() { v.line_number = true; }
  O& invert(bool on) { v.invert_match = on; return *this; }
  O& passthru(bool on) { v.passthru = on; return *this; }
  O& stop_on_nonmatch(bool on) { v.stop_on_nonmatch = on; return *this; }
  O& line_number(bool on) { v.line_number = on; return *this; }
  O& max_count(uint64_t n) { v.max_count = n; return *this; }
  O& before(uint64_t n) { v.before_context = n; return *this; }
  O& after(uint64_t n) { v.after_context = n; return *this; }
  O& binary(BinaryDetection d) { v.binary_detection = d; return *this; }
  O& terminator(LineTerminator t) { v.line_terminator = t; return *this; }
};
using Opts = O;

SearcherView view_of(const Opts& o) { return o.v; }

// What a search answered: "go", "stop" or "error: <text>".
template <class R>
std::string outcome(const R& r) {
  if (r.is_go_on()) return "go";
  if (r.is_stop()) return "stop";
  return "error: " + r.error().display();
}

// Searches a whole in-memory input as the slice strategy does: binary probe of the first
// 64 KiB, one search_lines call, then on_search_end.
template <class M>
std::string search_slice(const SearcherView& view, const M& matcher, std::string_view input,
                         RecordingSink& sink) {
  SearchCore<M, RecordingSink> core(view, matcher, sink, /*check_binary=*/true);
  if (auto r = sink.on_search_start(view); r.is_error()) return outcome(r);
  auto probe = core.detect_binary(input, 0, std::min<std::size_t>(input.size(), 65536));
  if (probe.is_error()) return outcome(probe);
  std::string answer = "stop";
  if (probe.is_go_on()) {
    auto r = core.search_lines(input);
    if (r.is_error()) return outcome(r);
    answer = outcome(r);
  }
  uint64_t count = core.pos();
  if (core.binary_offset() && *core.binary_offset() < count) count = *core.binary_offset();
  (void)sink.on_search_end(view, SearchEnd{core.binary_offset(), count});
  return answer;
}

// A reader that hands out at most `chunk` bytes per read.
struct ChunkReader {
  std::string_view data;
  std::size_t chunk;
  base::Result<std::size_t> read(std::span<char> out) {
    std::size_t n = std::min({out.size(), chunk, data.size()});
    std::copy_n(data.data(), n, out.data());
    data.remove_prefix(n);
    return n;
  }
};

// Searches an input through a rolling line buffer as the roll-buffer strategy does.
template <class M>
std::string search_rolling(const SearcherView& view, const M& matcher, std::string_view input,
                           RecordingSink& sink, uint64_t capacity, std::size_t chunk) {
  LineBufferConfig config;
  config.capacity = capacity;
  config.binary_detection = view.binary_detection;
  config.line_term = view.line_terminator.byte();
  LineBuffer line_buffer(config);
  LineBufferReader rdr(ChunkReader{input, chunk}, line_buffer);
  SearchCore<M, RecordingSink> core(view, matcher, sink, /*check_binary=*/false);
  if (auto r = sink.on_search_start(view); r.is_error()) return outcome(r);
  bool told = false;
  std::string answer = "go";
  for (;;) {
    EXPECT_EQ(core.pos(), rdr.buffer().size());
    const std::size_t consumed = core.roll(rdr.buffer());
    rdr.consume(consumed);
    const std::size_t kept = rdr.buffer().size();
    auto filled = rdr.fill();
    if (!filled) return "error: " + filled.error().display();
    if (!told && rdr.binary_offset()) {
      told = true;
      if (auto r = sink.on_binary_data(view, *rdr.binary_offset()); !r.is_go_on()) {
        if (r.is_error()) return outcome(r);
        answer = "stop";
        break;
      }
    }
    if (!*filled) break;
    if (rdr.binary_offset() && view.binary_detection.is_quit()) break;
    if (consumed == 0 && rdr.buffer().size() == kept) {
      rdr.consume_all();
      break;
    }
    auto r = core.search_lines(rdr.buffer());
    if (r.is_error()) return outcome(r);
    if (r.is_stop()) {
      rdr.consume(core.pos());
      answer = "stop";
      break;
    }
  }
  (void)sink.on_search_end(view, SearchEnd{rdr.binary_offset(), rdr.absolute_offset()});
  return answer;
}

// Lines "l<i>\n", or "X<i>\n" for the lines in `matching` (numbered from 1).
std::string numbered(int n, std::set<int> matching) {
  std::string out;
  for (int i = 1; i <= n; ++i) base::str_append(out, matching.count(i) ? "X" : "l", i, "\n");
  return out;
}

// The lines of `input`, each with its terminator, and their offsets.
struct Split {
  std::vector<std::string_view> lines;
  std::vector<uint64_t> offsets;
  Split(std::string_view input, char term) {
    uint64_t off = 0;
    while (off < input.size()) {
      std::size_t e = input.find(term, off);
      e = e == std::string_view::npos ? input.size() : e + 1;
      lines.push_back(input.substr(off, e - off));
      offsets.push_back(off);
      off = e;
    }
  }
};

// Expands the short form of an event list, after "start": "m2" a match on line 2, "b1"/"a3"/"p4" a
// before/after/passthru line, "--" a break, "bin<offset>" binary data; then the end
// event, whose byte count is the start of line `end_line` (0: the input's length).
std::vector<std::string> expand(std::string_view input, std::string_view spec, int end_line = 0,
                                std::optional<uint64_t> binary = std::nullopt, char term = '\n',
                                bool numbers = true) {
  Split split(input, term);
  std::vector<std::string> out = {"start"};
  std::istringstream tokens{std::string(spec)};
  std::string tok;
  while (tokens >> tok) {
    if (tok == "--") {
      out.push_back("break");
      continue;
    }
    if (tok.rfind("bin", 0) == 0) {
      out.push_back("binary " + tok.substr(3));
      continue;
    }
    static const std::pair<char, const char*> kinds[] = {
        {'m', "match"}, {'b', "before"}, {'a', "after"}, {'p', "passthru"}};
    const char* kind = nullptr;
    for (auto [c, k] : kinds)
      if (tok[0] == c) kind = k;
    EXPECT_NE(kind, nullptr) << tok;
    const int line = std::stoi(tok.substr(1));
    out.push_back(base::str_cat(kind, " ", numbers ? std::to_string(line) : "-", "@",
                                split.offsets.at(line - 1), " ",
                                base::debug_bytes(split.lines.at(line - 1))));
  }
  uint64_t count = end_line == 0 ? input.size() : split.offsets.at(end_line - 1);
  // A whole-input search counts the bytes up to the first binary byte.
  if (binary && *binary < count) count = *binary;
  out.push_back(base::str_cat("end ", binary ? std::to_string(*binary) : "-", " ", count));
  return out;
}

std::string join(const std::vector<std::string>& events) {
  std::string out;
  for (const auto& e : events) base::str_append(out, e, "\n");
  return out;
}

// The matchers every case runs with: one that lets the core take its fast path, one that
// forces the line-by-line path, and one whose probe only finds candidates.
SubstringMatcher fast_matcher(const std::string& needle, LineTerminator t = LineTerminator()) {
  return SubstringMatcher::line_oriented(needle, t);
}
SubstringMatcher slow_matcher(const std::string& needle) { return SubstringMatcher::plain(needle); }
SubstringMatcher candidate_matcher(const std::string& needle, LineTerminator t = LineTerminator()) {
  SubstringMatcherConfig c;
  c.needles = {needle};
  c.line_terminator = t;
  c.never_matching_bytes = quenn_matcher::testing::bytes_outside(c.needles);
  c.probe = ProbeMode::Possible;
  c.probe_needle = needle.substr(0, 1);
  return SubstringMatcher(std::move(c));
}

struct EventCase {
  const char* name;
  std::string input;
  Opts opts;
  const char* want;
  // Where the fast path reports differently; nullptr: as `want`.
  const char* want_fast = nullptr;
  int end_line = 0;
  // The fast path's byte count where it differs (-1: as end_line): once the limit is
  // reached it stops where its last step left off, not after the last reported line.
  int fast_end_line = -1;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

const std::vector<EventCase>& event_cases() {
  static const std::vector<EventCase> cases = {
      {"matches", numbered(5, {2, 4}), {}, "m2 m4"},
      {"no match", numbered(3, {}), {}, ""},
      {"unterminated last line", "l1\nX2", {}, "m2"},
      {"empty input", "", {}, ""},
      {"inverted", numbered(4, {1, 4}), O().invert(true), "m2 m3"},
      {"inverted, every line matches", numbered(3, {1, 2, 3}), O().invert(true), ""},
      {"inverted, no line matches", numbered(3, {}), O().invert(true), "m1 m2 m3"},
      {"inverted with before", numbered(6, {3}), O().invert(true).before(1), "m1 m2 b3 m4 m5 m6"},
      {"inverted with after", numbered(6, {3}), O().invert(true).after(1), "m1 m2 a3 m4 m5 m6"},
      {"before, gap gives a break", numbered(10, {2, 8}), O().before(1), "b1 m2 -- b7 m8"},
      {"before, adjacent", numbered(10, {2, 4}), O().before(1), "b1 m2 b3 m4"},
      {"before and after touch", numbered(10, {2, 5}), O().before(1).after(1), "b1 m2 a3 b4 m5 a6"},
      {"before and after with a gap", numbered(10, {2, 6}), O().before(1).after(1),
       "b1 m2 a3 -- b5 m6 a7"},
      {"after two", numbered(9, {5}), O().after(2), "m5 a6 a7"},
      {"after with a break", numbered(9, {2, 7}), O().after(1), "m2 a3 -- m7 a8"},
      {"overlapping context", numbered(10, {3, 5}), O().before(2).after(2), "b1 b2 m3 a4 m5 a6 a7"},
      {"first reported line has no break", numbered(10, {9}), O().before(1).after(1), "b8 m9 a10"},
      {"no context, no break", numbered(10, {2, 8}), {}, "m2 m8"},
      {"before beyond the start", numbered(10, {3}), O().before(5), "b1 b2 m3"},
      {"after beyond the end", numbered(4, {3}), O().after(5), "m3 a4"},
      {"passthru", numbered(3, {2}), O().passthru(true), "p1 m2 p3"},
      {"passthru with context asked", numbered(4, {2}), O().passthru(true).before(1).after(1),
       "p1 m2 a3 p4"},
      {"max count, no context", numbered(3, {1, 3}), O().max_count(1), "m1", nullptr, 2},
      {"max count two of three", numbered(3, {1, 2, 3}), O().max_count(2), "m1 m2", nullptr, 3},
      // Past the limit owed context is context, on every path, even a line that matches.
      {"max count with after", numbered(3, {1, 3}), O().max_count(1).after(2), "m1 a2 a3", nullptr,
       0, 2},
      {"max count, after ends the search", numbered(5, {1, 4}), O().max_count(1).after(1), "m1 a2",
       nullptr, 3, 2},
      {"max count with passthru", numbered(3, {1, 3}), O().passthru(true).max_count(1),
       "m1 p2 p3"},
      {"max count zero", numbered(3, {1}), O().max_count(0), "", nullptr, 1},
      {"inverted, max count and after", numbered(3, {}), O().invert(true).max_count(1).after(1),
       "m1 a2", nullptr, 3, 0},
      // Under stop_on_nonmatch the first line past the limit is the last one reported.
      {"max count, after and stop on nonmatch", numbered(5, {1, 2, 3, 4}),
       O().max_count(2).after(2).stop_on_nonmatch(true), "m1 m2 a3", nullptr, 4},
      {"inverted, max count, after and stop on nonmatch", numbered(6, {}),
       O().invert(true).max_count(2).after(3).stop_on_nonmatch(true), "m1 m2 a3", nullptr, 4},
      {"inverted, max count and stop on nonmatch", numbered(6, {}),
       O().invert(true).max_count(2).stop_on_nonmatch(true), "m1 m2", nullptr, 3},
      {"inverted, max count", numbered(4, {}), O().invert(true).max_count(1), "m1", nullptr, 2, 0},
      {"stop on nonmatch", numbered(4, {1, 2, 4}), O().stop_on_nonmatch(true), "m1 m2", nullptr, 4},
      {"stop on nonmatch with after", numbered(4, {1, 2, 4}), O().stop_on_nonmatch(true).after(1),
       "m1 m2 a3", nullptr, 4},
      // The first line after the run that does not count stops the search, on every path.
      {"inverted stop on nonmatch with after", numbered(5, {3, 4}),
       O().invert(true).stop_on_nonmatch(true).after(1), "m1 m2 a3", nullptr, 4},
      {"stop on nonmatch before the first match", numbered(4, {3, 4}), O().stop_on_nonmatch(true),
       "m3 m4"},
  };
  return cases;
}

class EventSequenceTest : public ::testing::TestWithParam<EventCase> {};

// Every case on the fast path, the line-by-line path and the candidate probe, over the
// whole input and over rolling buffers small enough to put seams everywhere.
TEST_P(EventSequenceTest, SameEventsOnEveryPath) {
  const EventCase& c = GetParam();
  const SearcherView view = view_of(c.opts);
  const auto want = join(expand(c.input, c.want, c.end_line));
  const int fast_end = c.fast_end_line < 0 ? c.end_line : c.fast_end_line;
  const auto want_fast = join(expand(c.input, c.want_fast ? c.want_fast : c.want, fast_end));
  struct Run {
    const char* path;
    SubstringMatcher matcher;
    const std::string* want;
  };
  const bool fast_possible = !c.opts.v.passthru;
  const Run runs[] = {
      {"fast", fast_matcher("X"), fast_possible ? &want_fast : &want},
      {"slow", slow_matcher("X"), &want},
      {"candidate", candidate_matcher("X"), fast_possible ? &want_fast : &want},
  };
  for (const Run& run : runs) {
    RecordingSink whole;
    search_slice(view, run.matcher, c.input, whole);
    EXPECT_EQ(join(whole.events), *run.want) << c.name << " / " << run.path << " / whole";
    for (auto [capacity, chunk] : {std::pair<uint64_t, std::size_t>{4, 3}, {8, 5}, {65536, 65536}}) {
      RecordingSink rolled;
      const bool stopped = search_rolling(view, run.matcher, c.input, rolled, capacity, chunk) == "stop";
      // After a stop the bytes counted as searched depend on where the buffers ended;
      // every event before it does not.
      std::string want_rolled = *run.want;
      std::string got = join(rolled.events);
      if (stopped) {
        want_rolled.erase(want_rolled.rfind(' '));
        got.erase(got.rfind(' '));
      }
      EXPECT_EQ(got, want_rolled) << c.name << " / " << run.path << " / rolling " << capacity << ","
                                  << chunk;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EventSequenceTest, ::testing::ValuesIn(event_cases()),
                         [](const auto& param_info) {
                           std::string name;
                           for (char ch : std::string(param_info.param.name))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(SearchCoreTest, LineMatchRecord) {
  const std::string input = "l1\nX2\nl3";
  RecordingSink sink;
  Opts o;
  o.terminator(LineTerminator::crlf());
  search_slice(view_of(o), slow_matcher("X"), input, sink);
  ASSERT_TRUE(sink.last_match);
  const LineMatch& m = *sink.last_match;
  EXPECT_EQ(m.line_number, 2u);
  EXPECT_EQ(m.absolute_offset, 3u);
  EXPECT_EQ(m.lines_range, quenn_matcher::Match(3, 6));
  EXPECT_EQ(sink.last_match_buffer, input);
  EXPECT_TRUE(m.line_terminator.is_crlf());
}

TEST(SearchCoreTest, LineNumbersOff) {
  const std::string input = numbered(6, {2, 5});
  for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
    RecordingSink sink;
    Opts o = O().line_number(false).before(1).after(1);
    search_slice(view_of(o), matcher, input, sink);
    EXPECT_EQ(join(sink.events),
              join(expand(input, "b1 m2 a3 b4 m5 a6", 0, std::nullopt, '\n', false)));
  }
}

// Lines are tested without their terminator: under CRLF without "\r\n" or a bare "\n",
// and an unterminated last line whole.
TEST(SearchCoreTest, CrlfLinesAreTestedWithoutTheirTerminator) {
  Opts o;
  o.terminator(LineTerminator::crlf());
  struct Case {
    const char* needle;
    std::string input;
    const char* want;
  } cases[] = {
      {"\r", "a\r\nb\r\nc\r", "m3"},
      {"\n", "a\r\nb\nc\r\n", ""},
      {"b", "a\r\nb\nc\r\n", "m2"},
      {"b", "a\r\nb\r\n", "m2"},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    search_slice(view_of(o), slow_matcher(c.needle), c.input, sink);
    EXPECT_EQ(join(sink.events), join(expand(c.input, c.want))) << base::debug_bytes(c.input);
  }
  // The fast path under CRLF reports whole lines, "\r\n" included.
  const std::string input = "a\r\nXb\r\nc\r\nXd\r\n";
  RecordingSink fast;
  search_slice(view_of(o), fast_matcher("X", LineTerminator::crlf()), input, fast);
  EXPECT_EQ(join(fast.events), join(expand(input, "m2 m4")));
}

TEST(SearchCoreTest, NulTerminatedRecords) {
  Opts o;
  o.terminator(LineTerminator::of_byte(0));
  const std::string input("X1\0l2\0l3\0X4", 11);
  for (auto matcher : {slow_matcher("X"), fast_matcher("X", LineTerminator::of_byte(0))}) {
    RecordingSink sink;
    o.before(1);
    search_slice(view_of(o), matcher, input, sink);
    EXPECT_EQ(join(sink.events), join(expand(input, "m1 -- b3 m4", 0, std::nullopt, '\0')));
  }
}

// A line that the probe offers but the full pattern rejects is no match (and under
// inverted matching it is one); probing goes on after it.
TEST(SearchCoreTest, RejectedCandidates) {
  const std::string input = "Xa\nl2\nXb\nXa\n";
  for (bool invert : {false, true}) {
    RecordingSink sink;
    Opts o = O().invert(invert);
    search_slice(view_of(o), candidate_matcher("Xb"), input, sink);
    EXPECT_EQ(join(sink.events), join(expand(input, invert ? "m1 m2 m4" : "m3")));
  }
}

// A matcher whose probe first lets `rewrite` change the bytes, as another process may
// rewrite a mapped file between two steps of the search.
struct RewritingMatcher : SubstringMatcher {
  using SubstringMatcher::SubstringMatcher;
  std::shared_ptr<std::function<void()>> rewrite = std::make_shared<std::function<void()>>();
  auto fast_line_probe(std::string_view haystack) const {
    if (*rewrite) (*rewrite)();
    return SubstringMatcher::fast_line_probe(haystack);
  }
};

// The line end before the next candidate is gone by the time it is found: its line may
// not reach back before the search position, or the walks would run backwards.
TEST(SearchCoreTest, BytesRewrittenBetweenStepsStayWithinTheSearch) {
  struct Case {
    Opts opts;
    std::string input;
    std::vector<std::size_t> blanked;  // line ends turned to blanks before the 2nd probe
  };
  const Case cases[] = {
      {O().after(1), "X1\nX2\nX3\n", {2}},
      {O().before(1).after(1), "X1\nl2\nX3\nX4\n", {5, 8}},
      {O().invert(true), "X1\nl2\nX3\n", {2, 5}},
      {O().invert(true).after(2), "X1\nl2\nl3\nX4\nl5\n", {2, 5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SubstringMatcherConfig mc;
    mc.needles = {"X"};
    mc.line_terminator = LineTerminator();
    mc.never_matching_bytes = quenn_matcher::testing::bytes_outside(mc.needles);
    mc.probe = ProbeMode::Certain;
    RewritingMatcher matcher(std::move(mc));
    std::string input = c.input;
    int probes = 0;
    *matcher.rewrite = [&] {
      if (++probes == 2)
        for (std::size_t i : c.blanked) input[i] = ' ';
    };
    RecordingSink sink;
    EXPECT_EQ(search_slice(view_of(c.opts), matcher, input, sink), "go");
    EXPECT_GE(probes, 2);
    // The lines reported come in order, each after the one before.
    long last = -1;
    for (const std::string& e : sink.events) {
      const std::size_t at = e.find('@');
      if (at == std::string::npos) continue;
      const long offset = std::stol(e.substr(at + 1));
      EXPECT_GT(offset, last) << join(sink.events);
      last = offset;
    }
    EXPECT_EQ(sink.events.back().rfind("end ", 0), 0u) << join(sink.events);
  }
}

// A probe position after the buffer's last terminator starts no line.
TEST(SearchCoreTest, EmptyMatchAtTheVeryEnd) {
  SubstringMatcherConfig c;
  c.needles = {""};
  c.line_terminator = LineTerminator();
  c.never_matching_bytes = ByteMask::all();
  c.probe = ProbeMode::Certain;
  SubstringMatcher empty(std::move(c));
  // Every line matches the empty needle, but nothing lies after the last "\n".
  const std::string input = "a\nb\n";
  RecordingSink sink;
  search_slice(view_of(O()), empty, input, sink);
  EXPECT_EQ(join(sink.events), join(expand(input, "m1 m2")));
}

TEST(SearchCoreTest, FastPathChoice) {
  struct Case {
    const char* name;
    std::optional<LineTerminator> matcher_term;
    std::set<int> excluded;  // bytes in the never-matching mask
    LineTerminator searcher_term;
    bool passthru;
    bool want_fast;
  } cases[] = {
      {"agreeing newline", LineTerminator(), {}, LineTerminator(), false, true},
      {"passthru", LineTerminator(), {}, LineTerminator(), true, false},
      {"crlf on both", LineTerminator::crlf(), {}, LineTerminator::crlf(), false, true},
      {"crlf matcher, byte searcher, excluded", LineTerminator::crlf(), {'\n'}, LineTerminator(),
       false, true},
      {"crlf matcher, byte searcher", LineTerminator::crlf(), {}, LineTerminator(), false, false},
      {"NUL matcher never", LineTerminator::of_byte(0), {0}, LineTerminator::of_byte(0), false,
       false},
      {"byte matcher, crlf searcher, newline excluded", LineTerminator(), {'\n'},
       LineTerminator::crlf(), false, true},
      {"byte matcher, crlf searcher", LineTerminator(), {}, LineTerminator::crlf(), false, false},
      {"other byte, excluded", LineTerminator::of_byte('x'), {'\n'}, LineTerminator(), false, true},
      {"other byte", LineTerminator::of_byte('x'), {}, LineTerminator(), false, false},
      {"no terminator, excluded", std::nullopt, {'\n'}, LineTerminator(), false, true},
      {"no terminator, no mask", std::nullopt, {}, LineTerminator(), false, false},
  };
  for (const auto& c : cases) {
    SubstringMatcherConfig mc;
    mc.needles = {"q"};
    mc.line_terminator = c.matcher_term;
    if (!c.excluded.empty()) {
      ByteMask mask;
      for (int b : c.excluded) mask.insert(static_cast<uint8_t>(b));
      mc.never_matching_bytes = mask;
    }
    mc.probe = ProbeMode::Certain;
    SubstringMatcher m(std::move(mc));
    RecordingSink sink;
    Opts o = O().passthru(c.passthru);
    o.terminator(c.searcher_term);
    SearchCore<SubstringMatcher, RecordingSink> core(view_of(o), m, sink, false);
    EXPECT_EQ(core.fast_path_allowed(), c.want_fast) << c.name;
  }
}

// Collects log lines for the trace message tests.
struct CapturingLogger : base::Logger {
  std::vector<std::string> lines;
  void log(const base::LogRecord& r) override {
    lines.push_back(base::str_cat(r.target, ": ", r.message));
  }
};

TEST(SearchCoreTest, TraceMessageNamesThePath) {
  auto logger = std::make_shared<CapturingLogger>();
  auto previous = base::set_logger(logger);
  base::set_max_log_level(base::LogLevel::Trace);
  RecordingSink sink;
  const auto fast = fast_matcher("X");
  const auto slow = slow_matcher("X");
  {
    SearchCore<SubstringMatcher, RecordingSink> core(view_of(O()), fast, sink, false);
  }
  {
    SearchCore<SubstringMatcher, RecordingSink> core(view_of(O().passthru(true)), fast, sink, false);
  }
  {
    SearcherView multi = view_of(O());
    multi.multi_line = true;
    multi.multi_line_active = true;
    SearchCore<SubstringMatcher, RecordingSink> core(multi, slow, sink, false);
  }
  base::set_max_log_level(base::LogLevel::Warn);
  base::set_logger(previous);
  EXPECT_EQ(logger->lines, (std::vector<std::string>{
                               "quenn_searcher::searcher::core: searcher core: will use fast line searcher",
                               "quenn_searcher::searcher::core: searcher core: will use slow line searcher",
                           }));
}

// Once a match was found under stop_on_nonmatch every later line must be looked at.
TEST(SearchCoreTest, StopOnNonmatchLeavesTheFastPath) {
  const std::string input = numbered(5, {2, 3, 5});
  auto matcher = fast_matcher("X");
  RecordingSink sink;
  SearchCore<SubstringMatcher, RecordingSink> core(view_of(O().stop_on_nonmatch(true)), matcher,
                                                   sink, false);
  EXPECT_TRUE(core.fast_path_allowed());
  EXPECT_EQ(outcome(core.search_lines(input)), "stop");
  EXPECT_FALSE(core.fast_path_allowed());
  auto want = expand(input, "m2 m3");
  // The core alone sends neither on_search_start nor on_search_end.
  want.pop_back();
  want.erase(want.begin());
  EXPECT_EQ(join(sink.events), join(want));
  EXPECT_EQ(matcher.calls().fast_line_probe.load(), 1u);
}

// With a real regex the matcher sees each line without its terminator, so anchors hold
// at the line's ends; PCRE2 declares nothing, so the line-by-line path runs.
TEST(SearchCoreTest, Pcre2MatcherLines) {
  const std::vector<std::string> patterns = {R"(^X\d$)"};
  auto built = quenn_pcre2::Pcre2MatcherBuilder().build(patterns);
  ASSERT_TRUE(built.has_value()) << built.error().display();
  const std::string input = "X1\nX12\r\nX3\r\nX4";
  for (LineTerminator t : {LineTerminator(), LineTerminator::crlf()}) {
    RecordingSink sink;
    SearchCore<quenn_pcre2::Pcre2Matcher, RecordingSink> core(view_of(O().terminator(t).before(1)),
                                                              *built, sink, true);
    EXPECT_FALSE(core.fast_path_allowed());
    EXPECT_EQ(outcome(core.search_lines(input)), "go");
    auto want = expand(input, t.is_crlf() ? "m1 b2 m3 m4" : "m1 -- b3 m4");
    want.erase(want.begin());
    want.pop_back();
    EXPECT_EQ(join(sink.events), join(want));
  }
}

// --- Sink answers ---------------------------------------------------------------------

struct AnswerCase {
  const char* name;
  std::string input;
  Opts opts;
  std::size_t at;  // index of the event that gets the answer ("start" is 0)
  RecordingSink::Answer answer;
  const char* want;  // events after "start"; "end" is included when it is due
  const char* outcome;
  int end_line = 0;
};

TEST(SearchCoreTest, SinkAnswersStopOrFail) {
  using A = RecordingSink::Answer;
  const AnswerCase cases[] = {
      {"stop at the first match", numbered(3, {1, 2}), {}, 1, A::Stop, "m1", "stop", 2},
      {"error at the first match", numbered(3, {1, 2}), {}, 1, A::Fail, "m1", "error: sink failed at event 1"},
      {"stop at the first after line", numbered(4, {1}), O().after(2), 2, A::Stop, "m1 a2", "stop", 3},
      {"error in a before line", numbered(4, {3}), O().before(2), 2, A::Fail, "b1 b2",
       "error: sink failed at event 2"},
      {"stop at a break", numbered(6, {1, 5}), O().before(1), 2, A::Stop, "m1 --", "stop", 0},
      {"inverted stop at the first match", numbered(4, {3}), O().invert(true).after(1), 1, A::Stop,
       "m1", "stop", 2},
      {"stop in passthru", numbered(3, {3}), O().passthru(true), 2, A::Stop, "p1 p2", "stop", 3},
  };
  for (const auto& c : cases) {
    for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
      RecordingSink sink;
      sink.answer_at(c.at, c.answer);
      const std::string got = search_slice(view_of(c.opts), matcher, c.input, sink);
      EXPECT_EQ(got, c.outcome) << c.name;
      auto want = expand(c.input, c.want, c.end_line);
      if (c.answer == A::Fail) want.pop_back();  // no on_search_end after an error
        if (c.answer == A::Fail) {
        EXPECT_EQ(join(sink.events), join(want)) << c.name;
      } else {
        // The byte count after a stop depends on where the path stood; the events before
        // it do not.
        sink.events.pop_back();
        want.pop_back();
        EXPECT_EQ(join(sink.events), join(want)) << c.name;
      }
    }
  }
}

// A refused after-context line changes nothing in the core's reporting state.
TEST(SearchCoreTest, RefusedContextLeavesState) {
  const std::string input = numbered(4, {1});
  RecordingSink sink;
  sink.answer_at(1, RecordingSink::Answer::Stop);
  const auto matcher = slow_matcher("X");
  SearchCore<SubstringMatcher, RecordingSink> core(view_of(O().after(2)), matcher, sink, false);
  EXPECT_EQ(outcome(core.search_lines(input)), "stop");
  EXPECT_EQ(core.reported_end(), 3u);
  EXPECT_EQ(core.after_context_left(), 2u);
  EXPECT_EQ(core.counted_end(), 3u);
  EXPECT_EQ(core.line_number(), 2u);
}

TEST(SearchCoreTest, MatcherErrorEndsTheSearch) {
  SubstringMatcherConfig c;
  c.needles = {"X"};
  c.fail_on = "boom";
  FallibleSubstringMatcher matcher(std::move(c));
  const std::string input = "X1\nl2 boom\nX3\n";
  for (Opts o : {O(), O().after(1), O().invert(true)}) {
    RecordingSink sink;
    EXPECT_EQ(search_slice(view_of(o), matcher, input, sink),
              "error: substring matcher failed on boom");
    auto want = expand(input, o.v.invert_match ? "" : "m1");
    want.pop_back();  // no on_search_end after an error
    EXPECT_EQ(join(sink.events), join(want));
  }
}

// --- Binary detection -------------------------------------------------------------------

std::string filler(std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += "filler line\n";
  return out;
}

struct BinaryCase {
  const char* name;
  std::string input;
  BinaryDetection detection;
  const char* want;
  int end_line;
  std::optional<uint64_t> binary;
  const char* outcome;
};

TEST(SearchCoreTest, BinaryDetectionInTheFirst64KiB) {
  const auto quit = BinaryDetection::quit(0);
  const auto convert = BinaryDetection::convert(0);
  const std::string nul("\0", 1);
  const std::string input = "X1\nl" + nul + "\nX3\n" + nul + "\n";
  const BinaryCase cases[] = {
      // The probe finds the NUL, and nothing is searched.
      {"quit", input, quit, "bin4", 1, 4, "stop"},
      {"quit, NUL at offset 0", nul + "X\n", quit, "bin0", 1, 0, "stop"},
      // Recorded and told once; the lines are searched with the NUL in them.
      {"convert", input, convert, "bin4 m1 m3", 0, 4, "go"},
      {"none", input, BinaryDetection::none(), "m1 m3", 0, std::nullopt, "go"},
      {"convert, detection byte not present", "X1\n", BinaryDetection::convert('z'), "m1", 0,
       std::nullopt, "go"},
  };
  for (const auto& c : cases) {
    for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
      RecordingSink sink;
      EXPECT_EQ(search_slice(view_of(O().binary(c.detection)), matcher, c.input, sink), c.outcome)
          << c.name;
      auto want = expand(c.input, c.want, c.end_line, c.binary);
        EXPECT_EQ(join(sink.events), join(want)) << c.name;
    }
  }
}

// Beyond the probe, each line is checked before it is reported: under Quit the line with
// the NUL is not reported and the search stops; under Convert only the first NUL is told.
TEST(SearchCoreTest, BinaryDetectionInReportedLines) {
  const std::string nul("\0", 1);
  const std::string far = filler(70000);
  const std::string input = "X1\n" + far + "X" + nul + "\nX" + nul + "\n";
  const uint64_t nul_at = far.size() + 4;
  const int nul_line = static_cast<int>(Split(far, '\n').lines.size()) + 2;
  for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
    RecordingSink q;
    EXPECT_EQ(search_slice(view_of(O().binary(BinaryDetection::quit(0))), matcher, input, q), "stop");
    auto want_q = expand(input, base::str_cat("m1 bin", nul_at), nul_line + 1, nul_at);
    // The position stands after the refused line; the count stops at the NUL.
    want_q.back() = base::str_cat("end ", nul_at, " ", nul_at);
    EXPECT_EQ(join(q.events), join(want_q));

    RecordingSink v;
    EXPECT_EQ(search_slice(view_of(O().binary(BinaryDetection::convert(0))), matcher, input, v), "go");
    auto want_v = expand(input, base::str_cat("m1 bin", nul_at, " m", nul_line, " m", nul_line + 1),
                         0, nul_at);
    EXPECT_EQ(join(v.events), join(want_v));
  }
}

TEST(SearchCoreTest, BinaryCheckOfAnEmptyRange) {
  RecordingSink sink;
  const auto matcher = slow_matcher("X");
  SearchCore<SubstringMatcher, RecordingSink> core(view_of(O().binary(BinaryDetection::quit(0))),
                                                   matcher, sink, true);
  EXPECT_TRUE(core.detect_binary(std::string_view(), 0, 0).is_go_on());
  EXPECT_TRUE(core.detect_binary(std::string_view("a\0", 2), 1, 1).is_go_on());
  EXPECT_FALSE(core.binary_offset());
  EXPECT_TRUE(core.search_lines(std::string_view()).is_go_on());
  EXPECT_TRUE(sink.events.empty());
  // Found once, then every later check answers from the record under Quit.
  EXPECT_TRUE(core.detect_binary(std::string_view("a\0", 2), 0, 2).is_stop());
  EXPECT_TRUE(core.detect_binary(std::string_view("bb", 2), 0, 2).is_stop());
  EXPECT_EQ(core.binary_offset(), 1u);
  EXPECT_EQ(sink.events, std::vector<std::string>{"binary 1"});
}

TEST(SearchCoreTest, QuitInContextLines) {
  const std::string nul("\0", 1);
  // A NUL in an after-context line: the line is not reported and the search stops.
  const std::string after = "l1\n" + filler(70000) + "X\nl" + nul + "\nl\n";
  // Lines skipped, then a NUL in the first before-context line: the break comes first.
  const std::string before = "X1\n" + filler(70000) + "l" + nul + "\nX\n";
  for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
    RecordingSink a;
    EXPECT_EQ(search_slice(view_of(O().after(1).binary(BinaryDetection::quit(0))), matcher, after, a),
              "stop");
    ASSERT_GE(a.events.size(), 3u);
    EXPECT_EQ(a.events[a.events.size() - 2].substr(0, 7), "binary ");
    EXPECT_EQ(a.events[a.events.size() - 3].substr(0, 6), "match ");

    RecordingSink b;
    EXPECT_EQ(search_slice(view_of(O().before(1).binary(BinaryDetection::quit(0))), matcher, before, b),
              "stop");
    ASSERT_EQ(b.events.size(), 5u);
    EXPECT_EQ(b.events[1].substr(0, 8), "match 1@");
    EXPECT_EQ(b.events[2], "break");
    EXPECT_EQ(b.events[3].substr(0, 7), "binary ");
  }
}

// Binary data under Convert before the first match: a sink that, like the standard
// printer, stops at the first match after binary data (and prints nothing else) must get
// that match whatever context is asked for.
TEST(SearchCoreTest, ConvertedBinaryDataStillDeliversTheFirstMatch) {
  const std::string nul("\0", 1);
  const std::string input = "l" + nul + "1\nl2\nX3\nl4\n";
  for (Opts o : {O(), O().before(1), O().after(1), O().passthru(true),
                 O().before(2).after(2)}) {
    o.binary(BinaryDetection::convert(0));
    for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
      RecordingSink sink;
      sink.stop_at_match_after_binary = true;
      EXPECT_EQ(search_slice(view_of(o), matcher, input, sink), "stop");
      ASSERT_GE(sink.events.size(), 4u);
      EXPECT_EQ(sink.events[1], "binary 1");
      EXPECT_EQ(sink.events[sink.events.size() - 2], R"(match 3@7 "X3\n")");
      // Read as a stream, the NUL becomes a line end first; the match is still delivered.
      RecordingSink rolled;
      rolled.stop_at_match_after_binary = true;
      EXPECT_EQ(search_rolling(view_of(o), matcher, input, rolled, 65536, 65536), "stop");
      ASSERT_GE(rolled.events.size(), 4u);
      EXPECT_EQ(rolled.events[1], "binary 1");
      EXPECT_EQ(rolled.events[rolled.events.size() - 2], R"(match 4@7 "X3\n")");
    }
  }
}

// --- Rolling buffers --------------------------------------------------------------------

TEST(SearchCoreTest, RollingKeepsOffsetsAndNumbersAcrossRefills) {
  // A match in the second 64 KiB of an input read in pieces carries its offset from the
  // start of the input, and its number.
  const std::string far = filler(100000);
  const std::string input = far + "X here\nl\n";
  const auto lines = Split(far, '\n').lines.size();
  for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
    RecordingSink sink;
    search_rolling(view_of(O().after(1)), matcher, input, sink, 65536, 4096);
    ASSERT_EQ(sink.events.size(), 4u);
    EXPECT_EQ(sink.events[1], base::str_cat("match ", lines + 1, "@", far.size(), R"( "X here\n")"));
    EXPECT_EQ(sink.events[2], base::str_cat("after ", lines + 2, "@", far.size() + 7, R"( "l\n")"));
    EXPECT_EQ(sink.events[3], base::str_cat("end - ", input.size()));
  }
}

TEST(SearchCoreTest, RollingBinaryDetection) {
  const std::string nul("\0", 1);
  const std::string far = filler(70000);
  const std::string input = "X1\n" + far + "X" + nul + "a\nX\n";
  const uint64_t nul_at = 3 + far.size() + 1;
  for (auto matcher : {fast_matcher("X"), slow_matcher("X")}) {
    // Quit: the fill that meets the NUL ends the search; nothing after the NUL is read.
    RecordingSink q;
    EXPECT_EQ(search_rolling(view_of(O().binary(BinaryDetection::quit(0))), matcher, input, q, 65536,
                             65536),
              "go");
    ASSERT_EQ(q.events.size(), 4u);
    EXPECT_EQ(q.events[1].substr(0, 8), "match 1@");
    EXPECT_EQ(q.events[2], base::str_cat("binary ", nul_at));
    EXPECT_TRUE(q.events[3].starts_with(base::str_cat("end ", nul_at, " "))) << q.events[3];

    // Convert: the NUL becomes a terminator, so "X" and "a\n" are separate lines.
    RecordingSink v;
    EXPECT_EQ(search_rolling(view_of(O().binary(BinaryDetection::convert(0))), matcher, input, v,
                             65536, 65536),
              "go");
    ASSERT_EQ(v.events.size(), 6u);
    EXPECT_EQ(v.events[2], base::str_cat("binary ", nul_at));
    EXPECT_TRUE(v.events[3].ends_with(R"( "X\n")")) << v.events[3];
    EXPECT_TRUE(v.events[4].ends_with(R"( "X\n")")) << v.events[4];
  }
}

// Random settings for the comparisons of the paths: context, the limit with owed
// after-context, inversion and stop_on_nonmatch in every combination.
Opts random_opts(std::mt19937& rng) {
  Opts o;
  o.invert(rng() % 3 == 0);
  o.stop_on_nonmatch(rng() % 4 == 0);
  o.before(rng() % 3);
  o.after(rng() % 4);
  if (rng() % 2 == 0) o.max_count(rng() % 4);
  if (rng() % 2 == 0) o.terminator(LineTerminator::crlf());
  return o;
}

// Lines of random pieces ending in "\r\n" or a bare "\n", and sometimes an unterminated
// last line (which may end in "\r").
std::string random_input(std::mt19937& rng, const std::vector<std::string>& pieces) {
  std::string input;
  const int lines = static_cast<int>(rng() % 12);
  for (int i = 0; i < lines; ++i) {
    for (int n = static_cast<int>(rng() % 3); n > 0; --n) input += pieces[rng() % pieces.size()];
    input += rng() % 2 == 0 ? "\r\n" : "\n";
  }
  if (rng() % 3 == 0) input += pieces[rng() % pieces.size()];
  return input;
}

// After a stop the count of bytes searched depends on how far each path looked ahead,
// and at the limit one path may answer stop where another ran out of lines; so the
// events are compared, and the count only when neither stopped.
void expect_same_events(const RecordingSink& ref, const std::string& ref_answer, const RecordingSink& got,
                        const std::string& got_answer, const std::string& what) {
  std::string a = join(ref.events), b = join(got.events);
  if (ref_answer == "stop" || got_answer == "stop") {
    a.erase(a.rfind(' '));
    b.erase(b.rfind(' '));
  }
  EXPECT_EQ(b, a) << what;
}

// Random inputs and settings: the fast path, the candidate probe and the line-by-line
// path report the same events, whole or rolled.
TEST(SearchCoreTest, PathsAgreeOnRandomInputs) {
  std::mt19937 rng(12345);
  const std::vector<std::string> pieces = {"X", "Xb", "a", "b", "", "XbX", "ab", "\r", "b\r"};
  for (int round = 0; round < 2000; ++round) {
    const std::string input = random_input(rng, pieces);
    const Opts o = random_opts(rng);
    const SearcherView view = view_of(o);
    const LineTerminator t = o.v.line_terminator;
    const std::string what = base::debug_bytes(input) + (t.is_crlf() ? " crlf" : "");
    RecordingSink reference;
    const std::string ref_answer = search_slice(view, slow_matcher("Xb"), input, reference);
    for (auto matcher : {fast_matcher("Xb", t), candidate_matcher("Xb", t), slow_matcher("Xb")}) {
      RecordingSink whole;
      expect_same_events(reference, ref_answer, whole, search_slice(view, matcher, input, whole), what + " whole");
      RecordingSink rolled;
      expect_same_events(reference, ref_answer, rolled, search_rolling(view, matcher, input, rolled, 4, 3),
                         what + " rolled");
    }
  }
}

// The built-in matcher with its declarations hidden: the core must test it line by line.
class LineByLine : public quenn_matcher::MatcherBase<LineByLine, quenn_matcher::NoError> {
 public:
  using Captures = quenn_regex::BuiltinRegexMatcher::Captures;
  using Error = quenn_matcher::NoError;
  explicit LineByLine(quenn_regex::BuiltinRegexMatcher m) : m_(std::move(m)) {}
  auto find_from(std::string_view h, std::uint64_t start) const { return m_.find_from(h, start); }
  auto has_match(std::string_view line) const { return m_.has_match(line); }
  auto new_capture_groups() const { return m_.new_capture_groups(); }
  auto captures_from(std::string_view h, std::uint64_t start, Captures& g) const {
    return m_.captures_from(h, start, g);
  }
  std::optional<std::size_t> group_index(std::string_view name) const { return m_.group_index(name); }

 private:
  quenn_regex::BuiltinRegexMatcher m_;
};

// Real patterns whose matches may be empty or hang on look-around, over inputs that mix
// "\r\n", bare "\n", stray "\r" and non-ASCII letters: the built-in matcher on its fast
// path and line by line, and PCRE2 (line by line), report the same lines, whole or
// rolled. A look-around between "\r" and "\n", or an empty match inside a character, is
// no match of the line on any path. (Under CRLF the built-in engine takes "\r" out of
// every class, so no pattern here can match a stray "\r".)
TEST(SearchCoreTest, EnginesAndPathsAgreeOnRandomCrlfInputs) {
  struct Pattern {
    std::vector<std::string> patterns;
    bool word = false;
  };
  const std::vector<Pattern> patterns = {
      {{"\\B"}},       {{"\\b"}},          {{"^$"}},         {{"^"}},       {{"$"}},
      {{"b$"}},        {{"^a"}},           {{"\\s*$"}},      {{"b\\B"}},    {{""}},
      {{"X"}},         {{"a\\b"}},         {{"a|^$"}},       {{"(?:X|)\\B"}},
      {{"foo", ""}, true}, {{""}, true},   {{"b"}, true},    {{"\\B"}, true},
  };
  const std::vector<std::string> pieces = {"a", "b", " ", "X", "\xC3\xA9", "\r", "ab", "", "b a", "\xEF\xBD\x88"};
  std::mt19937 rng(2718);
  for (const Pattern& pattern : patterns) {
    for (bool crlf : {false, true}) {
      quenn_regex::BuiltinRegexConfig bc;
      bc.line_terminator = crlf ? LineTerminator::crlf() : LineTerminator::of_byte('\n');
      bc.crlf = crlf;
      bc.forbidden_byte = 0;
      bc.word_regexp = pattern.word;
      auto builtin = quenn_regex::BuiltinRegexMatcherBuilder(bc).build(pattern.patterns);
      ASSERT_TRUE(builtin.has_value()) << builtin.error().display();
      quenn_pcre2::Pcre2Config pc;
      pc.crlf = crlf;
      pc.word_regexp = pattern.word;
      auto pcre2 = quenn_pcre2::Pcre2MatcherBuilder(pc).build(pattern.patterns);
      ASSERT_TRUE(pcre2.has_value()) << pcre2.error().display();
      const LineByLine slow(*builtin);
      for (int round = 0; round < 150; ++round) {
        const std::string input = random_input(rng, pieces);
        Opts o = random_opts(rng);
        o.terminator(crlf ? LineTerminator::crlf() : LineTerminator());
        const SearcherView view = view_of(o);
        const std::string what = pattern.patterns[0] + (pattern.word ? " -w" : "") + (crlf ? " crlf " : " ") +
                                 base::debug_bytes(input);
        RecordingSink reference;
        const std::string ref_answer = search_slice(view, *pcre2, input, reference);
        RecordingSink fast;
        expect_same_events(reference, ref_answer, fast, search_slice(view, *builtin, input, fast), what + " fast");
        RecordingSink line_by_line;
        expect_same_events(reference, ref_answer, line_by_line, search_slice(view, slow, input, line_by_line),
                           what + " slow");
        RecordingSink rolled;
        expect_same_events(reference, ref_answer, rolled, search_rolling(view, *builtin, input, rolled, 8, 5),
                           what + " fast rolled");
        RecordingSink pcre2_rolled;
        expect_same_events(reference, ref_answer, pcre2_rolled,
                           search_rolling(view, *pcre2, input, pcre2_rolled, 8, 5), what + " pcre2 rolled");
      }
    }
  }
}

}  // namespace
}  // namespace quenn_searcher
