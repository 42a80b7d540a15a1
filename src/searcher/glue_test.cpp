// Tests of the line-oriented strategies, slice by line (in memory, mapped files) and roll
// buffer (readers, read files): the same events wherever the inputs allow, and the
// differences binary data makes between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "searcher/searcher.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/run_search.h"

namespace quenn_searcher {
namespace {

using namespace std::string_literals;
using quenn_matcher::testing::SubstringMatcher;
using testing::Form;
using testing::RecordingSink;
using testing::run_search;

// Slice and Mapped lie whole in memory and take the slice path; Reader and Read go through the
// rolling line buffer. A test that loops over all four therefore holds both strategies to one list
// of events.
constexpr Form kAllForms[] = {Form::Slice, Form::Mapped, Form::Reader, Form::Read};

// A long input of lines of varied length; every 97th line holds "needle".
std::string long_input(std::size_t lines) {
  // Indices with remainder 5 carry the needle: 5, 102, 199 and so on. The first match is thus the
  // sixth line, with enough lines before it for a before-context of two. The run of x grows from 0
  // to 130 and starts over, so line ends fall at shifting distances from any fixed buffer or piece
  // size.
  std::string s;
  for (std::size_t i = 0; i < lines; i++) {
    s += "line " + std::to_string(i) + " " + std::string(i % 131, 'x');
    if (i % 97 == 5) s += " needle";
    s += "\n";
  }
  return s;
}

TEST(LineStrategies, EveryFormGivesTheSameEvents) {
  struct Case {
    const char* what;
    SearcherBuilder builder;
    std::string input;
    std::vector<std::string> want;
  };
  // Cases that need more options copy this builder first, so an option set for one case does not
  // leak into the next.
  SearcherBuilder b;
  b.line_number(true);
  const std::vector<Case> cases = {
      {"before-context with a break", SearcherBuilder(b).before_context(1), "a\nb\nc\na\n",
       {"start", R"(match 1@0 "a\n")", "break", R"(before 3@4 "c\n")", R"(match 4@6 "a\n")",
        "end - 8"}},
      {"after-context to the end", SearcherBuilder(b).after_context(2), "x\na\ny", 
       {"start", R"(match 2@2 "a\n")", R"(after 3@4 "y")", "end - 5"}},
      {"last line without terminator", b, "a\nb",
       {"start", R"(match 1@0 "a\n")", "end - 3"}},
      {"match on a last line without terminator", b, "x\nya",
       {"start", R"(match 2@2 "ya")", "end - 4"}},
      {"max count stops mid-input", SearcherBuilder(b).max_count(1), "a\na\nb\n",
       {"start", R"(match 1@0 "a\n")", "end - 2"}},
      {"empty input", b, "", {"start", "end - 0"}},
      {"inverted", SearcherBuilder(b).invert_match(true), "a\nb\nca\n",
       {"start", R"(match 2@2 "b\n")", "end - 7"}},
  };
  for (const Case& c : cases) {
    for (Form form : kAllForms) {
      // Each case runs eight times, four forms by two kinds of matcher, and the kind of matcher
      // must not show in the events.
      for (const auto& m : {SubstringMatcher::plain("a"), SubstringMatcher::line_oriented("a")}) {
        auto run = run_search(c.builder, m, c.input, form);
        EXPECT_EQ(run.error, "") << c.what << " / " << testing::form_name(form);
        EXPECT_EQ(run.events, c.want) << c.what << " / " << testing::form_name(form);
      }
    }
  }
}

TEST(LineStrategies, InputsLargerThanTheLineBufferMatchTheSliceSearch) {
  // About 400 KiB: the roll buffer refills many times, with seams inside context; the
  // second input's last line, unterminated, is numbered after the last refill.
  for (const std::string& input : {long_input(6000), long_input(6000) + "needle without an end"}) {
    // Lines kept for before-context and lines still owed as after-context both have to survive a
    // refill, so each is tried alone and then together.
    for (auto [before, after] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 3}, std::pair{2, 3}}) {
      SearcherBuilder b;
      b.line_number(true).before_context(before).after_context(after);
      auto m = SubstringMatcher::line_oriented("needle");
      // The slice run serves as the reference for the other three forms. The two checks after it
      // keep the comparison from passing on an empty or shortened run: 6000 lines hold 62 needles,
      // which with start and end makes 64 events even without context, and the end must count the
      // whole input.
      auto want = run_search(b, m, input, Form::Slice);
      ASSERT_GT(want.events.size(), 60u);
      EXPECT_EQ(want.events.back(), "end - " + std::to_string(input.size()));
      for (Form form : {Form::Mapped, Form::Reader, Form::Read})
        EXPECT_EQ(run_search(b, m, input, form).events, want.events)
            << before << "/" << after << " " << testing::form_name(form);
    }
  }
}

