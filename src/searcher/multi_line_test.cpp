// Tests of the multi-line strategy and its inverted form, over every input form that
// holds the whole input in memory (slice, mapped file) or reads it whole (reader, file).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "pcre2/pcre2_matcher_builder.h"
#include "regex/matcher_builder.h"
#include "searcher/searcher.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/run_search.h"

namespace quenn_searcher {
namespace {

using namespace std::string_literals;
using quenn_matcher::LineTerminator;
using quenn_matcher::testing::FallibleSubstringMatcher;
using quenn_matcher::testing::SubstringMatcher;
using quenn_matcher::testing::SubstringMatcherConfig;
using testing::Form;
using testing::RecordingSink;
using testing::run_search;

SubstringMatcher needles(std::vector<std::string> n) {
  SubstringMatcherConfig c;
  c.needles = std::move(n);
  return SubstringMatcher(std::move(c));
}

// Returns a fresh builder by value, so options chained onto one case do not leak into the next.
SearcherBuilder multi() {
  SearcherBuilder b;
  b.multi_line(true).line_number(true);
  return b;
}

struct Case {
  const char* what;
  SearcherBuilder builder;
  std::vector<std::string> needles;
  std::string input;
  std::vector<std::string> want;
};

constexpr Form kWholeForms[] = {Form::Slice, Form::Mapped, Form::Reader, Form::Read};

// Every input form must give the same events for a case, so one expected list serves them all. An
// unexpected error is reported apart from the events, and the label names both the case and the
// form.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (Form form : kWholeForms) {
      auto run = run_search(c.builder, needles(c.needles), c.input, form);
      EXPECT_EQ(run.error, "") << c.what << " / " << testing::form_name(form);
      EXPECT_EQ(run.events, c.want) << c.what << " / " << testing::form_name(form);
    }
  }
}

TEST(MultiLine, MergesMatchesIntoWholeLineRanges) {
  check({
      {"consecutive lines merge", multi(), {"a"}, "xa\nya\nz\nwa\n",
       {"start", R"(match 1@0 "xa\nya\n")", R"(match 4@8 "wa\n")", "end - 11"}},
      {"a match across a line break", multi(), {"b\nc"}, "ab\ncd\n",
       {"start", R"(match 1@0 "ab\ncd\n")", "end - 6"}},
      {"a match ending in its terminator", multi(), {"b\n"}, "ab\ncd\n",
       {"start", R"(match 1@0 "ab\n")", "end - 6"}},
      {"empty matches everywhere", multi(), {""}, "a\nb\n",
       {"start", R"(match 1@0 "a\nb\n")", "end - 4"}},
      {"two matches on one line count twice", multi().max_count(2), {"a"}, "aa\nb\na\n",
       {"start", R"(match 1@0 "aa\n")", "end - 7"}},
      {"no final terminator", multi(), {"q"}, "p\nq",
       {"start", R"(match 2@2 "q")", "end - 3"}},
      {"empty input", multi(), {"a"}, "", {"start", "end - 0"}},
      {"line numbers off", multi().line_number(false), {"b"}, "a\nb\n",
       {"start", R"(match -@2 "b\n")", "end - 4"}},
  });
}

TEST(MultiLine, ReportsContextAroundRanges) {
  check({
      {"after-context between matches has no break", multi().after_context(1), {"a"},
       "a1\nx\na3\ny\n",
       {"start", R"(match 1@0 "a1\n")", R"(after 2@3 "x\n")", R"(match 3@5 "a3\n")",
        R"(after 4@8 "y\n")", "end - 10"}},
      {"before and after context with a break", multi().before_context(1).after_context(1),
       {"a"}, "a\nx\ny\nz\na\n",
       {"start", R"(match 1@0 "a\n")", R"(after 2@2 "x\n")", "break", R"(before 4@6 "z\n")",
        R"(match 5@8 "a\n")", "end - 10"}},
      {"a spanning match with context", multi().before_context(1).after_context(1), {"b\nc"},
       "p\nab\ncd\nq\nr\n",
       {"start", R"(before 1@0 "p\n")", R"(match 2@2 "ab\ncd\n")", R"(after 4@8 "q\n")",
        "end - 12"}},
      {"passthru without a match", multi().passthru(true), {"z"}, "p\nq\n",
       {"start", R"(passthru 1@0 "p\n")", R"(passthru 2@2 "q\n")", "end - 4"}},
      {"passthru around a match", multi().passthru(true), {"b\nc"}, "p\nab\ncd\nq\n",
       {"start", R"(passthru 1@0 "p\n")", R"(match 2@2 "ab\ncd\n")", R"(passthru 4@8 "q\n")",
        "end - 10"}},
  });
}

