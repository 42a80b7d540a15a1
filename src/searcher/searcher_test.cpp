// Tests of the Searcher: settings and buffers, the settings check, the choice of input
// form and strategy with its log lines, and transcoded inputs through every entry point.
#include "searcher/searcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "matcher/testing/substring_matcher.h"
#include "searcher/testing/capture_logger.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/run_search.h"
#include "searcher/testing/temp_dir.h"

namespace quenn_searcher {
namespace {

using namespace std::string_literals;
using encoding::TextEncoding;
using quenn_matcher::ByteMask;
using quenn_matcher::LineTerminator;
using quenn_matcher::testing::SubstringMatcher;
using quenn_matcher::testing::SubstringMatcherConfig;
using testing::CaptureLogger;
using testing::Form;
using testing::RecordingSink;
using testing::run_search;
using testing::TempDir;

// build() hands over a decode buffer and a line buffer already at full size, while the multi-line
// buffer starts as an empty HeapBuffer and takes memory only once a multi-line search fills it,
// hence the capacity of 0.
TEST(SearcherBuild, SettingsAndDecoderSettings) {
  Searcher plain = SearcherBuilder().build();
  EXPECT_EQ(plain.config().max_count, std::nullopt);
  EXPECT_EQ(plain.config().allocation_limit, std::nullopt);
  EXPECT_TRUE(plain.config().binary_detection.is_none());
  EXPECT_EQ(plain.config().line_terminator, LineTerminator::of_byte('\n'));
  EXPECT_TRUE(plain.decoder_settings().sniff_bom && plain.decoder_settings().remove_bom);
  EXPECT_EQ(plain.decode_buffer_size(), 8192u);
  EXPECT_EQ(plain.line_buffer_storage_size(), 65536u);
  EXPECT_EQ(plain.multi_line_buffer_capacity(), 0u);

  // build() zeroes both contexts in its own copy of the settings, after the setters have run. The
  // order of the setter calls therefore makes no difference, and the builder itself still holds 5
  // and 3.
  Searcher passthru = SearcherBuilder().before_context(5).after_context(3).passthru(true).build();
  EXPECT_EQ(passthru.config().before_context, 0u);
  EXPECT_EQ(passthru.config().after_context, 0u);

  // detect_bom drives two decoder flags at once. Were sniffing off but removal on, or the reverse,
  // the decoder would treat a mark differently from what the one setting says.
  Searcher none = SearcherBuilder().detect_bom(false).build();
  EXPECT_FALSE(none.decoder_settings().sniff_bom);
  EXPECT_FALSE(none.decoder_settings().remove_bom);
  // "sjis" and "shift_jis" are two labels of one encoding, so both lookups must compare equal. A
  // forced encoding leaves sniffing on, which is how a UTF-16 mark can still win over it.
  Searcher forced = SearcherBuilder().encoding(TextEncoding::lookup("sjis")).build();
  EXPECT_EQ(forced.decoder_settings().encoding, TextEncoding::lookup("shift_jis"));
  EXPECT_TRUE(forced.decoder_settings().sniff_bom);
  EXPECT_TRUE(forced.decoder_settings().pass_utf8_unchanged);
  EXPECT_TRUE(forced.decoder_settings().bom_replaces_encoding);
}

// The setting lives in config_, which view() copies for the strategy, and in the line buffer,
// which gets its own copy when built. One searcher is switched between two searches here, so
// updating just one of the two places would show up in the events.
TEST(SearcherBuild, BinaryDetectionFollowsEveryChange) {
  Searcher s = SearcherBuilder().build();
  const std::string input = "a\n\0b\nb\n"s;
  auto m = SubstringMatcher::plain("b");
  s.set_binary_detection(BinaryDetection::quit(0));
  EXPECT_EQ(s.config().binary_detection, BinaryDetection::quit(0));
  RecordingSink quit;
  ASSERT_TRUE(s.search_reader(m, SliceReader(input), quit));
  // The end event carries the binary offset, or "-" when there is none, and then the byte count.
  // The NUL sits at offset 2, ahead of both b's, so quitting there leaves no match to report.
  EXPECT_EQ(quit.events, (std::vector<std::string>{"start", "binary 2", "end 2 0"}));
  s.set_binary_detection(BinaryDetection::convert(0));
  EXPECT_EQ(s.config().binary_detection, BinaryDetection::convert(0));
  RecordingSink convert;
  ASSERT_TRUE(s.search_reader(m, SliceReader(input), convert));
  EXPECT_EQ(convert.events, (std::vector<std::string>{"start", "binary 2", R"(match 3@3 "b\n")",
                                                      R"(match 4@5 "b\n")", "end 2 7"}));
}

// The switch alone does not decide. A matcher that gives up the line terminator, by naming the
// searcher's own terminator or by listing its byte as never matched, brings the search back to
// single lines.
TEST(SearcherBuild, MultiLineActiveDependsOnWhatTheMatcherPromises) {
  SubstringMatcherConfig masked;
  masked.needles = {"a"};
  // The mask holds the bytes that do not occur in the needle "a", and so '\n' too.
  // multi_line_active looks up line_term_byte(), which is '\n' under CRLF as well, so the same
  // mask serves both rows that use it.
  masked.never_matching_bytes = quenn_matcher::testing::bytes_outside(masked.needles);
  SubstringMatcherConfig other_terminator;
  other_terminator.needles = {"a"};
  // A promise about NUL says nothing about '\n', so multi-line stays active for this matcher.
  // check_config would refuse the pair, but multi_line_active answers without asking it.
  other_terminator.line_terminator = LineTerminator::of_byte(0);
  struct Case {
    const char* what;
    bool multi_line;
    LineTerminator searcher_term;
    SubstringMatcher matcher;
    bool want;
  };
  const Case cases[] = {
      {"switch off", false, LineTerminator(), SubstringMatcher::plain("a"), false},
      {"no promise", true, LineTerminator(), SubstringMatcher::plain("a"), true},
      {"same terminator", true, LineTerminator(), SubstringMatcher::line_oriented("a"), false},
      {"CRLF both", true, LineTerminator::crlf(),
       SubstringMatcher::line_oriented("a", LineTerminator::crlf()), false},
      {"newline never matched", true, LineTerminator(), SubstringMatcher(masked), false},
      {"newline never matched under CRLF", true, LineTerminator::crlf(), SubstringMatcher(masked),
       false},
      {"another terminator", true, LineTerminator(), SubstringMatcher(other_terminator), true},
  };
  for (const Case& c : cases) {
    Searcher s = SearcherBuilder().multi_line(c.multi_line).line_terminator(c.searcher_term).build();
    EXPECT_EQ(s.multi_line_active(c.matcher), c.want) << c.what;
    // view() stores this answer beside the raw multi_line switch. The two differ in the rows where
    // the switch is on and the matcher's promise turns it off.
    EXPECT_EQ(s.view(c.matcher).multi_line_active, c.want) << c.what;
  }
}

// search_slice and search_reader call check_config before they build a strategy, so a refused
// search leaves the sink without even a start event. A mapped file is refused there too, after the
// map has been made.
TEST(SearcherCheck, RefusedSettingsFailBeforeAnySinkCall) {
  SubstringMatcherConfig nul;
  nul.needles = {"a"};
  nul.line_terminator = LineTerminator::of_byte(0);
  const std::string unavailable = "quenn config error: no available searchers";
  const std::string mismatched =
      "quenn config error: mismatched line terminators, matcher has LineTerminator(Byte(0)) but "
      "searcher has LineTerminator(Byte(10))";
  struct Case {
    const char* what;
    SearcherBuilder builder;
    SubstringMatcher matcher;
    Form form;
    std::string error;
  };
  SearcherBuilder starved;
  // Both halves are needed for the refusal: without heap and without maps there is no way left to
  // hold an input. check_config tests this pair before it compares the line terminators.
  starved.allocation_limit(0).mmap(MmapPolicy::Never);
  const Case cases[] = {
      {"unavailable, reader", starved, SubstringMatcher::plain("a"), Form::Reader, unavailable},
      {"unavailable, slice", starved, SubstringMatcher::plain("a"), Form::Slice, unavailable},
      {"unavailable, read file", starved, SubstringMatcher::plain("a"), Form::Read, unavailable},
      // No settings check on the road of an unmapped file in multi-line mode: the heap
      // read's own limit refuses it.
      {"multi-line file under limit 0", SearcherBuilder(starved).multi_line(true),
       SubstringMatcher::plain("a"), Form::Read, "configured allocation limit (0) exceeded"},
      {"mismatched, mapped", SearcherBuilder(), SubstringMatcher(nul), Form::Mapped, mismatched},
      {"mismatched, reader", SearcherBuilder(), SubstringMatcher(nul), Form::Reader, mismatched},
  };
  for (const Case& c : cases) {
    auto run = run_search(c.builder, c.matcher, "a\n", c.form);
    EXPECT_EQ(run.error, c.error) << c.what;
    EXPECT_TRUE(run.events.empty()) << c.what;
  }
  // A limit of 0 with memory maps allowed is no refusal.
  auto mapped = run_search(SearcherBuilder().allocation_limit(0), SubstringMatcher::plain("a"),
                           "a\n", Form::Mapped);
  EXPECT_EQ(mapped.error, "");
}

// search_path returns as soon as the open fails, ahead of the settings check, the first trace line
// and the first buffer borrow. That is why the sink, the log and the buffers must all be
// untouched.
TEST(SearcherCheck, OpenErrorComesBackAsItIs) {
  CaptureLogger log;
  Searcher s = SearcherBuilder().mmap(MmapPolicy::Try).build();
  RecordingSink sink;
  auto r = s.search_path(SubstringMatcher::plain("a"), "/nonexistent/dir/file", sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().io_errno(), ENOENT);
  EXPECT_EQ(r.error().display(), "No such file or directory (os error 2)");
  EXPECT_TRUE(sink.events.empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(s.buffers_free());
}

TEST(SearcherCheck, FilesWithoutALengthAreReadUnderTheMapPolicy) {
  // /proc reports size 0 and has content; a FIFO has no length at all.
  Searcher s = SearcherBuilder().mmap(MmapPolicy::Try).build();
  // search_file passes a size to FdReader only when it is above 0. If the 0 reported by /proc were
  // taken as a known size, reading would end before the first byte and the match would be lost.
  RecordingSink sink;
  ASSERT_TRUE(s.search_path(SubstringMatcher::plain("Name:"), "/proc/self/status", sink));
  ASSERT_EQ(sink.events.size(), 3u);
  // Only the front of the event is compared, because the process name that follows "Name:" depends
  // on how the test binary is called.
  EXPECT_EQ(sink.events[1].rfind("match 1@0 \"Name:", 0), 0u) << sink.events[1];

  TempDir dir;
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until the other end is opened too, so writer and reader need separate
  // threads. The temporary stream closes at the end of its statement, which gives the reader its
  // end of input.
  std::thread writer([&] { std::ofstream(fifo) << "one\ntwo\n"; });
  RecordingSink from_fifo;
  auto r = s.search_path(SubstringMatcher::plain("two"), fifo, from_fifo);
  // The join comes before the assertion because a failed ASSERT leaves the test function at once,
  // and destroying a thread that is still joinable ends the program.
  writer.join();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(from_fifo.events, (std::vector<std::string>{"start", R"(match 2@4 "two\n")", "end - 8"}));
}

// A reader that yields `ok` bytes of lines and then fails.
class BrokenReader {
 public:
  explicit BrokenReader(std::size_t ok) : left_(ok) {}
  // Hands out as much as fits until `ok` bytes are gone, then fails on each further call. It does
  // not signal a normal end of input, so a search over it can finish only through the error.
  base::Result<std::size_t> read(std::span<char> buf) {
    if (left_ == 0) return std::unexpected(base::Error::io(EIO));
    std::size_t n = std::min(left_, buf.size());
    // pos_ carries the position from one call to the next, so the lines do not depend on the
    // buffer sizes asked for. Offsets 9, 19, 29 and so on are line ends: 200000 bytes make 20000
    // lines of nine a's.
    for (std::size_t i = 0; i < n; i++) buf[i] = (pos_ + i) % 10 == 9 ? '\n' : 'a';
    left_ -= n;
    pos_ += n;
    return n;
  }

 private:
  std::size_t left_;
  std::size_t pos_ = 0;
};

// A read error ends the input: what came before it is searched to its end event (a
// last unterminated line included), and then the search fails with the error. An input
// that fails before its first byte ends without the end event.
TEST(SearcherCheck, ReadErrorsComeAfterTheLinesReadBeforeThem) {
  struct Case {
    std::size_t ok;  // bytes before the error; every tenth is a line end
    std::size_t matches;  // one per line; the multi-line search joins touching lines
  } cases[] = {{0, 0}, {5, 1}, {200000, 20000}};
  for (bool multi : {false, true}) {
    for (const Case& c : cases) {
      Searcher s = SearcherBuilder().multi_line(multi).build();
      RecordingSink sink;
      BrokenReader rdr(c.ok);
      // The reader is passed as an lvalue, so search_reader deduces a reference type and borrows
      // it instead of moving it into the transcoder.
      auto r = s.search_reader(SubstringMatcher::plain("a"), rdr, sink);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().io_errno(), EIO);
      const auto matches = static_cast<std::size_t>(
          std::count_if(sink.events.begin(), sink.events.end(),
                        [](const std::string& e) { return e.rfind("match", 0) == 0; }));
      EXPECT_EQ(matches, multi ? std::min<std::size_t>(c.matches, 1) : c.matches) << multi << " " << c.ok;
      if (c.ok == 0) {
        // The heap read fails before the search starts; the roll buffer after it.
        EXPECT_EQ(sink.events, multi ? std::vector<std::string>{} : std::vector<std::string>{"start"});
      } else {
        ASSERT_FALSE(sink.events.empty());
        // The end event counts the bytes that arrived before the failure, 5 or 200000, and must be
        // the last one. The error reaches the caller as the return value, not as an event.
        EXPECT_EQ(sink.events.back(), "end - " + std::to_string(c.ok)) << multi;
      }
      EXPECT_TRUE(s.buffers_free());
    }
  }
}

// The trace lines of one search, "target: message" with the short target names.
std::vector<std::string> trace_of(SearcherBuilder builder, const SubstringMatcher& m,
                                  std::string_view input, Form form, const std::string& name) {
  // The file is written for each form, though only Mapped and Read open it; Slice and Reader get
  // the same bytes from memory.
  TempDir dir;
  std::string path = dir.write(name, input);
  if (form == Form::Mapped) builder.mmap(MmapPolicy::Try);
  if (form == Form::Read) builder.mmap(MmapPolicy::Never);
  Searcher s = builder.build();
  // The logger is created after the searcher is built and the file written, so the captured lines
  // come from the search alone.
  CaptureLogger log;
  RecordingSink sink;
  base::Result<void> r;
  if (form == Form::Slice) r = s.search_slice(m, input, sink);
  if (form == Form::Reader) r = s.search_reader(m, SliceReader(input), sink);
  if (form == Form::Mapped || form == Form::Read) r = s.search_path(m, path, sink);
  EXPECT_TRUE(r.has_value());
  EXPECT_TRUE(s.buffers_free());
  std::vector<std::string> out;
  for (std::string line : log.lines()) {
    auto at = line.find(path);
    // The directory differs from run to run, so its path is replaced by a fixed word. The log
    // shows the path escaped, so this finds it only while the path has no character that needs
    // escaping, as with "f.txt".
    if (at != std::string::npos) line.replace(at, path.size(), "PATH");
    out.push_back(line);
  }
  return out;
}

// The expected lists are compared whole, so the order of the lines counts as much as their text.
// Rows that end in the multiline strategy have no slow or fast line, since that choice is logged
// only for the line-by-line strategies.
TEST(SearcherChoice, EachRoadLogsItsChoices) {
  const std::string mem = "TRACE quenn_searcher::searcher: Some(\"PATH\"): searching via memory map";
  const std::string slow = "TRACE quenn_searcher::searcher::core: searcher core: will use slow line searcher";
  const std::string fast = "TRACE quenn_searcher::searcher::core: searcher core: will use fast line searcher";
  const std::string t = "TRACE quenn_searcher::searcher: ";
  auto plain = SubstringMatcher::plain("a");
  auto lined = SubstringMatcher::line_oriented("a");
  SearcherBuilder multi;
  multi.multi_line(true);
  struct Case {
    const char* what;
    SearcherBuilder builder;
    SubstringMatcher matcher;
    std::string input;
    Form form;
    std::vector<std::string> want;
  };
  // An unmapped multi-line file is read to the heap by search_file itself and does not pass
  // through search_reader, so its lines carry the path. A mapped UTF-16 file gets there through
  // search_slice and search_reader, and logs the generic reader's lines instead.
  const std::vector<Case> cases = {
      {"mapped file", SearcherBuilder(), plain, "a\n", Form::Mapped,
       {mem, t + "slice reader: searching via slice-by-line strategy", slow}},
      {"mapped file, fast path", SearcherBuilder(), lined, "a\n", Form::Mapped,
       {mem, t + "slice reader: searching via slice-by-line strategy", fast}},
      {"read file", SearcherBuilder(), plain, "a\n", Form::Read,
       {t + "Some(\"PATH\"): searching using generic reader",
        t + "generic reader: searching via roll buffer strategy", slow}},
      {"mapped file, multi-line", multi, plain, "a\n", Form::Mapped,
       {mem, t + "slice reader: searching via multiline strategy"}},
      {"read file, multi-line", multi, plain, "a\n", Form::Read,
       {t + "Some(\"PATH\"): reading entire file on to heap for mulitline",
        t + "Some(\"PATH\"): searching via multiline strategy"}},
      {"mapped file with a UTF-8 mark", SearcherBuilder(), plain, "\xEF\xBB\xBF" "a\n", Form::Mapped,
       {mem, t + "found byte-order mark (BOM) for encoding Encoding { UTF-8 }",
        t + "slice reader: needs transcoding, using generic reader",
        t + "generic reader: searching via roll buffer strategy", slow}},
      {"mapped file with a UTF-16 mark, multi-line", multi, plain, "\xFE\xFF\0a\0\n"s, Form::Mapped,
       {mem, t + "found byte-order mark (BOM) for encoding Encoding { UTF-16BE }",
        t + "slice reader: needs transcoding, using generic reader",
        t + "generic reader: reading everything to heap for multiline",
        t + "generic reader: searching via multiline strategy"}},
      {"mapped file with an encoding", SearcherBuilder().encoding(TextEncoding::utf8()), plain,
       "a\n", Form::Mapped,
       {mem, t + "slice reader: needs transcoding, using generic reader",
        t + "generic reader: searching via roll buffer strategy", slow}},
      {"an empty file is read", SearcherBuilder(), plain, "", Form::Mapped,
       {t + "Some(\"PATH\"): searching using generic reader",
        t + "generic reader: searching via roll buffer strategy", slow}},
      {"slice", SearcherBuilder(), plain, "a\n", Form::Slice,
       {t + "slice reader: searching via slice-by-line strategy", slow}},
      {"reader", SearcherBuilder(), plain, "a\n", Form::Reader,
       {t + "generic reader: searching via roll buffer strategy", slow}},
      {"reader, multi-line", multi, plain, "a\n", Form::Reader,
       {t + "generic reader: reading everything to heap for multiline",
        t + "generic reader: searching via multiline strategy"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trace_of(c.builder, c.matcher, c.input, c.form, "f.txt"), c.want) << c.what;
}

TEST(SearcherChoice, PathsAreLoggedInTheirEscapedForm) {
  TempDir dir;
  std::string path = dir.write("q\"b\\c\td.txt", "a\n");
  CaptureLogger log;
  RecordingSink sink;
  Searcher s = SearcherBuilder().build();
  ASSERT_TRUE(s.search_path(SubstringMatcher::plain("a"), path, sink));
  // The quote, the backslash and the tab in the name each become two characters in the log. The
  // directory part is joined as it is, since it is expected to need no escaping.
  std::string escaped = dir.path() + "/q\\\"b\\\\c\\td.txt";
  EXPECT_EQ(log.lines().at(0),
            "TRACE quenn_searcher::searcher: Some(\"" + escaped + "\"): searching using generic reader");
}

TEST(SearcherChoice, NothingIsLoggedBelowTrace) {
  CaptureLogger log(base::LogLevel::Debug);
  // Read runs with multi_line on, so that the road that fills the heap in search_file is covered
  // along with the single-line ones.
  for (Form form : {Form::Slice, Form::Reader, Form::Mapped, Form::Read})
    run_search(SearcherBuilder().multi_line(form == Form::Read), SubstringMatcher::plain("a"), "a\n",
               form);
  EXPECT_TRUE(log.lines().empty());
}

// Puts the mark FF FE in front and a zero high byte after each character, which is right for ASCII
// input only. "foo\nbar\n" grows from 8 bytes to 18.
std::string utf16le(std::string_view ascii) {
  std::string s = "\xFF\xFE";
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}

TEST(SearcherTranscoding, MarksAndEncodingsThroughEveryEntryPoint) {
  struct Case {
    const char* what;
    SearcherBuilder builder;
    std::string needle;
    std::string input;
    std::vector<std::string> want;
  };
  // The s suffix keeps the zero bytes; as a plain C string the second literal would end at its
  // leading \0 and add nothing.
  std::string be = "\xFE\xFF"s + "\0f\0o\0o\0\n\0b\0a\0r\0\n"s;
  // Offsets and byte counts refer to the decoded text, not the stored bytes: the 18 bytes of
  // UTF-16 end at 8. Under forced UTF-8 the invalid FF becomes a three-byte replacement character,
  // so 5 stored bytes end at 7, and the two Shift_JIS bytes become three, so 5 end at 6.
  const std::vector<Case> cases = {
      {"UTF-16LE mark", SearcherBuilder(), "bar", utf16le("foo\nbar\n"),
       {"start", R"(match 2@4 "bar\n")", "end - 8"}},
      {"UTF-16BE mark", SearcherBuilder(), "bar", be, {"start", R"(match 2@4 "bar\n")", "end - 8"}},
      {"UTF-8 mark removed, the rest as stored", SearcherBuilder(), "b\xFF", "\xEF\xBB\xBF" "a\nb\xFF\n",
       {"start", R"(match 2@2 "b\xFF\n")", "end - 5"}},
      {"forced UTF-8 replaces", SearcherBuilder().encoding(TextEncoding::utf8()), "b\xEF\xBF\xBD",
       "a\nb\xFF\n", {"start", "match 2@2 \"b\xEF\xBF\xBD\\n\"", "end - 7"}},
      {"forced legacy encoding", SearcherBuilder().encoding(TextEncoding::lookup("shift_jis")),
       "\xE3\x81\x82", "x\n\x82\xA0\n", {"start", "match 2@2 \"\xE3\x81\x82\\n\"", "end - 6"}},
      {"forced legacy loses to a UTF-16 mark",
       SearcherBuilder().encoding(TextEncoding::lookup("shift_jis")), "bar", utf16le("foo\nbar\n"),
       {"start", R"(match 2@4 "bar\n")", "end - 8"}},
      {"none keeps the mark", SearcherBuilder().detect_bom(false), "\xFF\xFE" "f", utf16le("f"),
       {"start", "match 1@0 \"\\xFF\\xFEf\\0\"", "end - 4"}},
  };
  for (const Case& c : cases) {
    for (Form form : {Form::Slice, Form::Mapped, Form::Reader, Form::Read}) {
      for (bool multi : {false, true}) {
        // The builder is copied because the setters change the object they are called on, and the
        // same case runs again with the other mode and the other forms.
        auto run = run_search(SearcherBuilder(c.builder).multi_line(multi),
                              SubstringMatcher::plain(c.needle), c.input, form);
        EXPECT_EQ(run.error, "") << c.what;
        // One list serves all eight runs of a case, four forms in two modes, because neither the
        // way the input is held nor the strategy may change what the sink sees.
        EXPECT_EQ(run.events, c.want) << c.what << " / " << testing::form_name(form)
                                      << (multi ? " / multi-line" : "");
      }
    }
  }
}

// Three searches share one searcher: a large one that grows the heap buffer, one the sink breaks
// off, and a small one that must find the buffers free and see none of the earlier bytes.
TEST(SearcherBuffers, FreeAfterEverySearchAndReusedByTheNext) {
  Searcher s = SearcherBuilder().multi_line(true).build();
  auto m = SubstringMatcher::plain("a");
  RecordingSink big;
  ASSERT_TRUE(s.search_reader(m, SliceReader(std::string(300000, 'a')), big));
  const std::size_t cap = s.multi_line_buffer_capacity();
  // A lower bound is enough here, as the buffer may grow past what the input needs. The exact
  // figure is kept to show later that the small search neither shrank nor replaced the allocation.
  EXPECT_GE(cap, 300000u);
  RecordingSink fail;
  fail.answer_at(1, RecordingSink::Answer::Fail);
  EXPECT_FALSE(s.search_reader(m, SliceReader("a\n"), fail));
  // search_reader still holds the decode buffer while the strategy runs, so an error from the sink
  // has to give it back on the way out, or the next search could not borrow it.
  EXPECT_TRUE(s.buffers_free());
  RecordingSink small;
  ASSERT_TRUE(s.search_reader(m, SliceReader("b\na\n"), small));
  EXPECT_EQ(small.events, (std::vector<std::string>{"start", R"(match 2@2 "a\n")", "end - 4"}));
  EXPECT_EQ(s.multi_line_buffer_capacity(), cap);
  EXPECT_TRUE(s.buffers_free());
}

}  // namespace
}  // namespace quenn_searcher