// The slice search goes piece by piece; where the pieces end changes no event.
TEST(LineStrategies, SlicePiecesGiveTheEventsOfOneWholeSearch) {
  const std::string input = long_input(800) + "needle without an end";
  SearcherBuilder plain;
  plain.line_number(true);
  // Each setting carries something over a piece end: owed context, passed-through lines, a count
  // of matches or the stop after a non-match. With the limit of 4, run() hands over all that is
  // left as one piece once the limit is reached, so the five lines after the fourth match do not
  // depend on the piece size.
  const std::vector<std::pair<const char*, SearcherBuilder>> settings = {
      {"plain", plain},
      {"context", SearcherBuilder(plain).before_context(2).after_context(3)},
      {"passthru", SearcherBuilder(plain).passthru(true)},
      {"inverted with context", SearcherBuilder(plain).invert_match(true).after_context(1)},
      {"limit with after-context", SearcherBuilder(plain).max_count(4).after_context(5)},
      {"stop on a non-match", SearcherBuilder(plain).stop_on_nonmatch(true)},
  };
  for (const auto& [what, builder] : settings) {
    for (const auto& m : {SubstringMatcher::plain("needle"), SubstringMatcher::line_oriented("needle")}) {
      Searcher searcher = builder.build();
      // A strategy keeps its position and serves one search, so every run builds a new one with a
      // new sink. It is built directly here because the piece size is a constructor argument. With
      // no guard, the limit stays at the slice's end.
      auto events = [&](std::size_t piece) {
        RecordingSink sink;
        auto r = SliceByLineStrategy<SubstringMatcher, RecordingSink>(searcher.view(m), m, input, sink,
                                                                       nullptr, piece)
                     .run();
        EXPECT_TRUE(r.has_value());
        return sink.events;
      };
      // A piece as long as the input makes piece_end return the slice's end at once, which gives
      // the unsplit search to compare with.
      const auto whole = events(input.size());
      ASSERT_GE(whole.size(), 3u) << what;
      // The shortest line has 8 bytes and the longest fewer than 150. Pieces of 1 and 7 therefore
      // hold no line end and are stretched to one line each, 150 holds at least one whole line,
      // and 4096 holds many.
      for (std::size_t piece : {1, 7, 150, 4096}) EXPECT_EQ(events(piece), whole) << what << " " << piece;
    }
  }
}

TEST(LineStrategies, ALongFirstLineGrowsTheLineBufferAndIsSearchedWhole) {
  const std::string input = std::string(200000, 'z') + "needle\nnext\n";
  Searcher searcher = SearcherBuilder().build();
  EXPECT_EQ(searcher.line_buffer_storage_size(), 65536u);
  RecordingSink sink;
  ASSERT_TRUE(searcher.search_reader(SubstringMatcher::plain("needle"), SliceReader(input), sink));
  ASSERT_EQ(sink.events.size(), 3u);
  ASSERT_TRUE(sink.last_match.has_value());
  // 200000 bytes of z, 6 of needle and the line end. The line is over three times the starting
  // buffer and must still arrive as one match, not cut at a refill.
  EXPECT_EQ(sink.last_match->lines.size(), 200007u);
  EXPECT_EQ(sink.events.back(), "end - 200012");
  // Nine times the starting 65536 bytes. The searcher keeps the grown buffer after the search
  // ends.
  EXPECT_EQ(searcher.line_buffer_storage_size(), 589824u);
  // A copy has a line buffer as large, and the next search keeps the size.
  Searcher copy = searcher;
  EXPECT_EQ(copy.line_buffer_storage_size(), 589824u);
  RecordingSink again;
  ASSERT_TRUE(copy.search_reader(SubstringMatcher::plain("x"), SliceReader("x\n"), again));
  EXPECT_EQ(copy.line_buffer_storage_size(), 589824u);
}

