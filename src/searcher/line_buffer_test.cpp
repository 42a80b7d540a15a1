// Tests of the rolling line buffer: fills, growth and its limit, binary detection while
// filling, and failures.
#include "searcher/line_buffer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/str_cat.h"

// Huge allocations in these tests must fail as values, also under the address sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace quenn_searcher {
namespace {

struct ScriptedReader {
  std::string data;
  std::size_t chunk = 1 << 20;
  // Fail with this errno once the data is used up (0: end of input instead).
  int fail_at_end = 0;
  int* reads = nullptr;
  base::Result<std::size_t> read(std::span<char> out) {
    if (reads) ++*reads;
    EXPECT_FALSE(out.empty()) << "a fill never reads into an empty span";
    if (data.empty() && fail_at_end != 0) return std::unexpected(base::Error::io(fail_at_end));
    std::size_t n = std::min({out.size(), chunk, data.size()});
    std::copy_n(data.data(), n, out.data());
    data.erase(0, n);
    return n;
  }
};

std::string show(std::string_view view) {
  return view.size() <= 40 ? base::debug_bytes(view) : base::str_cat("len=", view.size());
}

// Fills until false or an error, consuming everything after each fill; the answers as
// text, then "offset N binary M".
std::vector<std::string> drain(const LineBufferConfig& config, ScriptedReader reader) {
  LineBuffer buffer(config);
  LineBufferReader rdr(std::move(reader), buffer);
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    auto filled = rdr.fill();
    if (!filled) {
      out.push_back("error: " + filled.error().display());
      break;
    }
    if (!*filled) {
      out.push_back("false");
      break;
    }
    out.push_back("true " + show(rdr.buffer()));
    rdr.consume_all();
  }
  out.push_back(base::str_cat("offset ", rdr.absolute_offset(), " binary ",
                              rdr.binary_offset() ? std::to_string(*rdr.binary_offset()) : "-"));
  return out;
}

LineBufferConfig config(uint64_t capacity = kDefaultBufferCapacity,
                        BinaryDetection detection = BinaryDetection::none(),
                        std::optional<uint64_t> limit = std::nullopt) {
  LineBufferConfig c;
  c.capacity = capacity;
  c.binary_detection = detection;
  c.growth_limit = limit;
  return c;
}

