// Tests of the memory-map policy: what gets a map and what is read instead.
#include "searcher/mmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "matcher/testing/substring_matcher.h"
#include "platform/file.h"
#include "searcher/searcher.h"
#include "searcher/testing/capture_logger.h"
#include "searcher/testing/temp_dir.h"

namespace quenn_searcher {
namespace {

using testing::CaptureLogger;
using testing::TempDir;

constexpr std::string_view kTarget = "quenn_searcher::searcher::mmap";

TEST(MemoryMap, MapsARegularFileWhole) {
  TempDir dir;
  std::string path = dir.write("a.txt", "one\ntwo\n");
  auto fd = platform::open_read(path);
  ASSERT_TRUE(fd);
  auto map = open_memory_map(MmapPolicy::Try, fd->get(), path);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->bytes(), "one\ntwo\n");
  // Bytes appended after the map was made are not part of it.
  std::ofstream(path, std::ios::app) << "three\n";
  EXPECT_EQ(map->bytes(), "one\ntwo\n");
}

TEST(MemoryMap, NeverPolicyAndUnmappableFilesGiveNoMapQuietly) {
  CaptureLogger log;
  TempDir dir;
  std::string file = dir.write("a.txt", "data\n");
  std::string empty = dir.write("empty", "");
  std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  auto fd = platform::open_read(file);
  ASSERT_TRUE(fd);
  EXPECT_FALSE(open_memory_map(MmapPolicy::Never, fd->get(), file).has_value());

  // Size 0 says nothing about the content of files under /proc, so none of these is
  // mapped: they are read.
  auto efd = platform::open_read(empty);
  ASSERT_TRUE(efd);
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, efd->get(), empty).has_value());
  platform::UniqueFd pfd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(pfd);
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, pfd.get(), "/proc/self/status").has_value());
  platform::UniqueFd ffd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(ffd);
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, ffd.get(), fifo).has_value());

  EXPECT_TRUE(log.lines().empty());
}

TEST(MemoryMap, FailureIsLoggedWithThePathFirstAndTheErrorLast) {
  CaptureLogger log(base::LogLevel::Debug);
  // A descriptor that is not open: the metadata query fails.
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, 987654, "dir/b\xFF.txt").has_value());
  auto msgs = log.messages(kTarget);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], "dir/b\xEF\xBF\xBD.txt: failed to open memory map: Bad file descriptor (os error 9)");

  // A descriptor opened for writing only cannot be mapped for reading.
  TempDir dir;
  std::string path = dir.write("w.txt", "x\n");
  platform::UniqueFd wfd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(wfd);
  log.clear();
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, wfd.get(), path).has_value());
  msgs = log.messages(kTarget);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], path + ": failed to open memory map: Permission denied (os error 13)");
}

TEST(MemoryMap, FailureMessageIsNotBuiltAboveDebug) {
  CaptureLogger log(base::LogLevel::Info);
  EXPECT_FALSE(open_memory_map(MmapPolicy::Try, 987654, "x").has_value());
  EXPECT_TRUE(log.lines().empty());
}

// A sink that shortens the searched file at its first match, as another process might,
// and counts the matches.
class ShorteningSink : public SinkDefaults {
 public:
  ShorteningSink(std::string path, off_t to) : path_(std::move(path)), to_(to) {}
  SinkResult on_match(const SearcherView&, const LineMatch&) {
    if (matches++ == 0) {
      EXPECT_EQ(::truncate(path_.c_str(), to_), 0);
    }
    return SinkResult::go_on();
  }
  base::Result<void> on_search_end(const SearcherView&, const SearchEnd& end) {
    searched = end.byte_count;
    return {};
  }
  uint64_t matches = 0;
  uint64_t searched = 0;

 private:
  std::string path_;
  off_t to_;
};

// A mapped file shortened during its search: the lines before its new end are searched,
// none after, and the search fails with the changed size. Also when the cut loses no
// page, and when it falls mid-line.
TEST(MemoryMap, AFileShortenedWhileSearchedEndsWithAnError) {
  std::string input;
  for (int i = 0; i < 200000; i++) input += "line " + std::to_string(100000 + i) + "\n";  // 12 bytes
  const off_t cuts[] = {12 * 150000, 12 * 150000 + 5, static_cast<off_t>(input.size() - 3)};
  for (off_t cut : cuts) {
    TempDir dir;
    const std::string path = dir.write("f", input);
    Searcher searcher = SearcherBuilder().mmap(MmapPolicy::Try).build();
    ShorteningSink sink(path, cut);
    auto r = searcher.search_path(quenn_matcher::testing::SubstringMatcher::plain("line"), path, sink);
    ASSERT_FALSE(r.has_value()) << cut;
    EXPECT_EQ(r.error().display(), "the file changed size while it was searched");
    EXPECT_EQ(sink.matches, static_cast<uint64_t>(cut / 12)) << cut;
    EXPECT_EQ(sink.searched, static_cast<uint64_t>(cut / 12 * 12)) << cut;
  }
}

}  // namespace
}  // namespace quenn_searcher