TEST(LineStrategies, BinaryDataInMemoryAndInTheLineBuffer) {
  struct Case {
    const char* what;
    std::string input;
    BinaryDetection detection;
    std::vector<Form> forms;
    std::vector<std::string> want;
  };
  // This text holds no NUL itself; the two inputs below are made from it, each with a NUL past the
  // first 64 KiB.
  const std::string late_nul = long_input(1500);  // about 100 KiB
  // The s suffix keeps the embedded NUL; a plain literal would end at it.
  std::string late_quiet = late_nul + "tail\0\n"s;
  std::string second_fill = late_nul;
  second_fill[90000] = '\0';
  const std::vector<Form> in_memory = {Form::Slice, Form::Mapped};
  const std::vector<Form> streamed = {Form::Reader, Form::Read};
  // The byte count differs by strategy. In memory search_end caps it at the binary offset, so the
  // convert case ends with 1 although all 11 bytes were searched; the line buffer reports its own
  // offset, 11. When quitting at 1000 no line has been searched yet, so the count is 0 in all
  // forms.
  const std::vector<Case> cases = {
      {"quit at 1000", std::string(1000, 'x') + "\0needle\n"s, BinaryDetection::quit(0),
       {Form::Slice, Form::Mapped, Form::Reader, Form::Read}, {"start", "binary 1000", "end 1000 0"}},
      // In memory the NUL stays inside its line; the line buffer makes it a terminator.
      {"convert in memory", "a\0needle\nc\n"s, BinaryDetection::convert(0), in_memory,
       {"start", "binary 1", R"(match 1@0 "a\0needle\n")", "end 1 1"}},
      {"convert in the line buffer", "a\0needle\nc\n"s, BinaryDetection::convert(0), streamed,
       {"start", "binary 1", R"(match 2@2 "needle\n")", "end 1 11"}},
      {"none", "a\0needle\n"s, BinaryDetection::none(),
       {Form::Slice, Form::Mapped, Form::Reader, Form::Read}, {"start", R"(match 1@0 "a\0needle\n")", "end - 9"}},
  };
  for (const Case& c : cases)
    for (Form form : c.forms)
      EXPECT_EQ(run_search(SearcherBuilder(), SubstringMatcher::plain("needle"), c.input, form,
                           c.detection).events,
                c.want)
          << c.what << " / " << testing::form_name(form);

  // A NUL after the first 64 KiB in no reported line: the slice search never sees it.
  auto quiet = run_search(SearcherBuilder(), SubstringMatcher::plain("needle"), late_quiet,
                          Form::Mapped, BinaryDetection::quit(0));
  // The in-memory probe covers only kBinaryProbeLen bytes, so no binary offset is recorded and the
  // count runs to the input's end.
  EXPECT_EQ(quiet.events.back(), "end - " + std::to_string(late_quiet.size()));
  // In the second fill of the line buffer it stops the search before any line of that
  // fill: the byte count is what the first fill's lines came to.
  auto streamed_run = run_search(SearcherBuilder(), SubstringMatcher::plain("needle"), second_fill,
                                 Form::Read, BinaryDetection::quit(0));
  // The first fill holds 65536 bytes, but only whole lines are searched; the line cut off at its
  // end waits for the next fill. The search begins at index 65535, the last byte of that fill.
  std::size_t first_fill_lines = second_fill.rfind('\n', 65535) + 1;
  EXPECT_EQ(streamed_run.events.back(), "end 90000 " + std::to_string(first_fill_lines));
  EXPECT_EQ(streamed_run.events[streamed_run.events.size() - 2], "binary 90000");
  for (const std::string& e : streamed_run.events) {
    if (e.rfind("match", 0) != 0) continue;
    // The offset stands between the @ and the next space, where stoul stops reading.
    std::size_t at = std::stoul(e.substr(e.find('@') + 1));
    EXPECT_LT(at, first_fill_lines) << e;
  }
}

TEST(LineStrategies, StartStopAndSinkErrors) {
  for (Form form : kAllForms) {
    RecordingSink stop_at_start;
    // Event 0 is the start. A stop there is an ordinary ending: nothing is searched, yet the end
    // event still comes, with a count of 0.
    stop_at_start.answer_at(0, RecordingSink::Answer::Stop);
    EXPECT_EQ(run_search(SearcherBuilder(), SubstringMatcher::plain("a"), "a\n", form,
                         BinaryDetection::none(), stop_at_start)
                  .events,
              (std::vector<std::string>{"start", "end - 0"}))
        << testing::form_name(form);

    RecordingSink fail;
    // Event 1 is the first match. Unlike a stop, a failure makes run() return at once, so the list
    // holds the start and that match but no end event.
    fail.answer_at(1, RecordingSink::Answer::Fail);
    auto run = run_search(SearcherBuilder(), SubstringMatcher::plain("a"), "a\nb\na\n", form,
                          BinaryDetection::none(), fail);
    EXPECT_EQ(run.error, "sink failed at event 1") << testing::form_name(form);
    EXPECT_EQ(run.events.size(), 2u) << testing::form_name(form);
  }
}

}  // namespace
}  // namespace quenn_searcher
