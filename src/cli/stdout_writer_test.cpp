// Tests of the buffered standard-output writer, over a pipe.
#include "cli/stdout_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "base/testing/need.h"
#include "platform/file.h"
#include "platform/mmap.h"
#include "platform/testing/temp_dir.h"

namespace quenn_cli {
namespace {

const bool kHandlerInstalled = platform::install_map_fault_handler();

// Checks the writer by giving it the write end of a pipe and reading back what has arrived after
// each step. The pipes are non-blocking, so drain returns what was passed on so far, or an empty
// string, instead of waiting; the difference shows what the writer still holds. The failure test
// writes to /dev/full instead, where writes fail with ENOSPC.
std::string drain(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(StdoutWriter, LineBufferingPassesCompleteLines) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  {
    StdoutWriter w(StdoutWriter::Buffering::Line, ColorChoice::Never, p[1]);
    ASSERT_TRUE(w.write("abc"));
    EXPECT_EQ(drain(p[0]), "");
    ASSERT_TRUE(w.write("d\nef\ngh"));
    // The held "abc" joins the new bytes up to the last newline, and "gh" stays back as an
    // unfinished line.
    EXPECT_EQ(drain(p[0]), "abcd\nef\n");
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(drain(p[0]), "gh");
  }
  // The writer's scope has ended, so its final flush found the pipe open. It does not close the
  // descriptor, which leaves that to the test.
  close(p[0]);
  close(p[1]);
}

TEST(StdoutWriter, LineBufferingWithNulRecordsPassesEachFinishedRecord) {
  using namespace std::string_literals;
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  {
    StdoutWriter w(StdoutWriter::Buffering::Line, ColorChoice::Never, p[1], '\0');
    ASSERT_TRUE(w.write("one"));
    EXPECT_EQ(drain(p[0]), "");
    ASSERT_TRUE(w.write("\0tw"s));
    EXPECT_EQ(drain(p[0]), "one\0"s);
    // A line feed inside a record ends what is passed on too: a summary line or a
    // separator may end in one.
    ASSERT_TRUE(w.write("o\nthr"));
    EXPECT_EQ(drain(p[0]), "two\n");
    ASSERT_TRUE(w.write("ee\0fo\nur\0five"s));
    EXPECT_EQ(drain(p[0]), "three\0fo\nur\0"s);
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(drain(p[0]), "five");
  }
  {
    // With line feeds as terminators a NUL is plain data.
    StdoutWriter w(StdoutWriter::Buffering::Line, ColorChoice::Never, p[1]);
    ASSERT_TRUE(w.write("a\0b"s));
    EXPECT_EQ(drain(p[0]), "");
  }
  EXPECT_EQ(drain(p[0]), "a\0b"s);
  close(p[0]);
  close(p[1]);
}

TEST(StdoutWriter, BlockBufferingHoldsUpTo8KiB) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  {
    StdoutWriter w(StdoutWriter::Buffering::Block, ColorChoice::Never, p[1]);
    ASSERT_TRUE(w.write(std::string(8000, 'a') + "\n"));
    EXPECT_EQ(drain(p[0]), "");
    ASSERT_TRUE(w.write(std::string(500, 'b')));
    // 8001 + 500 = 8501 exceeds 8192, so the first 8001 bytes go out and the 500 new ones are
    // held.
    EXPECT_EQ(drain(p[0]).size(), 8001u);
    ASSERT_TRUE(w.write(std::string(20000, 'c')));  // larger than the buffer: passed through
    // The 500 held bytes are flushed ahead of the 20000 new ones, which makes 20500.
    EXPECT_EQ(drain(p[0]).size(), 20500u);
    ASSERT_TRUE(w.write("tail"));
  }  // released: flushed
  EXPECT_EQ(drain(p[0]), "tail");
  close(p[0]);
  close(p[1]);
}

TEST(StdoutWriter, StylesAndHyperlinksOnlyWithColour) {
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  base::ColorStyle red;
  red.fg = base::ColorValue::of(base::NamedColor::Red);
  for (ColorChoice choice : {ColorChoice::Never, ColorChoice::Always}) {
    {
      StdoutWriter w(StdoutWriter::Buffering::Line, choice, p[1]);
      EXPECT_EQ(w.supports_color(), choice == ColorChoice::Always);
      // With Never, the style and link calls succeed without writing anything, so the same
      // sequence runs for both choices.
      ASSERT_TRUE(w.set_hyperlink(std::string_view("file:///x")));
      ASSERT_TRUE(w.set_color(red));
      ASSERT_EQ(w.write("m").value(), 1u);
      ASSERT_TRUE(w.reset());
      ASSERT_TRUE(w.set_hyperlink(std::nullopt));
      ASSERT_TRUE(w.write("\n"));
    }
    std::string got = drain(p[0]);
    // Despite its name, this is the expected output with escapes. It is built with the same
    // helpers the writer uses, so the test covers order and the colour choice, not the escape
    // bytes themselves.
    std::string plain;
    base::append_ansi_hyperlink(plain, std::string_view("file:///x"));
    base::append_ansi_style(plain, red);
    plain += "m";
    plain += base::kAnsiReset;
    base::append_ansi_hyperlink(plain, std::nullopt);
    plain += "\n";
    EXPECT_EQ(got, choice == ColorChoice::Always ? plain : "m\n");
  }
  close(p[0]);
  close(p[1]);
}

// After the first failed write nothing more is written, and the failure is kept.
TEST(StdoutWriter, FirstFailureSticks) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  VLK_NEED(full >= 0, "/dev/full");
  for (auto mode : {StdoutWriter::Buffering::Line, StdoutWriter::Buffering::Block}) {
    StdoutWriter w(mode, ColorChoice::Never, full);
    EXPECT_FALSE(w.failure().has_value());
    // A write larger than the block buffer reaches the descriptor at once.
    EXPECT_FALSE(w.write(std::string(10000, 'a') + "\n").has_value());
    ASSERT_TRUE(w.failure().has_value());
    EXPECT_EQ(w.failure()->io_errno(), ENOSPC);
    EXPECT_FALSE(w.write(std::string(9000, 'b') + "\n").has_value());
    ASSERT_TRUE(w.write("c"));  // held in the buffer
    auto flushed = w.flush();
    ASSERT_FALSE(flushed.has_value());
    EXPECT_EQ(flushed.error().io_errno(), ENOSPC);
  }
  ::close(full);
}

