// Tests of the summary printer: every kind, separators, terminators, binary data, stats.
#include "printer/summary.h"

#include <gtest/gtest.h>

#include <functional>

#include "printer/testing/printer_harness.h"

namespace quenn_printer {
namespace {

using namespace quenn_printer::testing;
using Configure = std::function<void(SummaryPrinterBuilder&)>;

constexpr std::string_view kText = "alpha one\n    foo bar foo\ngamma\ndelta foo\nend";

// completed is false when the sink asked to stop at an event or failed at the start.
struct Run {
  std::string out;
  bool has_match = false;
  bool completed = false;
  std::optional<SearchStats> stats;
};

// Runs one input under the path a/b.txt. The default matcher is a temporary that lives until the
// call is over, which is long enough for the sink that refers to it.
Run run(SummaryKind kind, const Configure& more, std::vector<Ev> events, SearcherView view = searcher_view(),
        bool ansi = false, std::string_view text = kText, const SubstringMatcher& matcher = needles({"foo"})) {
  SummaryPrinterBuilder b;
  b.kind(kind);
  // A case without extra settings passes nullptr, which makes an empty function that must not be
  // called.
  if (more) more(b);
  auto printer = b.build(base::ColorBuffer(ansi));
  Run r;
  {
    auto sink = printer.sink_for_path(matcher, "a/b.txt");
    r.completed = feed(sink, view, Input{std::string(text), std::move(events)});
    r.has_match = sink.has_match();
    r.stats = sink.stats();
  }
  r.out = printer.writer().bytes();
  return r;
}

TEST(SummaryPrinter, Kinds) {
  using K = SummaryKind;
  // completed defaults to true, so a case whose kind stops at the first match has to say false.
  // Expected text with a NUL is built with an explicit length of 8, seven characters and the NUL,
  // because a plain literal would end before it.
  struct Case {
    const char* name;
    K kind;
    Configure more;
    std::vector<Ev> events;
    std::string want;
    bool has_match;
    bool completed = true;
  } cases[] = {
      {"count", K::Count, nullptr, {m(2), m(4)}, "a/b.txt:2\n", true},
      {"count with NUL after the path", K::Count, [](auto& b) { b.path_end_byte(0); }, {m(2), m(4)},
       std::string("a/b.txt\0", 8) + "2\n", true},
      {"count without a match", K::Count, nullptr, {}, "", false},
      {"count zero included", K::Count, [](auto& b) { b.include_zero(true); }, {}, "a/b.txt:0\n", false},
      {"count without file name", K::Count, [](auto& b) { b.with_filename(false); }, {m(2)}, "1\n", true},
      {"count with field separator", K::Count, [](auto& b) { b.field_separator("--"); }, {m(2)}, "a/b.txt--1\n", true},
      {"count matches", K::CountMatches, nullptr, {m(2), m(4)}, "a/b.txt:3\n", true},
      {"count matches zero included", K::CountMatches, [](auto& b) { b.include_zero(true); }, {}, "a/b.txt:0\n", false},
      {"path with match stops at the first", K::PathWithMatch, nullptr, {m(2), m(4)}, "a/b.txt\n", true, false},
      {"path with match, stats keep searching", K::PathWithMatch, [](auto& b) { b.stats(true); }, {m(2), m(4)},
       "a/b.txt\n", true},
      {"path with match, NUL ended", K::PathWithMatch, [](auto& b) { b.path_end_byte(0); }, {m(2)},
       std::string("a/b.txt\0", 8), true, false},
      {"path without match", K::PathWithoutMatch, nullptr, {}, "a/b.txt\n", true},
      {"path without match, input matched", K::PathWithoutMatch, nullptr, {m(2)}, "", false},
      {"path separator", K::PathWithoutMatch, [](auto& b) { b.path_separator('\\'); }, {}, "a\\b.txt\n", true},
      {"quiet with match", K::QuietWithMatch, nullptr, {m(2), m(4)}, "", true, false},
      {"quiet without match", K::QuietWithoutMatch, nullptr, {m(2)}, "", false},
      {"quiet without match, none", K::QuietWithoutMatch, nullptr, {}, "", true},
  };
  // c.name goes into each failure message, as the cases share these three checks.
  for (const auto& c : cases) {
    auto r = run(c.kind, c.more, c.events);
    EXPECT_EQ(r.out, c.want) << c.name;
    EXPECT_EQ(r.has_match, c.has_match) << c.name;
    EXPECT_EQ(r.completed, c.completed) << c.name;
  }
}

TEST(SummaryPrinter, InvertedAndMultiLineCounting) {
  SearcherView inv = searcher_view();
  inv.invert_match = true;
  // Reported lines hold no match: each still counts one.
  EXPECT_EQ(run(SummaryKind::CountMatches, nullptr, {m(1), m(3)}, inv).out, "a/b.txt:2\n");
  SearcherView multi = searcher_view();
  multi.multi_line = multi.multi_line_active = true;
  EXPECT_EQ(run(SummaryKind::Count, nullptr, {m(2, 4)}, multi).out, "a/b.txt:3\n");
  // An event without a match of its own still counts one.
  EXPECT_EQ(run(SummaryKind::Count, nullptr, {m(1)}, multi).out, "a/b.txt:1\n");
}

// Under quit the binary offset discards the result at the end of the search, whether it was
// reported before or after the match.
TEST(SummaryPrinter, BinaryDataUnderQuit) {
  SearcherView quit = searcher_view();
  quit.binary_detection = BinaryDetection::quit(0);
  for (SummaryKind k : {SummaryKind::Count, SummaryKind::PathWithMatch, SummaryKind::QuietWithMatch}) {
    // The binary byte lies in the buffer with the match, so the end reports it even when
    // the sink stopped the search at the match.
    auto r = run(k, nullptr, {bin(30), m(2)}, quit);
    EXPECT_EQ(r.out, "") << summary_kind_name(k);
    EXPECT_FALSE(r.has_match) << summary_kind_name(k);
  }
  // The statistics are on, so they record the match before the count goes back to zero. That is
  // why searches_with_match is 1 while has_match, which for this kind means a count of zero, is
  // true and nothing is written.
  auto without = run(SummaryKind::PathWithoutMatch, [](auto& b) { b.stats(true); }, {m(2), bin(30)}, quit);
  EXPECT_EQ(without.out, "");
  EXPECT_TRUE(without.has_match);
  EXPECT_EQ(without.stats->searches_with_match(), 1u);
  // Under Convert the input still counts.
  SearcherView convert = searcher_view();
  convert.binary_detection = BinaryDetection::convert(0);
  EXPECT_EQ(run(SummaryKind::Count, nullptr, {m(2), bin(30)}, convert).out, "a/b.txt:1\n");
}

TEST(SummaryPrinter, TerminatorsColoursAndStats) {
  EXPECT_EQ(run(SummaryKind::Count, nullptr, {m(2)}, searcher_view(LineTerminator::crlf())).out, "a/b.txt:1\r\n");
  // The text holds no NUL, so with that terminator it is a single line and event 1 covers it all.
  // The path ends in NUL without path_end_byte, because the line terminator closes it.
  EXPECT_EQ(run(SummaryKind::PathWithMatch, nullptr, {m(1)}, searcher_view(LineTerminator::of_byte(0))).out,
            std::string("a/b.txt\0", 8));
  auto colors = [](SummaryPrinterBuilder& b) { b.colors(OutputColors::merge({})).stats(true); };
  auto r = run(SummaryKind::Count, colors, {m(2), m(4)}, searcher_view(), true);
  // Only the path is coloured; the separator, count and newline follow the second reset.
  EXPECT_EQ(r.out, "\x1b[0m\x1b[36ma/b.txt\x1b[0m:2\n");
  // Escape sequences are left out of the printed bytes: 10 are counted here, for the path, colon,
  // digit and newline.
  EXPECT_EQ(r.stats->bytes_printed(), std::string("a/b.txt:2\n").size());
  EXPECT_EQ(r.stats->matches(), 3u);
  EXPECT_EQ(r.stats->matched_lines(), 2u);
  EXPECT_EQ(r.stats->searches(), 1u);
  EXPECT_EQ(r.stats->bytes_searched(), kText.size());
  // The empty path style still brackets the path on a colour writer.
  EXPECT_EQ(run(SummaryKind::PathWithMatch, nullptr, {m(2)}, searcher_view(), true).out, "\x1b[0ma/b.txt\x1b[0m\n");
}

// A summary has no line or column to link to, and the template's fields for them come out as 1.
// The link closes before the newline, so the line end is not part of it.
TEST(SummaryPrinter, Hyperlinks) {
  auto s = std::make_shared<HyperlinkSettings>();
  s->format = HyperlinkTemplate::parse("x://{path}:{line}:{column}").value();
  auto printer = SummaryPrinterBuilder().kind(SummaryKind::PathWithMatch).hyperlink(s).build(base::ColorBuffer(true));
  // Kept in a variable because the sink refers to the matcher until the search is over.
  auto matcher = needles({"x"});
  auto sink = printer.sink_for_path(matcher, "/d/f");
  feed(sink, searcher_view(), Input{"x\n", {m(1)}});
  EXPECT_EQ(printer.writer().bytes(), "\x1b]8;;x:///d/f:1:1\x1b\\\x1b[0m/d/f\x1b[0m\x1b]8;;\x1b\\\n");
}

// Calls on_search_start directly, since feed() would turn the expected error into a test failure.
TEST(SummaryPrinter, PathKindsNeedAPath) {
  auto printer = SummaryPrinterBuilder().kind(SummaryKind::PathWithoutMatch).build(base::ColorBuffer(false));
  auto matcher = needles({"x"});
  auto sink = printer.sink(matcher);
  auto r = sink.on_search_start(searcher_view());
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error().display(), "output kind PathWithoutMatch requires a file path");
}

}  // namespace
}  // namespace quenn_printer