TEST(MultiLine, InvertedReportsTheLinesNoMatchTouches) {
  auto inv = [] { return multi().invert_match(true); };
  check({
      {"no match at all", inv(), {"z"}, "p\nq\nr",
       {"start", R"(match 1@0 "p\n")", R"(match 2@2 "q\n")", R"(match 3@4 "r")", "end - 5"}},
      {"a match on the first line", inv(), {"a"}, "az\nb\nc\n",
       {"start", R"(match 2@3 "b\n")", R"(match 3@5 "c\n")", "end - 7"}},
      {"a match over three lines", inv(), {"b\nc\nd"}, "x\nab\nc\nde\nz\n",
       {"start", R"(match 1@0 "x\n")", R"(match 5@10 "z\n")", "end - 12"}},
      {"the first alternative hides the spanning one", inv(), {"foo", "bar\nbaz"},
       "foo bar\nbaz\n", {"start", R"(match 2@8 "baz\n")", "end - 12"}},
      {"context around a three-line match", inv().before_context(1).after_context(1),
       {"m1\nm2\nm3"}, "g1\nm1\nm2\nm3\ng2\n",
       {"start", R"(match 1@0 "g1\n")", R"(after 2@3 "m1\n")", "break", R"(before 4@9 "m3\n")",
        R"(match 5@12 "g2\n")", "end - 15"}},
      {"passthru shows matched lines as context", inv().passthru(true), {"a"}, "p\nxa\nq\n",
       {"start", R"(match 1@0 "p\n")", R"(passthru 2@2 "xa\n")", R"(match 3@5 "q\n")",
        "end - 7"}},
      {"CRLF keeps the carriage return", inv().line_terminator(LineTerminator::crlf()), {"a"},
       "p\r\nxa\r\nq\r\n",
       {"start", R"(match 1@0 "p\r\n")", R"(match 3@7 "q\r\n")", "end - 10"}},
  });
}

// The limit is spent on reported lines only: with max_count(1), the hits in "xa" and "ya" use none
// of it and "q" at offset 6 is still reported. Reaching the limit, even a limit of zero, leaves
// the byte count of the end event at the full input length.
TEST(MultiLine, InvertedMaxCountBoundsTheReportedLines) {
  auto inv = [] { return multi().invert_match(true); };
  check({
      {"without a limit", inv(), {"a"}, "p\nxa\nq\nr\n",
       {"start", R"(match 1@0 "p\n")", R"(match 3@5 "q\n")", R"(match 4@7 "r\n")", "end - 9"}},
      // The limit counts reported lines, not matches, and nothing follows it: no further
      // line, and no trailing context.
      {"limit inside a gap", inv().max_count(2).after_context(1), {"a"}, "p\nxa\nq\nr\n",
       {"start", R"(match 1@0 "p\n")", R"(after 2@2 "xa\n")", R"(match 3@5 "q\n")", "end - 9"}},
      {"limit with no match", inv().max_count(2), {"z"}, "a\nb\nc\nd\n",
       {"start", R"(match 1@0 "a\n")", R"(match 2@2 "b\n")", "end - 8"}},
      {"limit of matches does not hide gap lines", inv().max_count(1), {"a"}, "xa\nya\nq\n",
       {"start", R"(match 3@6 "q\n")", "end - 8"}},
      {"limit zero", inv().max_count(0), {"a"}, "p\nq\n", {"start", "end - 4"}},
  });
}

