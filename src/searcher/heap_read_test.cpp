// Tests of the whole-input heap read and its limit.
#include "searcher/heap_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "searcher/testing/temp_dir.h"

namespace quenn_searcher {
namespace {

// Hands out `chunk` bytes per read, and fails as interrupted every other read when asked.
class Source {
 public:
  Source(std::string bytes, std::size_t chunk, bool interrupt = false)
      : bytes_(std::move(bytes)), chunk_(chunk), interrupt_(interrupt) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    reads++;
    // The flag flips before it is tested, so the first, third and fifth reads fail and the ones
    // between hand out bytes. A failed read leaves pos_ alone, so a retry loses nothing.
    if (interrupt_ && (flip_ = !flip_)) return std::unexpected(base::Error::io(EINTR));
    if (fail_at_ && pos_ >= *fail_at_) return std::unexpected(base::Error::io(EIO));
    std::size_t n = std::min({buf.size(), chunk_, bytes_.size() - pos_});
    // Stops exactly at the failure point: with fail_at_ 70000 and chunks of 4096, the read at
    // 69632 gives 368 bytes and the next one fails.
    if (fail_at_) n = std::min(n, *fail_at_ - pos_);
    bytes_.copy(buf.data(), n, pos_);
    pos_ += n;
    return n;
  }
  void fail_at(std::size_t pos) { fail_at_ = pos; }
  std::size_t reads = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  bool interrupt_;
  bool flip_ = false;
  std::size_t pos_ = 0;
  std::optional<std::size_t> fail_at_;
};

// An absent limit selects the unbounded read, while 0 is a real limit that refuses even empty
// input.
SearcherConfig multi_line(std::optional<uint64_t> limit) {
  SearcherConfig c;
  c.multi_line = true;
  c.allocation_limit = limit;
  return c;
}

std::string pattern(std::size_t n) {
  std::string s(n, 'x');
  // The period of 23 shares no factor with the power-of-two buffer sizes, so bytes stored 65536
  // places off would differ by 9 letters and fail the comparison.
  for (std::size_t i = 0; i < n; i++) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(HeapRead, LimitBoundsTheDecodedLength) {
  struct Case {
    std::optional<uint64_t> limit;
    std::size_t len;
    bool ok;
  };
  // An input as long as the limit is refused: the read fails once the buffer is full at the limit,
  // before it can see the end. Under limit 200000 the buffer goes from 65536 to 131072 to 200000,
  // so 199999 bytes leave room for the read that returns 0.
  const Case cases[] = {
      {std::nullopt, 0, true},   {std::nullopt, 300000, true}, {0, 0, false},
      {1, 0, true},              {1, 1, false},                {10, 9, true},
      {10, 10, false},           {10, 11, false},              {200000, 65536, true},
      {200000, 199999, true},    {200000, 200000, false},      {65536, 65535, true},
      {65536, 65536, false},
  };
  for (const Case& c : cases) {
    // The largest chunk always fills the room offered, while 7000 does not divide 65536, so a read
    // gets cut short at the buffer's end.
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7000}}) {
      if (chunk == 1 && c.len > 70000) continue;
      BorrowCell<HeapBuffer> cell{HeapBuffer()};
      std::string input = pattern(c.len);
      Source src(input, chunk, true);
      auto r = fill_multi_line_buffer(multi_line(c.limit), cell, src);
      std::string what = "limit " + (c.limit ? std::to_string(*c.limit) : "none") + " len " +
                         std::to_string(c.len) + " chunk " + std::to_string(chunk);
      ASSERT_EQ(r.has_value(), c.ok) << what;
      // The exclusive borrow must end on the error returns too, or the next borrow of the cell
      // would be fatal.
      EXPECT_TRUE(cell.is_free());
      if (c.ok) {
        EXPECT_EQ(std::string(cell.borrow()->begin(), cell.borrow()->end()), input) << what;
      } else {
        EXPECT_EQ(r.error().display(),
                  "configured allocation limit (" + std::to_string(*c.limit) + ") exceeded")
            << what;
      }
    }
  }
}

