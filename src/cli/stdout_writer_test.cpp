// Tests of the buffered standard-output writer, over a pipe.
#include "cli/stdout_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "base/testing/need.h"

namespace quenn_cli {
namespace {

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
    EXPECT_EQ(drain(p[0]), "abcd\nef\n");
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(drain(p[0]), "gh");
  }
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
    EXPECT_EQ(drain(p[0]).size(), 8001u);
    ASSERT_TRUE(w.write(std::string(20000, 'c')));  // larger than the buffer: passed through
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
      ASSERT_TRUE(w.set_hyperlink(std::string_view("file:///x")));
      ASSERT_TRUE(w.set_color(red));
      ASSERT_EQ(w.write("m").value(), 1u);
      ASSERT_TRUE(w.reset());
      ASSERT_TRUE(w.set_hyperlink(std::nullopt));
      ASSERT_TRUE(w.write("\n"));
    }
    std::string got = drain(p[0]);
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

}  // namespace
}  // namespace quenn_cli