TEST(LineBufferTest, Fills) {
  using V = std::vector<std::string>;
  const std::string nul("\0", 1);
  const auto quit = BinaryDetection::quit(0);
  const auto convert = BinaryDetection::convert(0);
  struct Case {
    const char* name;
    LineBufferConfig config;
    std::string input;
    std::size_t chunk;
    V want;
  } cases[] = {
      {"empty input", config(), "", 10, {"false", "offset 0 binary -"}},
      {"no terminator", config(), "abc", 10, {R"(true "abc")", "false", "offset 3 binary -"}},
      {"complete lines only", config(), "a\nb\nc", 10,
       {R"(true "a\nb\n")", R"(true "c")", "false", "offset 5 binary -"}},
      {"line longer than the storage", config(4), "abcdefghij\nk\n", 3,
       {R"(true "abcdefghij\n")", R"(true "k\n")", "false", "offset 13 binary -"}},
      {"growth limit reached", config(4, BinaryDetection::none(), 2), "abcdef", 10,
       {"error: configured allocation limit (6) exceeded", "offset 0 binary -"}},
      {"growth within the limit", config(4, BinaryDetection::none(), 2), "abcde\n", 10,
       {R"(true "abcde\n")", "false", "offset 6 binary -"}},
      {"quit cuts at the binary byte", config(64, quit), "ab" + nul + "cd\n", 10,
       {R"(true "ab")", "false", "offset 2 binary 2"}},
      {"quit at the first byte", config(64, quit), nul + "ab\n", 10, {"false", "offset 0 binary 0"}},
      {"quit in a later fill", config(4, quit), "a\nbc\nd" + nul + "e\n", 2,
       {R"(true "a\n")", R"(true "bc\n")", R"(true "d")", "false", "offset 6 binary 6"}},
      {"convert rewrites every binary byte", config(64, convert), "ab" + nul + "cd\nx" + nul + "\n", 10,
       {R"(true "ab\ncd\nx\n\n")", "false", "offset 9 binary 2"}},
      {"convert ends the last line", config(64, convert), "abc" + nul, 10,
       {R"(true "abc\n")", "false", "offset 4 binary 3"}},
      {"convert offset in a later fill", config(4, convert), "ab\ncd\ne" + nul + "f\n", 3,
       {R"(true "ab\n")", R"(true "cd\n")", R"(true "e\nf\n")", "false", "offset 10 binary 7"}},
      {"convert of the terminator byte", config(64, BinaryDetection::convert('\n')), "a\nb\n", 10,
       {R"(true "a\nb\n")", "false", "offset 4 binary -"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drain(c.config, ScriptedReader{c.input, c.chunk}), c.want) << c.name;
  }
}

TEST(LineBufferTest, StorageGrowsByTripling) {
  LineBuffer buffer(config());
  LineBufferReader rdr(ScriptedReader{std::string(100000, 'x') + "\n", 4096}, buffer);
  auto filled = rdr.fill();
  ASSERT_TRUE(filled.has_value() && *filled);
  EXPECT_EQ(rdr.buffer().size(), 100001u);
  EXPECT_EQ(buffer.storage_size(), 196608u);
  // The storage is kept for the next search.
  LineBufferReader again(ScriptedReader{"a\n", 10}, buffer);
  EXPECT_EQ(buffer.storage_size(), 196608u);
  EXPECT_EQ(again.absolute_offset(), 0u);
  // A clone for another worker starts afresh with the same settings.
  LineBuffer clone = buffer;
  EXPECT_EQ(clone.storage_size(), kDefaultBufferCapacity);
  EXPECT_EQ(clone.config().capacity, kDefaultBufferCapacity);
  LineBufferReader cloned(ScriptedReader{"b\n", 10}, clone);
  ASSERT_TRUE(*cloned.fill());
  EXPECT_EQ(cloned.buffer(), "b\n");
  EXPECT_EQ(clone.storage_size(), kDefaultBufferCapacity);
}

TEST(LineBufferTest, GrowthLimitZeroRefusesALongFirstLine) {
  auto got = drain(config(65536, BinaryDetection::none(), 0),
                   ScriptedReader{std::string(65536, 'x') + "\n", 65536});
  EXPECT_EQ(got.front(), "error: configured allocation limit (65536) exceeded");
}

TEST(LineBufferTest, QuitDoesNotReadAgain) {
  int reads = 0;
  LineBuffer buffer(config(64, BinaryDetection::quit(0)));
  ScriptedReader reader{std::string("ab\0cd\n", 6), 10};
  reader.reads = &reads;
  LineBufferReader rdr(std::move(reader), buffer);
  ASSERT_TRUE(*rdr.fill());
  rdr.consume_all();
  const int before = reads;
  EXPECT_FALSE(*rdr.fill());
  EXPECT_EQ(reads, before);
}

// A read error ends the input: the bytes not handed out before it come first as
// complete lines, and the next fill returns the error.
TEST(LineBufferTest, ReadErrorComesAfterTheBytesBeforeIt) {
  using V = std::vector<std::string>;
  const std::string eio = "error: Input/output error (os error 5)";
  const auto quit = BinaryDetection::quit(0);
  struct Case {
    const char* name;
    LineBufferConfig config;
    std::string input;
    std::size_t chunk;
    V want;
  } cases[] = {
      {"nothing read", config(), "", 10, {eio, "offset 0 binary -"}},
      {"an unfinished line", config(), "abc", 2, {R"(true "abc")", eio, "offset 3 binary -"}},
      {"after complete lines", config(), "a\nb\n", 10, {R"(true "a\nb\n")", eio, "offset 4 binary -"}},
      {"an unfinished line from an earlier fill", config(4), "ab\ncd", 4,
       {R"(true "ab\n")", R"(true "cd")", eio, "offset 5 binary -"}},
      {"an unfinished line that filled the storage", config(4), "abcd", 4,
       {R"(true "abcd")", eio, "offset 4 binary -"}},
      {"quit cuts before the error", config(64, quit), std::string("ab\0cd", 5), 10,
       {R"(true "ab")", "false", "offset 2 binary 2"}},
  };
  for (const auto& c : cases) {
    ScriptedReader reader{c.input, c.chunk};
    reader.fail_at_end = EIO;
    EXPECT_EQ(drain(c.config, reader), c.want) << c.name;
  }
}

// A fill stops reading once a read took all there was and brought a complete line, so
// that a slow stream's lines are searched as they come; it reads on over an unfinished
// line, and a reader that cannot tell is read until the room is full.
TEST(LineBufferTest, DrainedReaderEndsTheFillAtACompleteLine) {
  struct Pipe {
    std::vector<std::string> writes;  // what each read hands out, all of it
    std::size_t next = 0;
    bool last_drained = false;
    bool tells = true;
    base::Result<std::size_t> read(std::span<char> out) {
      if (next == writes.size()) return 0;
      std::string& w = writes[next];
      std::size_t n = std::min(out.size(), w.size());
      std::copy_n(w.data(), n, out.data());
      w.erase(0, n);
      if (w.empty()) ++next;
      last_drained = tells && w.empty();
      return n;
    }
    bool drained() const { return last_drained; }
  };
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    bool tells;
    V want;
  } cases[] = {
      {"one fill per write", {"a\n", "b\nc", "\n"}, true,
       {R"(true "a\n")", R"(true "b\n")", R"(true "c\n")", "false", "offset 6 binary -"}},
      {"an unfinished line waits for its end", {"a", "b", "c\nd"}, true,
       {R"(true "abc\n")", R"(true "d")", "false", "offset 5 binary -"}},
      {"a reader that cannot tell", {"a\n", "b\nc", "\n"}, false,
       {R"(true "a\nb\nc\n")", "false", "offset 6 binary -"}},
  };
  for (const auto& c : cases) {
    LineBuffer buffer(config());
    LineBufferReader rdr(Pipe{c.writes, 0, false, c.tells}, buffer);
    V got;
    for (;;) {
      auto filled = rdr.fill();
      ASSERT_TRUE(filled.has_value()) << c.name;
      if (!*filled) break;
      got.push_back("true " + show(rdr.buffer()));
      rdr.consume_all();
    }
    got.push_back("false");
    got.push_back(base::str_cat("offset ", rdr.absolute_offset(), " binary -"));
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// A line too long for memory is an I/O error for that input, never a crash.
TEST(LineBufferTest, AllocationFailureIsAnError) {
  for (uint64_t capacity : {uint64_t{1} << 50, std::numeric_limits<uint64_t>::max()}) {
    LineBuffer buffer(config(capacity));
    LineBufferReader rdr(ScriptedReader{"a\n", 10}, buffer);
    auto filled = rdr.fill();
    ASSERT_FALSE(filled.has_value());
    EXPECT_NE(filled.error().display().find("failed to grow the line buffer"), std::string::npos);
    EXPECT_EQ(filled.error().io_errno(), ENOMEM);
  }
  // A growth limit so large that capacity + limit overflows means no limit.
  auto unbounded = drain(config(4, BinaryDetection::none(), std::numeric_limits<uint64_t>::max()),
                         ScriptedReader{"abcdefgh\n", 3});
  EXPECT_EQ(unbounded.front(), R"(true "abcdefgh\n")");
}

// An endless line: each read fills what it is offered with 'x'.
struct EndlessLine {
  base::Result<std::size_t> read(std::span<char> out) {
    std::memset(out.data(), 'x', out.size());
    return out.size();
  }
};

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process whose address space is capped, a line that outgrows memory makes
// the fill fail with an out-of-memory I/O error.
[[noreturn]] void fill_endless_line_in_capped_memory() {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = 512u << 20;
  setrlimit(RLIMIT_AS, &limit);
  LineBuffer buffer(config());
  LineBufferReader rdr(EndlessLine{}, buffer);
  auto filled = rdr.fill();
  std::_Exit(!filled && filled.error().io_errno() == ENOMEM ? 0 : 1);
}

TEST(LineBufferDeathTest, LineTooLongForMemory) {
  EXPECT_EXIT(fill_endless_line_in_capped_memory(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(LineBufferTest, ConvertBinaryBytes) {
  std::string s("a\0b\0", 4);
  auto r = convert_binary_bytes(std::span<char>(s.data(), s.size()), 0, '\n');
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.first, 1u);
  EXPECT_EQ(s, "a\nb\n");
  std::string same = "a\nb";
  EXPECT_FALSE(convert_binary_bytes(std::span<char>(same.data(), same.size()), '\n', '\n').found);
  EXPECT_EQ(same, "a\nb");
  EXPECT_FALSE(convert_binary_bytes(std::span<char>(), 0, '\n').found);
}

TEST(LineBufferDeathTest, ConsumingTooMuchIsFatal) {
  LineBuffer buffer(config());
  LineBufferReader rdr(ScriptedReader{"ab\n", 10}, buffer);
  ASSERT_TRUE(*rdr.fill());
  EXPECT_DEATH(rdr.consume(4), "assertion failed: amt <= self.buffer\\(\\).len\\(\\)");
}

}  // namespace
}  // namespace quenn_searcher