// A read error after some bytes keeps them and comes back as the value; one before the
// first byte is the read's failure.
TEST(HeapRead, ReadErrorsComeBackUnchanged) {
  // No limit and a limit well above the input's 100000 bytes send the same failure through both
  // read loops.
  for (std::optional<uint64_t> limit : {std::optional<uint64_t>(), std::optional<uint64_t>(1 << 20)}) {
    // 70000 lies past the initial 65536 bytes, so the error arrives after the buffer has grown.
    for (std::size_t fail_at : {std::size_t{0}, std::size_t{70000}}) {
      BorrowCell<HeapBuffer> cell{HeapBuffer()};
      const std::string input = pattern(100000);
      Source src(input, 4096);
      src.fail_at(fail_at);
      auto r = fill_multi_line_buffer(multi_line(limit), cell, src);
      EXPECT_TRUE(cell.is_free());
      if (fail_at == 0) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().io_errno(), EIO);
        continue;
      }
      ASSERT_TRUE(r.has_value());
      // The outer result is a success; the read error sits in the optional inside it.
      ASSERT_TRUE(r->has_value());
      EXPECT_EQ((*r)->io_errno(), EIO);
      EXPECT_TRUE(std::string_view(cell.borrow()->data(), cell.borrow()->size()) ==
                  std::string_view(input).substr(0, fail_at));
    }
  }
}

TEST(HeapRead, SecondInputReplacesTheFirstAndStorageIsKept) {
  BorrowCell<HeapBuffer> cell{HeapBuffer()};
  Source big(pattern(500000), 1 << 20);
  ASSERT_TRUE(fill_multi_line_buffer(multi_line(std::nullopt), cell, big));
  std::size_t cap = cell.borrow()->capacity();
  Source small("tiny\n", 1 << 20);
  ASSERT_TRUE(fill_multi_line_buffer(multi_line(std::nullopt), cell, small));
  EXPECT_EQ(std::string(cell.borrow()->begin(), cell.borrow()->end()), "tiny\n");
  // Clearing and resizing a vector down never release its storage, so the five-byte input reuses
  // the large allocation.
  EXPECT_EQ(cell.borrow()->capacity(), cap);
}

TEST(HeapRead, SizeHintReservesOnce) {
  testing::TempDir dir;
  std::string input = pattern(1'000'000);
  std::string path = dir.write("f", input);
  auto fd = platform::open_read(path);
  ASSERT_TRUE(fd);
  BorrowCell<HeapBuffer> cell{HeapBuffer()};
  FdReader rdr(fd->get());
  // The extra byte reserved beyond the hint gives the final read, which returns 0, somewhere to
  // go. With exactly 1000000 bytes the buffer would be full and would double before the end was
  // seen.
  ASSERT_TRUE(fill_multi_line_buffer(multi_line(std::nullopt), cell, rdr, uint64_t{input.size()}));
  EXPECT_EQ(cell.borrow()->size(), input.size());
  EXPECT_TRUE(std::string_view(cell.borrow()->data(), cell.borrow()->size()) == input);
  // size + 1 was reserved before the first read: the buffer never had to grow.
  EXPECT_EQ(cell.borrow()->capacity(), input.size() + 1);
}

TEST(HeapReadDeathTest, RequiresMultiLine) {
  BorrowCell<HeapBuffer> cell{HeapBuffer()};
  Source src("x", 1);
  // Relies on multi_line being off by default.
  SearcherConfig c;
  EXPECT_DEATH((void)fill_multi_line_buffer(c, cell, src), "assertion failed: self.config.multi_line");
}

}  // namespace
}  // namespace quenn_searcher

namespace quenn_searcher {
namespace {

TEST(BorrowCellDeathTest, ConflictingBorrowsAreFatal) {
  BorrowCell<int> cell(1);
  {
    auto shared1 = cell.borrow();
    auto shared2 = cell.borrow();
    EXPECT_FALSE(cell.is_free());
    EXPECT_DEATH((void)cell.borrow_mut(), "buffer already borrowed");
  }
  // The shared borrows had to end with the block above, since an exclusive one tolerates no other.
  auto excl = cell.borrow_mut();
  EXPECT_DEATH((void)cell.borrow(), "buffer already borrowed exclusively");
}

}  // namespace
}  // namespace quenn_searcher
