/*
 * Tests the messages at the level of file descriptor 2: the text that arrives, the failure flag
 * and the exit status after a failed write. StderrCapture points the descriptor at a temporary
 * file, and text() puts the real one back before reading that file. The fixture resets the shared
 * switches and flag after each test. Failed writes run in a forked child, because they end the
 * process that makes them.
 */
#include "base/messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace base {
namespace {

// Captures what is written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    // Text still buffered in stdio must leave before the switch, or it could end up in the
    // capture.
    std::fflush(stderr);
    saved_ = ::dup(2);
    char tmpl[] = "/tmp/vlk-stderr-XXXXXX";
    // mkstemp fills in the name and opens the file. Unlinking it straight away leaves it reachable
    // through the descriptor alone, so no file stays behind.
    fd_ = ::mkstemp(tmpl);
    ::unlink(tmpl);
    ::dup2(fd_, 2);
  }
  ~StderrCapture() {
    restore();
    ::close(fd_);
  }
  // Ends the capture: later writes go to the real standard error. Descriptor 2 was a duplicate of
  // fd_ and shared its offset, which the writes moved to the end, so the file is rewound before
  // reading.
  std::string text() {
    restore();
    std::string out;
    char buf[4096];
    ::lseek(fd_, 0, SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
      // Marks the descriptor as restored, so the destructor's call after text() does nothing.
      saved_ = -1;
    }
  }
  int saved_ = -1;
  int fd_ = -1;
};

class MessagesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    set_messages_enabled(false);
    set_ignore_messages_enabled(false);
    reset_error_reported_for_tests();
  }
};

TEST_F(MessagesTest, SwitchesDecideWhatIsPrintedAndWhatCountsAsFailure) {
  struct Case {
    bool messages, ignore_messages;
    std::string want;
    bool want_error;
  } cases[] = {
      {true, true, "vlk: plain\nvlk: failed\nvlk: ignored\n", true},
      {true, false, "vlk: plain\nvlk: failed\n", true},
      {false, true, "", true},  // an error notice marks the run even when silent
  };
  for (const auto& c : cases) {
    reset_error_reported_for_tests();
    set_messages_enabled(c.messages);
    set_ignore_messages_enabled(c.ignore_messages);
    // Made inside the loop, so each case starts with an empty file.
    StderrCapture cap;
    notice("plain");
    error_notice("failed");
    ignore_notice("ignored");
    EXPECT_EQ(cap.text(), c.want);
    EXPECT_EQ(error_reported(), c.want_error);
  }
}

TEST_F(MessagesTest, IgnoreNoticeNeverMarksFailure) {
  set_messages_enabled(true);
  set_ignore_messages_enabled(true);
  StderrCapture cap;
  ignore_notice("bad glob");
  (void)cap.text();
  EXPECT_FALSE(error_reported());
}

TEST_F(MessagesTest, NothingSearchedNoticeHasTwoLinesAndOnePrefix) {
  set_messages_enabled(true);
  StderrCapture cap;
  report_nothing_searched();
  EXPECT_EQ(cap.text(),
            "vlk: No files were searched, which means velkin probably applied a filter you "
            "didn't expect.\nRunning with --debug will show why files are being skipped.\n");
  EXPECT_TRUE(error_reported());
}

// Runs write_stderr_locked in a child whose standard error is `fd`; returns its status.
int exit_status_writing_to(int fd) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_IGN);  // as the program does at start-up
    ::dup2(fd, 2);
    write_stderr_locked("message\n");
    // 7 differs from both failure statuses, 0 and 2, so a write that succeeds cannot pass for a
    // failed one.
    _exit(7);  // not reached when the write fails
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 stands for a child that did not exit normally and equals no expected status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WriteStderrLocked, FailedWriteEndsTheProcessAtOnce) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);  // nobody reads: a broken pipe
  EXPECT_EQ(exit_status_writing_to(p[1]), 0);
  ::close(p[1]);

  int ro = ::open("/dev/null", O_RDONLY);  // writing fails with EBADF
  EXPECT_EQ(exit_status_writing_to(ro), 2);
  ::close(ro);
}

TEST(LogLine, LayoutFollowsWhatTheRecordCarries) {
  EXPECT_EQ(format_log_line({LogLevel::Debug, "vlk::search", "src/core/search.cpp", 42, "hi"}),
            "DEBUG|vlk::search|src/core/search.cpp:42: hi");
  EXPECT_EQ(format_log_line({LogLevel::Warn, "ignore::walk", "walk.cpp", 0, "x"}),
            "WARN|ignore::walk|walk.cpp: x");
  EXPECT_EQ(format_log_line({LogLevel::Trace, "globset", "", 0, "y"}), "TRACE|globset: y");
}

}  // namespace
}  // namespace base
