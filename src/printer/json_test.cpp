// Tests of the JSON Lines printer: messages byte for byte, text and bytes values.
#include "printer/json.h"

#include <gtest/gtest.h>

#include "printer/testing/printer_harness.h"

namespace quenn_printer {
namespace {

using namespace quenn_printer::testing;

// Compares the printer's JSON output byte for byte with messages spelled out by hand. Most printer
// tests go through run(), which feeds a list of events to a sink and returns the output with the
// elapsed time zeroed, along with the sink's statistics. The end_msg() helper builds the closing
// message from the expected counts, and the cases then vary the path, replacement, inversion and
// multi-line settings. The first test covers the Base64 encoder alone, with one and two bytes left
// over.
TEST(Base64, Padding) {
  struct Case {
    std::string_view in, want;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
               {std::string_view("\xff\xfe\x00", 3), "//4A"}};
  // The last row has bit patterns at both ends of the alphabet: ff fe 00 splits into 63, 63, 56
  // and 0, which gives "//4A". Its explicit length keeps the trailing zero byte.
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.want);
}

// The "end" message with the stats' elapsed time replaced by zero, which tests cannot know.
std::string zero_elapsed(std::string s) {
  std::size_t at = 0;
  while ((at = s.find("\"elapsed\":{\"secs\":", at)) != std::string::npos) {
    // The elapsed object has no nested braces, so the first '}' after the key closes it.
    std::size_t close = s.find('}', at);
    s.replace(at, close + 1 - at, "\"elapsed\":{\"secs\":0,\"nanos\":0,\"human\":\"0.000000s\"}");
    // Continues past the object; searching again from its start would find the replacement text
    // and loop forever.
    at = close;
  }
  return s;
}

// path and binary are inserted as raw JSON, so callers pass null or a whole object. printed must
// leave out this message, because the count is taken before it is written.
std::string end_msg(std::string_view path, std::string_view binary, int searches_with_match, std::size_t searched,
                    std::size_t printed, int lines, int matches) {
  return "{\"type\":\"end\",\"data\":{\"path\":" + std::string(path) + ",\"binary_offset\":" + std::string(binary) +
         ",\"stats\":{\"elapsed\":{\"secs\":0,\"nanos\":0,\"human\":\"0.000000s\"},\"searches\":1,"
         "\"searches_with_match\":" + std::to_string(searches_with_match) + ",\"bytes_searched\":" +
         std::to_string(searched) + ",\"bytes_printed\":" + std::to_string(printed) + ",\"matched_lines\":" +
         std::to_string(lines) + ",\"matches\":" + std::to_string(matches) + "}}}\n";
}

// Results copied out of the sink, which is gone by the time a test looks at them.
struct Run {
  std::string out;
  bool has_match;
  std::optional<SearchStats> stats;
};

// With numbers set to false the events carry no line numbers, and the messages show null.
Run run(const JsonPrinterBuilder& b, std::optional<std::string_view> path, Input in,
        SearcherView view = searcher_view(), const SubstringMatcher& matcher = needles({"foo"}), bool numbers = true) {
  auto printer = b.build(base::ColorBuffer(false));
  Run r;
  {
    auto sink = printer.sink_for_path(matcher, path);
    feed(sink, view, in, numbers);
    r.has_match = sink.has_match();
    r.stats = sink.stats();
  }
  r.out = zero_elapsed(printer.writer().bytes());
  return r;
}

// The first line is six bytes long, which gives the context line its absolute_offset of 6. "foo"
// starts after "a ", hence the submatch from 2 to 5.
TEST(JsonPrinter, MessagesInOrder) {
  const std::string text = "a foo\nctx \"q\"\tz\n";
  auto r = run(JsonPrinterBuilder(), "dir/f.txt", Input{text, {m(1), c(2)}});
  const std::string begin = "{\"type\":\"begin\",\"data\":{\"path\":{\"text\":\"dir/f.txt\"}}}\n";
  const std::string match =
      "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"dir/f.txt\"},\"lines\":{\"text\":\"a foo\\n\"},"
      "\"line_number\":1,\"absolute_offset\":0,\"submatches\":[{\"match\":{\"text\":\"foo\"},\"start\":2,\"end\":5}]}}\n";
  const std::string context =
      "{\"type\":\"context\",\"data\":{\"path\":{\"text\":\"dir/f.txt\"},\"lines\":{\"text\":\"ctx \\\"q\\\"\\tz\\n\"},"
      "\"line_number\":2,\"absolute_offset\":6,\"submatches\":[]}}\n";
  const std::size_t printed = begin.size() + match.size() + context.size();
  EXPECT_EQ(r.out, begin + match + context + end_msg("{\"text\":\"dir/f.txt\"}", "null", 1, text.size(), printed, 1, 1));
  EXPECT_TRUE(r.has_match);
  EXPECT_EQ(r.stats->bytes_printed(), printed);
}

// An input without events prints nothing but is still counted as one search.
TEST(JsonPrinter, NothingForAnInputWithoutEvents) {
  auto r = run(JsonPrinterBuilder(), "f", Input{"x\n", {}});
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(r.has_match);
  EXPECT_EQ(r.stats->searches(), 1u);
  // With begin_end_always the pair is written anyway.
  auto always = run(JsonPrinterBuilder().begin_end_always(true), std::nullopt, Input{"x\n", {}});
  // Two bytes were searched, and 38 is the length of the "begin" line including its newline.
  EXPECT_EQ(always.out, "{\"type\":\"begin\",\"data\":{\"path\":null}}\n" + end_msg("null", "null", 0, 2, 38, 0, 0));
}

TEST(JsonPrinter, BytesValuesReplacementsAndNulls) {
  // The literal is split because the "f" of "foo" would otherwise be read as another digit of the
  // hex escape.
  const std::string text = "x\xff" "foo\n";
  auto r = run(JsonPrinterBuilder().replacement("<$0>"), "p\xfe", Input{text, {m(1), bin(1)}}, searcher_view(),
               needles({"foo"}), false);
  const std::string path = "{\"bytes\":\"cP4=\"}";
  const std::string begin = "{\"type\":\"begin\",\"data\":{\"path\":" + path + "}}\n";
  // Text or bytes is chosen for each value separately: the line holds an invalid byte and becomes
  // Base64, while the submatch inside it stays text.
  const std::string match = "{\"type\":\"match\",\"data\":{\"path\":" + path +
                            ",\"lines\":{\"bytes\":\"eP9mb28K\"},\"line_number\":null,\"absolute_offset\":0,"
                            "\"submatches\":[{\"match\":{\"text\":\"foo\"},\"replacement\":{\"text\":\"<foo>\"},"
                            "\"start\":2,\"end\":5}]}}\n";
  EXPECT_EQ(r.out, begin + match + end_msg(path, "1", 1, text.size(), begin.size() + match.size(), 1, 1));
}

TEST(JsonPrinter, SubmatchesOfEmptyAndInvertedMatches) {
  // The empty pattern matches at 0, 1 and 2; the last position is just before the terminator, and
  // nothing is reported after it.
  auto empty = run(JsonPrinterBuilder(), "f", Input{"ab\n", {m(1)}}, searcher_view(), needles({""}));
  EXPECT_NE(empty.out.find("\"submatches\":[{\"match\":{\"text\":\"\"},\"start\":0,\"end\":0},"
                           "{\"match\":{\"text\":\"\"},\"start\":1,\"end\":1},"
                           "{\"match\":{\"text\":\"\"},\"start\":2,\"end\":2}]"),
            std::string::npos)
      << empty.out;
  EXPECT_EQ(empty.stats->matches(), 3u);

  SearcherView inv = searcher_view();
  // The roles swap: "none" is reported as a match with no submatches, and "foo" is the context
  // line whose submatch and replacement are shown.
  inv.invert_match = true;
  auto r = run(JsonPrinterBuilder().replacement("X"), "f", Input{"none\nfoo\n", {m(1), c(2)}}, inv);
  EXPECT_NE(r.out.find("\"lines\":{\"text\":\"none\\n\"},\"line_number\":1,\"absolute_offset\":0,\"submatches\":[]"),
            std::string::npos);
  EXPECT_NE(r.out.find("\"type\":\"context\",\"data\":{\"path\":{\"text\":\"f\"},\"lines\":{\"text\":\"foo\\n\"},"
                       "\"line_number\":2,\"absolute_offset\":5,\"submatches\":[{\"match\":{\"text\":\"foo\"},"
                       "\"replacement\":{\"text\":\"X\"},\"start\":0,\"end\":3}]"),
            std::string::npos)
      << r.out;
  // Submatches of context lines are not counted, but the inverted match still counts as a matched
  // line.
  EXPECT_EQ(r.stats->matches(), 0u);
  EXPECT_EQ(r.stats->matched_lines(), 1u);
}

// The reported line is bytes 0 to 3, while the match runs from 1 to 4. Its "c" comes from the
// buffer after the line, so the submatch text is longer than what "lines" contains.
TEST(JsonPrinter, MultiLineMatchKeepsItsBytes) {
  SearcherView v = searcher_view();
  v.multi_line = v.multi_line_active = true;
  auto r = run(JsonPrinterBuilder(), "f", Input{"ab\ncd\n", {m(1)}}, v, needles({"b\nc"}));
  EXPECT_NE(r.out.find("\"lines\":{\"text\":\"ab\\n\"},\"line_number\":1,\"absolute_offset\":0,"
                       "\"submatches\":[{\"match\":{\"text\":\"b\\nc\"},\"start\":1,\"end\":4}]"),
            std::string::npos)
      << r.out;
}

// Drives the sink by hand and stops before on_search_end, so the output has no "end" message with
// timings to blank out.
TEST(JsonPrinter, PrettyForm) {
  auto printer = JsonPrinterBuilder().pretty_json(true).build(base::ColorBuffer(false));
  auto matcher = needles({"x"});
  // The sink refers to the matcher, so the matcher is a named variable that lives as long as the
  // sink.
  auto sink = printer.sink_for_path(matcher, "f");
  ASSERT_TRUE(sink.on_search_start(searcher_view()).is_go_on());
  // line_number is left unset, which prints as null.
  quenn_searcher::ContextLine cl;
  cl.lines = "y\n";
  ASSERT_TRUE(sink.on_context(searcher_view(), cl).is_go_on());
  EXPECT_EQ(printer.writer().bytes(),
            "{\n  \"type\": \"begin\",\n  \"data\": {\n    \"path\": {\n      \"text\": \"f\"\n    }\n  }\n}\n"
            "{\n  \"type\": \"context\",\n  \"data\": {\n    \"path\": {\n      \"text\": \"f\"\n    },\n"
            "    \"lines\": {\n      \"text\": \"y\\n\"\n    },\n    \"line_number\": null,\n"
            "    \"absolute_offset\": 0,\n    \"submatches\": []\n  }\n}\n");
}

}  // namespace
}  // namespace quenn_printer