TEST(MultiLine, BinaryDataInTheProbeAndInRanges) {
  struct BinCase {
    const char* what;
    std::string input;
    BinaryDetection detection;
    std::vector<std::string> want;
  };
  // The s suffix keeps the bytes after the NUL; a plain literal would be cut there when turned
  // into a string. The NUL lands at offset 70000, on the same line as the match at 0, so quitting
  // must suppress that match although it precedes the NUL.
  const std::string far_nul = "a" + std::string(69999, 'y') + "\0\n"s;
  // After a quit in the probe the "a" behind the NUL is not reported and the byte count is 0.
  // Under convert the match is still reported, but the byte count stops at the binary offset, 1,
  // instead of the input's 6 bytes.
  const BinCase cases[] = {
      {"quit in the probe", std::string(1000, 'x') + "\0a\n"s, BinaryDetection::quit(0),
       {"start", "binary 1000", "end 1000 0"}},
      {"quit in a reported range", far_nul, BinaryDetection::quit(0),
       {"start", "binary 70000", "end 70000 70000"}},
      // Convert keeps the slice as it is: the NUL stays inside its line.
      {"convert", "a\0b\nc\n"s, BinaryDetection::convert(0),
       {"start", "binary 1", R"(match 1@0 "a\0b\n")", "end 1 1"}},
  };
  for (const BinCase& c : cases) {
    for (Form form : kWholeForms) {
      auto run = run_search(multi(), needles({"a"}), c.input, form, c.detection);
      EXPECT_EQ(run.events, c.want) << c.what << " / " << testing::form_name(form);
    }
  }
}

TEST(MultiLine, StopsAndErrors) {
  // A stop for a range reported inside the loop: nothing more, and the byte count is the
  // end of the match found just before.
  {
    RecordingSink sink;
    // Events count from 0 with "start" as the first, so 1 is the first match.
    sink.answer_at(1, RecordingSink::Answer::Stop);
    // The first range is held back until the match at 5..6 shows that it cannot grow, and only
    // then reported. The refusal therefore arrives with 6 as the last match end, which is the byte
    // count expected below.
    auto run = run_search(multi().after_context(1), needles({"a"}), "a\nb\n\na\nc\n", Form::Slice,
                          BinaryDetection::none(), sink);
    EXPECT_EQ(run.events, (std::vector<std::string>{"start", R"(match 1@0 "a\n")", "end - 6"}));
  }
  // A stop for the last range is ignored: the trailing walk still runs (it owes no
  // after-context to a range that was refused) and the whole input counts.
  {
    RecordingSink sink;
    sink.answer_at(1, RecordingSink::Answer::Stop);
    auto run = run_search(multi().after_context(1), needles({"a"}), "a\nb\n", Form::Slice,
                          BinaryDetection::none(), sink);
    EXPECT_EQ(run.events, (std::vector<std::string>{"start", R"(match 1@0 "a\n")", "end - 4"}));
  }
  // A sink error ends the search without its end event.
  {
    RecordingSink sink;
    sink.answer_at(2, RecordingSink::Answer::Fail);
    auto run = run_search(multi().after_context(1), needles({"a"}), "a\nb\n", Form::Reader,
                          BinaryDetection::none(), sink);
    EXPECT_EQ(run.error, "sink failed at event 2");
    // The sink records an event before failing on it, so the refused context line comes last; a
    // later end event would have taken its place.
    EXPECT_EQ(run.events.back(), R"(after 2@2 "b\n")");
  }
  // A matcher error likewise, with the matcher's message.
  {
    SubstringMatcherConfig c;
    c.needles = {"a"};
    c.fail_on = "boom";
    for (bool inverted : {false, true}) {
      // Only "start" is expected in both modes: nothing about the line with "a" is reported before
      // the error ends the search.
      auto run = run_search(multi().invert_match(inverted), FallibleSubstringMatcher(c),
                            "a\nboom\n", Form::Slice);
      EXPECT_EQ(run.error, "substring matcher failed on boom");
      EXPECT_EQ(run.events, (std::vector<std::string>{"start"}));
    }
  }
}

// The built-in matcher with find_end_from left to its default, which always gives the
// start: the multi-line strategy then takes the full step for every match.
class WithStarts : public quenn_matcher::MatcherBase<WithStarts, quenn_matcher::NoError> {
 public:
  using Captures = quenn_regex::BuiltinRegexMatcher::Captures;
  explicit WithStarts(quenn_regex::BuiltinRegexMatcher m) : m_(std::move(m)) {}
  // These calls forward to the wrapped matcher, so both runs below see the same matches. Adding a
  // forwarding find_end_from would put both on the same path and leave the comparison with nothing
  // to show.
  auto find_from(std::string_view h, std::uint64_t start) const { return m_.find_from(h, start); }
  auto has_match(std::string_view line) const { return m_.has_match(line); }
  auto new_capture_groups() const { return m_.new_capture_groups(); }
  auto captures_from(std::string_view h, std::uint64_t start, Captures& g) const {
    return m_.captures_from(h, start, g);
  }
  std::optional<std::size_t> group_index(std::string_view name) const { return m_.group_index(name); }
  auto line_terminator() const { return m_.line_terminator(); }
  auto never_matching_bytes() const { return m_.never_matching_bytes(); }
  auto fast_line_probe(std::string_view h) const { return m_.fast_line_probe(h); }

