// The printers driven by the real searcher: what a search of some bytes prints end to end.
#include <gtest/gtest.h>

#include "matcher/testing/substring_matcher.h"
#include "printer/json.h"
#include "printer/standard.h"
#include "printer/summary.h"
#include "searcher/searcher.h"

namespace quenn_printer {
namespace {

using quenn_matcher::testing::SubstringMatcher;
using quenn_searcher::BinaryDetection;
using quenn_searcher::SearcherBuilder;

// Runs the printers behind the real searcher and compares the bytes collected in an in-memory
// buffer, and the statistics of the sinks, with what each input should give. The first tests pin
// exact output for small texts; the last one walks a grid of settings and checks only that nothing
// fails and that the byte counts agree. The assertions here make a sink that no longer fits the
// searcher's interface fail at compile time.
static_assert(quenn_searcher::SearchSink<StandardSink<SubstringMatcher, base::ColorBuffer>>);
static_assert(quenn_searcher::SearchSink<SummarySink<SubstringMatcher, base::ColorBuffer>>);
static_assert(quenn_searcher::SearchSink<JsonSink<SubstringMatcher, base::ColorBuffer>>);

constexpr std::string_view kText = "one\ntwo x\nthree\nfour\nfive\nsix x\nseven\n";

TEST(PrinterSearch, StandardWithContextAndSeparators) {
  auto searcher = SearcherBuilder().line_number(true).before_context(1).after_context(0).build();
  // An empty file separator still gets a line terminator, so it shows up as one blank line, and
  // only ahead of an input that follows earlier output.
  auto printer = StandardPrinterBuilder().heading(true).file_separator("").build(base::ColorBuffer(false));
  auto matcher = SubstringMatcher::plain("x");
  for (const char* path : {"a", "b"}) {
    // Each path gets its own sink while the printer is shared, since the printer is what remembers
    // that something was already written.
    auto sink = printer.sink_for_path(matcher, path);
    ASSERT_TRUE(searcher.search_slice(matcher, kText, sink));
  }
  const std::string one = "1-one\n2:two x\n--\n5-five\n6:six x\n";
  EXPECT_EQ(printer.writer().bytes(), "a\n" + one + "\nb\n" + one);
}

TEST(PrinterSearch, StandardVimgrepAndReplacement) {
  auto searcher = SearcherBuilder().line_number(true).build();
  auto printer = StandardPrinterBuilder()
                     .line_per_match(true)
                     .line_per_match_first_only(true)
                     .column(true)
                     .replacement("<$0>")
                     .build(base::ColorBuffer(false));
  auto matcher = SubstringMatcher::plain("e");
  auto sink = printer.sink_for_path(matcher, "p");
  ASSERT_TRUE(searcher.search_slice(matcher, "the tee\n", sink));
  // Columns refer to the replaced text: "the tee" has its matches at columns 3, 6 and 7, but each
  // <e> is two bytes longer than the e it replaces, so they move to 3, 8 and 11.
  EXPECT_EQ(printer.writer().bytes(), "p:1:3:th<e> t<e><e>\np:1:8:th<e> t<e><e>\np:1:11:th<e> t<e><e>\n");
}

TEST(PrinterSearch, ConvertedBinaryDataPrintsTheNotice) {
  auto searcher = SearcherBuilder().line_number(true).binary_detection(BinaryDetection::convert(0)).build();
  auto printer = StandardPrinterBuilder().build(base::ColorBuffer(false));
  auto matcher = SubstringMatcher::plain("x");
  auto sink = printer.sink_for_path(matcher, "bin");
  // The length is given explicitly because a view built from the bare literal would end at the
  // NUL, which sits at offset 4.
  ASSERT_TRUE(searcher.search_slice(matcher, std::string_view("x\nab\0x\nx\n", 9), sink));
  // The searcher reports binary data for the whole buffer before its first match, so the
  // notice is all this input prints.
  EXPECT_EQ(printer.writer().bytes(), "bin: binary file matches (found \"\\0\" byte around offset 4)\n");
  // The match counts although its line was not printed; the notice depends on that count.
  EXPECT_TRUE(sink.has_match());
}

TEST(PrinterSearch, ConvertedBinaryDataMatchesWhateverTheContext) {
  // Context lines reported before the first match must not hide that match.
  struct Case {
    const char* name;
    SearcherBuilder builder;
  } cases[] = {
      {"none", SearcherBuilder()},
      {"before", SearcherBuilder().before_context(2)},
      {"after", SearcherBuilder().after_context(2)},
      {"passthru", SearcherBuilder().passthru(true)},
  };
  for (auto& c : cases) {
    auto searcher = c.builder.line_number(true).binary_detection(BinaryDetection::convert(0)).build();
    auto printer = StandardPrinterBuilder().build(base::ColorBuffer(false));
    auto matcher = SubstringMatcher::plain("x");
    auto sink = printer.sink_for_path(matcher, "bin");
    // With two lines of context before, c and d reach the sink after the binary data was reported
    // and before the match on x. If on_context stopped the search there, has_match would be false
    // and no notice would appear.
    ASSERT_TRUE(searcher.search_slice(matcher, std::string_view("a\0b\nc\nd\nx\ne\n", 13), sink)) << c.name;
    EXPECT_EQ(printer.writer().bytes(), "bin: binary file matches (found \"\\0\" byte around offset 1)\n")
        << c.name;
    EXPECT_TRUE(sink.has_match()) << c.name;
  }
}

TEST(PrinterSearch, SummaryCountsAndJsonStats) {
  auto searcher = SearcherBuilder().line_number(true).build();
  auto matcher = SubstringMatcher::plain("x");
  auto summary = SummaryPrinterBuilder().kind(SummaryKind::CountMatches).build(base::ColorBuffer(false));
  auto ssink = summary.sink_for_path(matcher, "f");
  ASSERT_TRUE(searcher.search_slice(matcher, "x x\nno\nx\n", ssink));
  // Matches are counted rather than lines: two on the first line and one on the third give 3.
  EXPECT_EQ(summary.writer().bytes(), "f:3\n");

  auto json = JsonPrinterBuilder().build(base::ColorBuffer(false));
  auto jsink = json.sink_for_path(matcher, std::string_view("f"));
  ASSERT_TRUE(searcher.search_slice(matcher, "x x\nno\nx\n", jsink));
  EXPECT_EQ(jsink.stats()->matches(), 3u);
  EXPECT_EQ(jsink.stats()->matched_lines(), 2u);
  EXPECT_EQ(jsink.stats()->bytes_searched(), 9u);
  const std::string& out = json.writer().bytes();
  // The statistics are compared with the size of the output ahead of the end message, so that
  // message's own bytes are not in bytes_printed.
  EXPECT_EQ(jsink.stats()->bytes_printed(), out.substr(0, out.find("{\"type\":\"end\"")).size());
}

}  // namespace
}  // namespace quenn_printer

