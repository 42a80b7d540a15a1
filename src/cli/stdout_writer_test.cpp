// Tests of the buffered standard-output writer, over a pipe.
#include "cli/stdout_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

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

TEST(ColorChoice, AutoHonoursNoColorAndDumbTerm) {
  unsetenv("NO_COLOR");
  setenv("TERM", "xterm", 1);
  EXPECT_TRUE(color_choice_enabled(ColorChoice::Auto));
  setenv("TERM", "dumb", 1);
  EXPECT_FALSE(color_choice_enabled(ColorChoice::Auto));
  EXPECT_TRUE(color_choice_enabled(ColorChoice::Always));
  setenv("TERM", "xterm", 1);
  setenv("NO_COLOR", "", 1);
  EXPECT_FALSE(color_choice_enabled(ColorChoice::Auto));
  EXPECT_TRUE(color_choice_enabled(ColorChoice::AlwaysAnsi));
  EXPECT_FALSE(color_choice_enabled(ColorChoice::Never));
  unsetenv("NO_COLOR");
}

}  // namespace
}  // namespace quenn_cli