// Bytes that come from a map whose file was cut short: refused while the loss is
// pending, never taken for a failure of the output, and accepted again once the reader
// gave the map up.
TEST(StdoutWriter, BytesOfALostMapAreRefusedWithoutFailingTheOutput) {
  ASSERT_TRUE(kHandlerInstalled);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t len = 8 * page;
  for (auto buffering : {StdoutWriter::Buffering::Block, StdoutWriter::Buffering::Line}) {
    SCOPED_TRACE(buffering == StdoutWriter::Buffering::Block ? "block" : "line");
    platform::testing::TempDir dir;
    const std::string path = dir.path() + "/f";
    {
      std::string body(len, 'x');
      for (std::size_t i = 99; i < len; i += 100) body[i] = '\n';
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
    auto fd = platform::open_read(path);
    ASSERT_TRUE(fd);
    auto map = platform::Mmap::map(fd->get(), len);
    ASSERT_TRUE(map);
    const std::string_view bytes = map->bytes();
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    ::fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
    {
      StdoutWriter w(buffering, ColorChoice::Never, p[1]);
      platform::MapGuard guard(*map, fd->get());
      ASSERT_TRUE(w.write(bytes.substr(0, 100)));
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(2 * page)), 0);
      // Short and long writes from the lost pages, each before anything else read them:
      // a long one straight from the map meets EFAULT, a short one is copied (the copy
      // faults, and the zeros it got are not kept).
      for (std::size_t n : {3 * page, std::size_t{50}}) {
        auto r = w.write(bytes.substr(5 * page - n, n));
        ASSERT_FALSE(r);
        EXPECT_TRUE(platform::is_lost_bytes(r.error())) << r.error().display();
        EXPECT_FALSE(w.failure().has_value());
      }
      // Written while the loss is pending, even bytes from elsewhere may be made of zeros.
      EXPECT_TRUE(platform::map_read_lost());
      EXPECT_FALSE(w.write("made from the map\n"));
      guard.give_up();
      ASSERT_TRUE(w.write("after\n"));
      ASSERT_TRUE(w.flush());
      EXPECT_FALSE(w.failure().has_value());
    }
    const std::string out = drain(p[0]);
    EXPECT_EQ(out.find('\0'), std::string::npos);
    EXPECT_EQ(out, std::string(bytes.substr(0, 100)) + "after\n");
    close(p[0]);
    close(p[1]);
  }
}

}  // namespace
}  // namespace quenn_cli