 private:
  quenn_regex::BuiltinRegexMatcher m_;
};

// Matches crowded on lines, some spanning lines, some empty: taking a match by its end
// alone while it stays inside the pending lines reports what the full step reports, with
// the match limit and context too.
TEST(MultiLine, MatchesFoundByTheirEndsAloneGiveTheSameRanges) {
  // No piece contains an x, so "x*" gives only empty matches, as "\b" does by nature. "b\n[a ]"
  // always crosses a line break, and "\s" and "\n" can match the terminators themselves.
  const std::vector<std::string> patterns = {"\\s", "a\\s+b", "[ab]+\\n?", "\\n", "b\\n[a ]", "x*", "\\b"};
  const std::vector<std::string> pieces = {"a", "b", " ", "\n", "ab", "  "};
  // The fixed seed repeats the same inputs and options on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(4242);
  for (const auto& pattern : patterns) {
    quenn_regex::BuiltinRegexConfig config;
    auto built = quenn_regex::BuiltinRegexMatcherBuilder(config).build(std::vector<std::string>{pattern});
    ASSERT_TRUE(built.has_value()) << built.error().display();
    // The matcher is copied into the wrapper, which leaves *built usable for the other run.
    const WithStarts full(*built);
    for (int round = 0; round < 200; ++round) {
      std::string input;
      // The loop draws its length once, 0 to 29 pieces, so empty inputs occur too.
      for (std::size_t n = rng() % 30; n > 0; --n) input += pieces[rng() % pieces.size()];
      SearcherBuilder b = multi();
      // About half the rounds have no limit; the others draw 0 to 5, so zero and limits reached in
      // the middle of a line are covered.
      if (rng() % 2) b.max_count(rng() % 6);
      b.after_context(rng() % 3).before_context(rng() % 2);
      // The full step serves as the reference, with the same builder and input as the run it is
      // compared to.
      const auto want = testing::run_search(b, full, input, Form::Slice);
      const auto got = testing::run_search(b, *built, input, Form::Slice);
      EXPECT_EQ(got.events, want.events) << pattern << " on " << base::debug_bytes(input);
    }
  }
}

}  // namespace
}  // namespace quenn_searcher

namespace quenn_searcher {
namespace {

quenn_pcre2::Pcre2Matcher pcre2(const std::string& pattern) {
  std::vector<std::string> patterns{pattern};
  auto m = quenn_pcre2::Pcre2MatcherBuilder().build(patterns);
  if (!m) ADD_FAILURE() << m.error().display();
  return std::move(*m);
}

TEST(MultiLinePcre2, RealPatternsSpanLinesAndErrorsEndTheSearch) {
  SearcherBuilder b;
  b.multi_line(true).line_number(true);
  Searcher s = b.build();
  // (?s) lets the dot match a line feed, so "b.c" matches across the break between "ab" and "cd".
  auto spanning = pcre2("(?s)b.c");
  // Checked before the runs, since they are meant to exercise the multi-line strategy.
  EXPECT_TRUE(s.multi_line_active(spanning));
  for (Form form : {Form::Slice, Form::Reader, Form::Mapped, Form::Read}) {
    auto run = testing::run_search(b, spanning, "x\nab\ncd\ny\n", form);
    EXPECT_EQ(run.events, (std::vector<std::string>{"start", R"(match 2@2 "ab\ncd\n")", "end - 10"}))
        << testing::form_name(form);
  }
  // Each "a" can match through either alternative, so 64 of them before a "b" give a backtracking
  // engine about 2^64 ways to fail at "$". The match ends in an error instead of a plain no-match.
  auto run = testing::run_search(b, pcre2("(?:a|a)+$"), std::string(64, 'a') + "b\n", Form::Slice);
  // rfind with position 0 tests for a prefix, so only the fixed lead-in is compared and not the
  // library's own wording after it.
  EXPECT_EQ(run.error.rfind("PCRE2: error matching: ", 0), 0u) << run.error;
  EXPECT_EQ(run.events, (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace quenn_searcher