namespace quenn_printer {
namespace {

// Every combination of the layout settings over awkward inputs, through the real searcher:
// nothing may fail, and without colour the bytes counted are exactly the bytes written.
TEST(PrinterSearch, SettingCombinationsStayConsistent) {
  // Between them the texts have leading blanks, an empty line, a CRLF ending, a last line without
  // a terminator, a NUL byte, a multi-byte character and a combining accent right after a match.
  const std::string_view texts[] = {
      "  xx a\nbxb\n\n x\r\nlast x", std::string_view("x\0y\nxx\n", 7), "\xC3\xA9x\xCC\x81xx\n\txx\n"};
  // The sets cover a match that crosses a line end, empty matches, and needles where one is a
  // prefix of another.
  const std::vector<std::string> needle_sets[] = {{"x"}, {"x\nb", "x"}, {""}, {"xx", "x"}};
  int runs = 0;
  // Each of the nine bits switches one setting, except bit 3, which turns on column and byte
  // offset together.
  for (int bits = 0; bits < (1 << 9); ++bits) {
    auto on = [&](int i) { return (bits >> i & 1) != 0; };
    for (int limit = 0; limit < 3; ++limit) {
      StandardPrinterBuilder b;
      // Statistics have to be on, because the checks below read bytes_printed through
      // sink.stats().
      b.stats(true).only_matching(on(0)).line_per_match(on(1)).line_per_match_first_only(on(2)).column(on(3))
          .byte_offset(on(3)).trim(on(4)).heading(on(5)).max_columns_preview(on(6));
      // A limit of 0 makes every line that is not empty too long, while 3 cuts inside some lines
      // and leaves others whole.
      if (limit == 1) b.max_columns(0);
      if (limit == 2) b.max_columns(3);
      if (on(7)) b.replacement("[$0]");
      const bool ansi = on(8);
      if (ansi) b.colors(OutputColors::merge({}));
      for (bool multi : {false, true}) {
        for (bool invert : {false, true}) {
          auto searcher = SearcherBuilder()
                              .line_number(true)
                              .multi_line(multi)
                              .invert_match(invert)
                              .before_context(1)
                              .binary_detection(BinaryDetection::convert(0))
                              .build();
          for (const auto& needles : needle_sets) {
            quenn_matcher::testing::SubstringMatcherConfig cfg;
            cfg.needles = needles;
            SubstringMatcher matcher(cfg);
            auto printer = b.build(base::ColorBuffer(ansi));
            for (std::string_view text : texts) {
              auto sink = printer.sink_for_path(matcher, "d/f");
              auto r = searcher.search_slice(matcher, text, sink);
              ASSERT_TRUE(r) << r.error().display();
              const uint64_t printed = sink.stats()->bytes_printed();
              const uint64_t written = printer.writer().bytes().size();
              if (!ansi) {
                ASSERT_EQ(printed, written) << bits << " " << limit << " " << multi << invert;
              } else {
                // Colour escapes can reach the buffer without being counted, so only an upper
                // bound holds here.
                ASSERT_LE(printed, written);
              }
              // bytes_printed covers a single input, so the buffer has to be emptied before the
              // next text for the two sizes to stay comparable.
              printer.writer().clear();
              ++runs;
            }
          }
        }
      }
    }
  }
  // 512 settings, 3 limits, 2 multi-line modes, 2 invert modes, 4 needle sets and 3 texts: a loop
  // that was skipped would show up here.
  EXPECT_EQ(runs, 512 * 3 * 2 * 2 * 4 * 3);
}

}  // namespace
}  // namespace quenn_printer
