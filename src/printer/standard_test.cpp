// Tests of the standard printer: every layout, exact bytes with and without colour.
#include "printer/standard.h"

#include <gtest/gtest.h>

#include <functional>

#include "printer/testing/printer_harness.h"

namespace quenn_printer {
namespace {

using namespace quenn_printer::testing;
using Configure = std::function<void(StandardPrinterBuilder&)>;

// Lines: 1 at offset 0, 2 at 10, 3 at 26, 4 at 32, 5 (unterminated) at 42.
constexpr std::string_view kText = "alpha one\n    foo bar foo\ngamma\ndelta foo\nend";

// What one run leaves behind, copied out so that it outlives the sink and the printer. `stats`
// stays empty unless the setup turned statistics on.
struct Run {
  std::string out;
  bool has_match = false;
  std::optional<SearchStats> stats;
};

// Drives one input through a fresh printer. A null `setup` keeps the default settings, and a
// `path` of nullopt opens a sink that has no path. The default matcher is a temporary bound to a
// reference; it lives until the caller's full expression ends, which covers the whole call.
Run run(const Configure& setup, std::vector<Ev> events, const SubstringMatcher& matcher = needles({"foo"}),
        bool ansi = false, SearcherView view = searcher_view(), std::optional<std::string> path = "a/b.txt",
        std::string_view text = kText, bool numbers = true) {
  StandardPrinterBuilder b;
  if (setup) setup(b);
  auto printer = b.build(base::ColorBuffer(ansi));
  Run r;
  {
    // The sink lives only in this block, so has_match() and stats() are read here while it exists.
    // The writer's bytes are taken after it is gone, so `out` also holds whatever a sink may write
    // when it ends.
    auto sink = path ? printer.sink_for_path(matcher, *path) : printer.sink(matcher);
    feed(sink, view, Input{std::string(text), std::move(events)}, numbers);
    r.has_match = sink.has_match();
    r.stats = sink.stats();
  }
  r.out = printer.writer().bytes();
  return r;
}

struct LayoutCase {
  const char* name;
  Configure setup;
  std::vector<Ev> events;
  std::string want;
  bool numbers = true;
  bool with_path = true;
};

TEST(StandardPrinter, PlainLayouts) {
  const std::string L2 = "    foo bar foo\n";
  LayoutCase cases[] = {
      {"path and line number", nullptr, {m(2)}, "a/b.txt:2:" + L2},
      {"column", [](auto& b) { b.column(true); }, {m(2)}, "a/b.txt:2:5:" + L2},
      {"column and byte offset", [](auto& b) { b.column(true).byte_offset(true); }, {m(2)}, "a/b.txt:2:5:10:" + L2},
      {"context line before", nullptr, {c(1), m(2)}, "a/b.txt-1-alpha one\na/b.txt:2:" + L2},
      {"heading", [](auto& b) { b.heading(true); }, {m(2), m(4)}, "a/b.txt\n2:" + L2 + "4:delta foo\n"},
      {"heading ended by NUL", [](auto& b) { b.heading(true).path_end_byte(0); }, {m(2)},
       std::string("a/b.txt\0", 8) + "2:" + L2},
      {"path ended by NUL", [](auto& b) { b.path_end_byte(0); }, {m(2)}, std::string("a/b.txt\0", 8) + "2:" + L2},
      {"path ended by NUL without line numbers", [](auto& b) { b.path_end_byte(0); }, {m(2)},
       std::string("a/b.txt\0", 8) + L2, false},
      {"line alone", [](auto& b) { b.with_filename(false); }, {m(2)}, L2, false},
      {"no path given", nullptr, {m(4)}, "4:delta foo\n", true, false},
      {"only matching", [](auto& b) { b.only_matching(true).column(true).byte_offset(true); }, {m(2)},
       "a/b.txt:2:5:14:foo\na/b.txt:2:13:22:foo\n"},
      {"one line per match", [](auto& b) { b.line_per_match(true).line_per_match_first_only(true).column(true); },
       {m(2)}, "a/b.txt:2:5:" + L2 + "a/b.txt:2:13:" + L2},
      {"trim", [](auto& b) { b.trim(true); }, {m(2)}, "a/b.txt:2:foo bar foo\n"},
      {"replacement", [](auto& b) { b.replacement("X"); }, {m(2)}, "a/b.txt:2:    X bar X\n"},
      {"replacement columns are in the replaced text",
       [](auto& b) { b.replacement("X").only_matching(true).column(true).byte_offset(true); }, {m(2)},
       "a/b.txt:2:5:14:X\na/b.txt:2:11:20:X\n"},
      {"context separator", nullptr, {c(1), m(2), brk(), m(4)},
       "a/b.txt-1-alpha one\na/b.txt:2:" + L2 + "--\na/b.txt:4:delta foo\n"},
      {"no context separator", [](auto& b) { b.context_separator(std::nullopt); }, {m(2), brk(), m(4)},
       "a/b.txt:2:" + L2 + "a/b.txt:4:delta foo\n"},
      {"custom field separators", [](auto& b) { b.field_match_separator("=>").field_context_separator("~"); },
       {c(1), m(2)}, "a/b.txt~1~alpha one\na/b.txt=>2=>" + L2},
      {"unterminated last line gets a terminator", nullptr, {m(5)}, "a/b.txt:5:end\n"},
      {"path separator", [](auto& b) { b.path_separator('\\'); }, {m(4)}, "a\\b.txt:4:delta foo\n"},
      {"long line omitted", [](auto& b) { b.max_columns(10); }, {m(2)}, "a/b.txt:2:[Omitted long matching line]\n"},
      {"long line with located matches", [](auto& b) { b.max_columns(10).column(true); }, {m(2)},
       "a/b.txt:2:5:[Omitted long line with 2 matches]\n"},
      {"long context line", [](auto& b) { b.max_columns(10); }, {c(2)}, "a/b.txt-2-[Omitted long context line]\n"},
      {"line at the limit is printed", [](auto& b) { b.max_columns(10); }, {m(4)}, "a/b.txt:4:delta foo\n"},
      {"trim counts only the kept bytes without colour", [](auto& b) { b.max_columns(12).trim(true); }, {m(2)},
       "a/b.txt:2:foo bar foo\n"},
      {"preview without located matches", [](auto& b) { b.max_columns(6).max_columns_preview(true); }, {m(2)},
       "a/b.txt:2:    fo [... omitted end of long line]\n"},
      {"preview counts matches after it", [](auto& b) { b.max_columns(6).max_columns_preview(true).column(true); },
       {m(2)}, "a/b.txt:2:5:    fo [... 1 more match]\n"},
      {"preview of one match", [](auto& b) { b.max_columns(2).max_columns_preview(true).only_matching(true); },
       {m(2)}, "a/b.txt:2:fo [... 0 more matches]\na/b.txt:2:fo [... 0 more matches]\n"},
      {"omitted only-matching part", [](auto& b) { b.max_columns(2).only_matching(true); }, {m(2)},
       "a/b.txt:2:[Omitted long matching line]\na/b.txt:2:[Omitted long matching line]\n"},
  };
  for (const auto& c : cases) {
    // The arguments before the path repeat run()'s defaults; they are spelled out only to reach
    // the path and the line-number flag.
    auto r = run(c.setup, c.events, needles({"foo"}), false, searcher_view(),
                 c.with_path ? std::optional<std::string>("a/b.txt") : std::nullopt, kText, c.numbers);
    EXPECT_EQ(r.out, c.want) << c.name;
  }
}

// Escape sequences of the default colours.
const std::string kReset = "\x1b[0m";
std::string P(std::string_view s) { return "\x1b[0m\x1b[36m" + std::string(s) + kReset; }
std::string N(std::string_view s) { return "\x1b[0m\x1b[32m" + std::string(s) + kReset; }
// Columns and byte offsets have no colour of their own by default, yet they are still bracketed by
// two resets.
std::string Col(std::string_view s) { return kReset + std::string(s) + kReset; }
// Bold red without the closing reset. It is separate from M because inside a highlighted line a
// match ends by switching back to the highlight style, not by a reset alone.
const std::string kMatchOn = "\x1b[0m\x1b[1m\x1b[31m";
std::string M(std::string_view s) { return kMatchOn + std::string(s) + kReset; }

// Wraps `more` in a setup that first installs colours: the parsed `rules` merged, or the default
// colours when there are none. Both are captured by value because the returned function outlives
// this call; the rules are views, so the text they point to must live until the setup runs, as
// string literals do.
Configure colored(Configure more = nullptr, std::vector<std::string_view> rules = {}) {
  return [more, rules](StandardPrinterBuilder& b) {
    std::vector<ColorSpecRule> parsed;
    for (auto r : rules) parsed.push_back(ColorSpecRule::parse(r).value());
    b.colors(OutputColors::merge(parsed));
    if (more) more(b);
  };
}

TEST(StandardPrinter, ColoredLayouts) {
  const std::string hl = "\x1b[0m\x1b[44m";
  struct Case {
    const char* name;
    Configure setup;
    std::vector<Ev> events;
    std::string want;
    std::vector<std::string> needles = {"foo"};
  } cases[] = {
      {"matches coloured", colored(), {m(2)}, P("a/b.txt") + ":" + N("2") + ":    " + M("foo") + " bar " + M("foo") + "\n"},
      {"context lines never coloured", colored(), {c(4)}, P("a/b.txt") + "-" + N("4") + "-delta foo\n"},
      {"column style", colored([](auto& b) { b.column(true).byte_offset(true); }), {m(4)},
       P("a/b.txt") + ":" + N("4") + ":" + Col("7") + ":" + Col("32") + ":delta " + M("foo") + "\n"},
      {"heading", colored([](auto& b) { b.heading(true); }), {m(4)}, P("a/b.txt") + "\n" + N("4") + ":delta " + M("foo") + "\n"},
      {"highlight around matches", colored(nullptr, {"highlight:bg:blue"}), {m(2)},
       P("a/b.txt") + ":" + N("2") + ":" + hl + "    " + kMatchOn + "foo" + hl + " bar " + kMatchOn + "foo" + hl + kReset + "\n"},
      {"only matching", colored([](auto& b) { b.only_matching(true); }), {m(2)},
       P("a/b.txt") + ":" + N("2") + ":" + M("foo") + "\n" + P("a/b.txt") + ":" + N("2") + ":" + M("foo") + "\n"},
      {"one line per match colours only its match", colored([](auto& b) { b.line_per_match(true); }), {m(2)},
       P("a/b.txt") + ":" + N("2") + ":    " + M("foo") + " bar foo\n" + P("a/b.txt") + ":" + N("2") + ":    foo bar " + M("foo") + "\n"},
      {"adjacent matches are one run", colored(), {m(1)}, P("a/b.txt") + ":" + N("1") + ":alpha" + M(" one") + "\n",
       {" ", "one"}},
      {"replacement ranges coloured", colored([](auto& b) { b.replacement("[$0]"); }), {m(4)},
       P("a/b.txt") + ":" + N("4") + ":delta " + M("[foo]") + "\n"},
      {"preview colours the match inside it",
       colored([](auto& b) { b.max_columns(3).max_columns_preview(true).with_filename(false); }), {m(3)},
       N("3") + ":g" + M("am") + " [... 0 more matches]\n", {"am"}},
      {"preview counts the match after it",
       colored([](auto& b) { b.max_columns(3).max_columns_preview(true).with_filename(false); }), {m(4)},
       N("4") + ":del [... 1 more match]\n"},
      {"highlight alone does not colour", colored(nullptr, {"match:none", "highlight:bg:blue"}), {m(4)},
       P("a/b.txt") + ":" + N("4") + ":delta foo\n"},
      {"coloured limit test counts trimmed space", colored([](auto& b) { b.max_columns(12).trim(true); }), {m(2)},
       P("a/b.txt") + ":" + N("2") + ":[Omitted long line with 2 matches]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.setup, c.events, needles(c.needles), true).out, c.want) << c.name;
  }
}

TEST(StandardPrinter, PreviewCountsGraphemeClusters) {
  auto preview = [](uint64_t cols) {
    return Configure([cols](StandardPrinterBuilder& b) { b.max_columns(cols).max_columns_preview(true).with_filename(false); });
  };
  // A precomposed letter, a letter with a combining accent, then ASCII: three clusters.
  const std::string text = "\xC3\xA9" "e\xCC\x81" "xyz\n" "\xC3\xA9\xC3\xA9\n" "\xFF\xFEzz\n";
  struct Case {
    uint64_t cols;
    Ev event;
    std::string want;
  } cases[] = {
      {3, m(1), "1:\xC3\xA9" "e\xCC\x81" "x [... omitted end of long line]\n"},
      {0, m(1), "1: [... omitted end of long line]\n"},
      // The limit test counts bytes: two letters are five bytes with the terminator.
      {4, m(2), "2:\xC3\xA9\xC3\xA9 [... omitted end of long line]\n"},
      // Each invalid byte is a cluster of its own.
      {3, m(3), "3:\xFF\xFEz [... omitted end of long line]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(preview(c.cols), {c.event}, needles({"q"}), false, searcher_view(), std::nullopt, text).out, c.want)
        << c.cols;
  }
}

TEST(StandardPrinter, InvertedMatchingColoursContextLines) {
  SearcherView v = searcher_view();
  v.invert_match = true;
  auto r = run(colored(), {m(1), c(2)}, needles({"foo"}), true, v);
  EXPECT_EQ(r.out, P("a/b.txt") + ":" + N("1") + ":alpha one\n" + P("a/b.txt") + "-" + N("2") + "-    " + M("foo") +
                       " bar " + M("foo") + "\n");
  // Only-matching with inverted matching prints reported lines whole.
  auto o = run([](auto& b) { b.only_matching(true); }, {m(1)}, needles({"foo"}), false, v);
  EXPECT_EQ(o.out, "a/b.txt:1:alpha one\n");
}

TEST(StandardPrinter, MultiLineLayouts) {
  SearcherView v = searcher_view();
  v.multi_line = v.multi_line_active = true;
  const auto span = needles({"bar foo\ngam"});
  struct Case {
    const char* name;
    Configure setup;
    std::string want;
  } cases[] = {
      {"one output line per line", nullptr, "a/b.txt:2:    foo bar foo\na/b.txt:3:gamma\n"},
      {"column of the first match on every line", [](auto& b) { b.column(true).byte_offset(true); },
       "a/b.txt:2:9:10:    foo bar foo\na/b.txt:3:9:26:gamma\n"},
      {"only matching: each line's part", [](auto& b) { b.only_matching(true).column(true).byte_offset(true); },
       "a/b.txt:2:9:18:bar foo\na/b.txt:3:9:18:gam\n"},
      {"per match: every line it touches", [](auto& b) { b.line_per_match(true).column(true); },
       "a/b.txt:2:9:    foo bar foo\na/b.txt:3:1:gamma\n"},
      {"per match: first line only", [](auto& b) { b.line_per_match(true).line_per_match_first_only(true).column(true); },
       "a/b.txt:2:9:    foo bar foo\n"},
      {"over-long line in the event", [](auto& b) { b.max_columns(8).column(true); },
       "a/b.txt:2:9:[Omitted long line with 1 matches]\na/b.txt:3:9:gamma\n"},
      {"over-long line without positions", [](auto& b) { b.max_columns(8); },
       "a/b.txt:2:[Omitted long matching line]\na/b.txt:3:gamma\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.setup, {m(2, 3)}, span, false, v).out, c.want) << c.name;
  }
  // An empty match at the start of a line still prints that line once per match.
  EXPECT_EQ(run([](auto& b) { b.line_per_match(true).column(true); }, {m(3)}, needles({""}), false, v,
                "p", "a\nb\ngamma\n")
                .out,
            "p:3:1:gamma\np:3:2:gamma\np:3:3:gamma\np:3:4:gamma\np:3:5:gamma\np:3:6:gamma\n");
  // No positions needed: each line plainly, numbered and offset by line.
  EXPECT_EQ(run([](auto& b) { b.byte_offset(true); }, {m(2, 3)}, span, false, v).out,
            "a/b.txt:2:10:    foo bar foo\na/b.txt:3:26:gamma\n");
  // Coloured: one cursor over the lines, so the match continues on line 3.
  EXPECT_EQ(run(colored([](auto& b) { b.with_filename(false); }), {m(2, 3)}, span, true, v).out,
            N("2") + ":    foo " + M("bar foo") + "\n" + N("3") + ":" + M("gam") + "ma\n");
  // A single-line event in multi-line mode never takes the highlight style.
  EXPECT_EQ(run(colored([](auto& b) { b.line_per_match(true).with_filename(false); }, {"highlight:bg:blue"}), {m(4)},
                needles({"foo"}), true, v)
                .out,
            N("4") + ":delta " + M("foo") + "\n");
}

// What the printer adds itself ends as the view's terminator says: the context separator in
// "\r\n", the unterminated "def" in NUL.
TEST(StandardPrinter, LineTerminators) {
  // CRLF: a line's own "\r\n" is kept; the coloured branch ends lines with "\r\n".
  SearcherView crlf = searcher_view(LineTerminator::crlf());
  EXPECT_EQ(run(nullptr, {m(1), brk()}, needles({"b"}), false, crlf, "p", "ab\r\n").out, "p:1:ab\r\n--\r\n");
  // The input line ends in a bare LF, but the coloured output ends in "\r\n". The uncoloured run
  // below copies the same line through with its LF.
  EXPECT_EQ(run(colored([](auto& b) { b.with_filename(false); }), {m(1)}, needles({"b"}), true, crlf, "p", "ab\n").out,
            N("1") + ":a" + M("b") + "\r\n");
  EXPECT_EQ(run(nullptr, {m(1)}, needles({"b"}), false, crlf, "p", "ab\n").out, "p:1:ab\n");
  // NUL terminator.
  SearcherView nul = searcher_view(LineTerminator::of_byte(0));
  // Both lengths are explicit because the strings contain a NUL, at which a conversion from a
  // plain literal would stop.
  EXPECT_EQ(run(nullptr, {m(2)}, needles({"d"}), false, nul, "p", std::string_view("abc\0def", 7)).out,
            std::string("p:2:def\0", 8));
}

// Uses one printer for three inputs, which run() cannot do since it builds a new printer per call.
// The separator depends on what earlier inputs printed: "empty" prints nothing and gets no
// separator, so exactly one "==" stands between "one" and "two".
TEST(StandardPrinter, FileSeparatorBetweenInputsThatPrint) {
  auto printer = StandardPrinterBuilder().file_separator("==").heading(true).build(base::ColorBuffer(false));
  auto matcher = needles({"x"});
  auto view = searcher_view();
  for (const char* path : {"one", "empty", "two"}) {
    auto sink = printer.sink_for_path(matcher, path);
    std::vector<Ev> events;
    if (std::string_view(path) != "empty") events.push_back(m(1));
    feed(sink, view, Input{"x\n", events});
  }
  EXPECT_EQ(printer.writer().bytes(), "one\n1:x\n==\ntwo\n1:x\n");
}

// Quit mode prints its warning after the lines already printed. Convert mode waits for a match
// after the binary data; the notice then takes the place of that line, and context lines and
// breaks in between are dropped. `has_match` is true even when the only match was replaced by the
// notice. Without a match, quit mode prints nothing.
TEST(StandardPrinter, BinaryNotices) {
  auto quit = searcher_view();
  quit.binary_detection = BinaryDetection::quit(0);
  auto convert = searcher_view();
  convert.binary_detection = BinaryDetection::convert(0);
  const std::string L4 = "a/b.txt:4:delta foo\n";
  struct Case {
    const char* name;
    SearcherView view;
    std::vector<Ev> events;
    std::string want;
    bool has_match;
  } cases[] = {
      {"quit after matches", quit, {m(4), bin(43)},
       L4 + "a/b.txt: WARNING: stopped searching binary file after match (found \"\\0\" byte around offset 43)\n", true},
      {"convert stops at the next match", convert, {m(4), bin(43), m(2)},
       L4 + "a/b.txt: binary file matches (found \"\\0\" byte around offset 43)\n", true},
      {"convert before any match", convert, {c(1), bin(5), m(2)},
       "a/b.txt-1-alpha one\na/b.txt: binary file matches (found \"\\0\" byte around offset 5)\n", true},
      {"convert: context after binary data is passed over", convert, {bin(5), c(1), brk(), c(3), m(4)},
       "a/b.txt: binary file matches (found \"\\0\" byte around offset 5)\n", true},
      {"convert: passthru lines after binary data", convert, {bin(5), c(1), c(2), c(3), m(4), c(5)},
       "a/b.txt: binary file matches (found \"\\0\" byte around offset 5)\n", true},
      {"no match, no notice", quit, {bin(3)}, "", false},
  };
  for (const auto& c : cases) {
    auto r = run(nullptr, c.events, needles({"foo"}), false, c.view);
    EXPECT_EQ(r.out, c.want) << c.name;
    EXPECT_EQ(r.has_match, c.has_match) << c.name;
  }
  // Without a path the notice stands alone, ending in LF whatever the terminator.
  auto crlf = searcher_view(LineTerminator::crlf());
  crlf.binary_detection = BinaryDetection::quit(0);
  EXPECT_EQ(run(nullptr, {m(1), bin(9)}, needles({"a"}), false, crlf, std::nullopt, "a\r\n").out,
            "1:a\r\nWARNING: stopped searching binary file after match (found \"\\0\" byte around offset 9)\n");
}

TEST(StandardPrinter, StatisticsCountTextBytesOnly) {
  auto r = run(colored([](auto& b) { b.stats(true).heading(true); }), {c(1), m(2), m(4)}, needles({"foo"}), true);
  // Stops the test here if empty, because the next line dereferences it.
  ASSERT_TRUE(r.stats.has_value());
  const SearchStats& s = *r.stats;
  EXPECT_EQ(s.searches(), 1u);
  EXPECT_EQ(s.searches_with_match(), 1u);
  EXPECT_EQ(s.matches(), 3u);
  EXPECT_EQ(s.matched_lines(), 2u);
  EXPECT_EQ(s.bytes_searched(), kText.size());
  // The same output with the escape sequences taken out: 50 bytes, heading and line prefixes
  // included.
  const std::string visible = "a/b.txt\n1-alpha one\n2:    foo bar foo\n4:delta foo\n";
  EXPECT_EQ(s.bytes_printed(), visible.size());
  // Makes sure escape sequences were really written; otherwise the check above would prove nothing
  // about leaving them out.
  EXPECT_GT(r.out.size(), visible.size());
  // A multi-line event counts each of its lines.
  SearcherView v = searcher_view();
  v.multi_line = v.multi_line_active = true;
  auto ml = run([](auto& b) { b.stats(true); }, {m(2, 4)}, needles({"foo"}), false, v);
  EXPECT_EQ(ml.stats->matched_lines(), 3u);
  EXPECT_EQ(ml.stats->matches(), 3u);
  EXPECT_FALSE(run(nullptr, {m(2)}).stats.has_value());
}

TEST(StandardPrinter, Hyperlinks) {
  auto settings = [](std::string_view format) {
    auto s = std::make_shared<HyperlinkSettings>();
    s->format = HyperlinkTemplate::parse(format).value();
    return SharedHyperlinkSettings(s);
  };
  const std::string E = kReset;  // the empty styles still bracket their fields
  // An OSC 8 sequence that starts a link to `uri`; the same sequence with an empty URI, `close`,
  // ends it.
  auto open = [](std::string_view uri) { return "\x1b]8;;" + std::string(uri) + "\x1b\\"; };
  const std::string close = "\x1b]8;;\x1b\\";
  // Captures `settings` by reference, so the returned setup must run before this test function
  // returns. The template is parsed at that point, not here.
  auto with = [&](std::string_view format, Configure more = nullptr) {
    return Configure([&settings, format, more](StandardPrinterBuilder& b) {
      b.hyperlink(settings(format));
      if (more) more(b);
    });
  };
  // Every prelude is a link; the column comes from the match even without `column`.
  EXPECT_EQ(run(with("x://{path}:{line}:{column}", colored()), {m(4)}, needles({"foo"}), true, searcher_view(),
                "/p/a.txt")
                .out,
            open("x:///p/a.txt:4:7") + P("/p/a.txt") + ":" + N("4") + close + ":delta " + M("foo") + "\n");
  // A template without a line variable with headings: only the heading is a link.
  EXPECT_EQ(run(with("file://{path}", [](auto& b) { b.heading(true); }), {m(4)}, needles({"foo"}), true,
                searcher_view(), "/p/a.txt")
                .out,
            open("file:///p/a.txt") + E + "/p/a.txt" + E + close + "\n" + E + "4" + E + ":delta foo\n");
  // A layout without a column: the template's column is 1.
  EXPECT_EQ(run(with("x://{path}:{line}:{column}"), {c(1)}, needles({"foo"}), true, searcher_view(), "/p/a.txt").out,
            open("x:///p/a.txt:1:1") + E + "/p/a.txt" + E + "-" + E + "1" + E + close + "-alpha one\n");
  // No links on a writer without escape sequences.
  EXPECT_EQ(run(with("default"), {m(4)}, needles({"foo"}), false, searcher_view(), "/p/a.txt").out,
            "/p/a.txt:4:delta foo\n");
}

// Calls the sink by hand instead of through feed(), so that the result of on_match itself can be
// checked.
TEST(StandardPrinter, MatcherErrorsEndTheInput) {
  SubstringMatcherConfig cfg;
  cfg.needles = {"foo"};
  cfg.fail_on = "bar";
  quenn_matcher::testing::FallibleSubstringMatcher matcher(cfg);
  // The column setting makes the printer search the line for match positions; that search is what
  // fails.
  auto printer = StandardPrinterBuilder().column(true).build(base::ColorBuffer(false));
  auto sink = printer.sink_for_path(matcher, "p");
  auto view = searcher_view();
  ASSERT_TRUE(sink.on_search_start(view).is_go_on());
  quenn_searcher::LineMatch lm;
  lm.buffer = kText;
  lm.lines_range = Match(10, 26);
  lm.lines = kText.substr(10, 16);
  auto r = sink.on_match(view, lm);
  ASSERT_TRUE(r.is_error());
  EXPECT_EQ(r.error().display(), "substring matcher failed on bar");
  // Not even the path is out: the failure comes before the first byte of the line is written.
  EXPECT_EQ(printer.writer().bytes(), "");
}

}  // namespace
}  // namespace quenn_printer
