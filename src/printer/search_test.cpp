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

static_assert(quenn_searcher::SearchSink<StandardSink<SubstringMatcher, base::ColorBuffer>>);
static_assert(quenn_searcher::SearchSink<SummarySink<SubstringMatcher, base::ColorBuffer>>);
static_assert(quenn_searcher::SearchSink<JsonSink<SubstringMatcher, base::ColorBuffer>>);

constexpr std::string_view kText = "one\ntwo x\nthree\nfour\nfive\nsix x\nseven\n";

TEST(PrinterSearch, StandardWithContextAndSeparators) {
  auto searcher = SearcherBuilder().line_number(true).before_context(1).after_context(0).build();
  auto printer = StandardPrinterBuilder().heading(true).file_separator("").build(base::ColorBuffer(false));
  auto matcher = SubstringMatcher::plain("x");
  for (const char* path : {"a", "b"}) {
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
  EXPECT_EQ(printer.writer().bytes(), "p:1:3:th<e> t<e><e>\np:1:8:th<e> t<e><e>\np:1:11:th<e> t<e><e>\n");
}

TEST(PrinterSearch, ConvertedBinaryDataPrintsTheNotice) {
  auto searcher = SearcherBuilder().line_number(true).binary_detection(BinaryDetection::convert(0)).build();
  auto printer = StandardPrinterBuilder().build(base::ColorBuffer(false));
  auto matcher = SubstringMatcher::plain("x");
  auto sink = printer.sink_for_path(matcher, "bin");
  ASSERT_TRUE(searcher.search_slice(matcher, std::string_view("x\nab\0x\nx\n", 9), sink));
  // The searcher reports binary data for the whole buffer before its first match, so the
  // notice is all this input prints.
  EXPECT_EQ(printer.writer().bytes(), "bin: binary file matches (found \"\\0\" byte around offset 4)\n");
  EXPECT_TRUE(sink.has_match());
}

TEST(PrinterSearch, SummaryCountsAndJsonStats) {
  auto searcher = SearcherBuilder().line_number(true).build();
  auto matcher = SubstringMatcher::plain("x");
  auto summary = SummaryPrinterBuilder().kind(SummaryKind::CountMatches).build(base::ColorBuffer(false));
  auto ssink = summary.sink_for_path(matcher, "f");
  ASSERT_TRUE(searcher.search_slice(matcher, "x x\nno\nx\n", ssink));
  EXPECT_EQ(summary.writer().bytes(), "f:3\n");

  auto json = JsonPrinterBuilder().build(base::ColorBuffer(false));
  auto jsink = json.sink_for_path(matcher, std::string_view("f"));
  ASSERT_TRUE(searcher.search_slice(matcher, "x x\nno\nx\n", jsink));
  EXPECT_EQ(jsink.stats()->matches(), 3u);
  EXPECT_EQ(jsink.stats()->matched_lines(), 2u);
  EXPECT_EQ(jsink.stats()->bytes_searched(), 9u);
  const std::string& out = json.writer().bytes();
  EXPECT_EQ(jsink.stats()->bytes_printed(), out.substr(0, out.find("{\"type\":\"end\"")).size());
}

}  // namespace
}  // namespace quenn_printer
