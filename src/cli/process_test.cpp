// Tests of the child-process reader: exit statuses, captured stderr, early close.
#include "cli/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/system.h"

namespace quenn_cli {
namespace {

// Drives ProcessReader against real child processes, mostly short shell scripts started through
// sh. read_all collects stdout up to the end or an error, and the tests compare that output and
// the final status. They cover failing exits with and without the stderr thread, closing early, a
// flood of stderr, input from a file, and a program that cannot start. The last ones check
// CommandError and path_argument directly.
Command sh(std::string script) { return Command{"/bin/sh", {"-c", std::move(script)}, Command::Stdin::Null}; }

// A default status means success; read_all sets it only when a read fails. Output read before the
// failure is kept, so a test can check both.
struct ReadAll {
  std::string out;
  base::Result<void> status;
};

ReadAll read_all(ProcessReader& r) {
  ReadAll res;
  char buf[4096];
  for (;;) {
    auto n = r.read(buf);
    if (!n) {
      res.status = std::unexpected(n.error());
      return res;
    }
    if (*n == 0) return res;
    res.out.append(buf, *n);
  }
}

const std::string kDivider(79, '-');

TEST(ProcessReader, ExitStatusAndStderr) {
  struct Case {
    const char* script;
    bool thread;
    const char* out;
    std::string error;  // empty: success
  };
  // Each failure is expected after the whole output has been read, with the same text whether or
  // not a thread collects stderr. The last script is killed by a signal, which counts as a failure
  // although there is no exit code.
  const Case cases[] = {
      {"echo hi", false, "hi\n", ""},
      {"echo hi; echo warn >&2", true, "hi\n", ""},  // exit 0: stderr ignored
      {"echo all; exit 1", false, "all\n", "<stderr is empty>"},
      {"echo all; exit 1", true, "all\n", "<stderr is empty>"},
      {"printf '  oops \\n' >&2; exit 2", false, "", "\n" + kDivider + "\noops\n" + kDivider},
      {"printf '  oops \\n' >&2; exit 2", true, "", "\n" + kDivider + "\noops\n" + kDivider},
      {"echo partial; kill -9 $$", false, "partial\n", "<stderr is empty>"},
  };
  for (const auto& c : cases) {
    auto reader = ProcessReaderBuilder().stderr_thread(c.thread).build(sh(c.script));
    ASSERT_TRUE(reader.has_value()) << c.script;
    ReadAll res = read_all(*reader);
    EXPECT_EQ(res.out, c.out) << c.script;
    if (c.error.empty()) {
      EXPECT_TRUE(res.status.has_value()) << c.script << ": " << res.status.error().display();
    } else {
      ASSERT_FALSE(res.status.has_value()) << c.script;
      EXPECT_EQ(res.status.error().display(), c.error) << c.script;
    }
    // Closed at the end of the output: later calls succeed and read nothing.
    char b[8];
    EXPECT_EQ(reader->read(b).value(), 0u);
    EXPECT_TRUE(reader->close().has_value());
  }
}

TEST(ProcessReader, EarlyCloseIsNoErrorWhateverTheChildDoes) {
  // With SIGPIPE ignored here, a child must still get the default, and die of the pipe
  // rather than complain about it; and if it does complain, or fails for its own reasons,
  // the reader that stopped reading has no error to report either.
  platform::ignore_sigpipe();
  const char* const scripts[] = {
      "exec yes",
      "yes || { echo 'write error: broken pipe' >&2; exit 4; }",
      "echo first; echo bad input >&2; exit 3",
  };
  for (const char* script : scripts) {
    for (bool thread : {false, true}) {
      auto reader = ProcessReaderBuilder().stderr_thread(thread).build(sh(script));
      ASSERT_TRUE(reader.has_value());
      char buf[2];
      ASSERT_GT(reader->read(buf).value(), 0u);
      auto closed = reader->close();
      EXPECT_TRUE(closed.has_value()) << script << ": " << closed.error().display();
      EXPECT_TRUE(reader->close().has_value());
    }
  }
}

TEST(ProcessReader, StderrOfAnEndedChildIsTakenAsItStands) {
  // The child leaves a process behind that holds its stderr for 10 s and then writes more:
  // what the child wrote is its error, and close does not wait for the rest.
  const char* const script =
      "( n=0; while [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done; echo late >&2 ) >/dev/null & "
      "echo $!; echo early >&2; exit 1";
  for (bool thread : {false, true}) {
    auto reader = ProcessReaderBuilder().stderr_thread(thread).build(sh(script));
    ASSERT_TRUE(reader.has_value());
    ReadAll res = read_all(*reader);
    const pid_t left_behind = static_cast<pid_t>(std::stol(res.out));
    ASSERT_GT(left_behind, 0);
    ::kill(left_behind, SIGKILL);
    ASSERT_FALSE(res.status.has_value());
    EXPECT_EQ(res.status.error().display(), "\n" + kDivider + "\nearly\n" + kDivider) << thread;
  }
}

// Each round writes 41 bytes, about 123,000 in all. Without the thread the child would block there
// and never reach "done", and the read of stdout would wait forever.
TEST(ProcessReader, ChildFillingItsStderrDoesNotBlock) {
  // Far more than a pipe holds, written before any stdout.
  auto reader = ProcessReaderBuilder().stderr_thread(true).build(
      sh("i=0; while [ $i -lt 3000 ]; do echo 'some long complaint about the input file' >&2; "
         "i=$((i+1)); done; echo done; exit 1"));
  ASSERT_TRUE(reader.has_value());
  ReadAll res = read_all(*reader);
  EXPECT_EQ(res.out, "done\n");
  ASSERT_FALSE(res.status.has_value());
  EXPECT_NE(res.status.error().display().find("some long complaint"), std::string::npos);
}

TEST(ProcessReader, StandardInputFromAnOpenFile) {
  char path[] = "/tmp/vlk-process-stdin-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "from the file\n", 14), 14);
  // The child's copy shares this descriptor's file offset, which stands at the end after the
  // write; without rewinding, the child would read nothing.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  Command cmd{"/bin/sh", {"-c", "tr a-z A-Z"}, Command::Stdin::Fd, fd};
  auto reader = ProcessReaderBuilder().stderr_thread(true).build(cmd);
  ASSERT_TRUE(reader);
  ReadAll got = read_all(*reader);
  EXPECT_TRUE(got.status);
  EXPECT_EQ(got.out, "FROM THE FILE\n");
  EXPECT_TRUE(reader->close());
  ::close(fd);
  ::unlink(path);
}

// The failure must come from build itself as an Io error, before there is a reader, and not later
// as a failing exit.
TEST(ProcessReader, MissingProgramFailsToStart) {
  auto reader = ProcessReaderBuilder().build(Command{"/nonexistent/program", {}, Command::Stdin::Null});
  ASSERT_FALSE(reader.has_value());
  EXPECT_EQ(reader.error().kind(), CommandError::Kind::Io);
  EXPECT_FALSE(reader.error().is_empty());
}

TEST(CommandError, DisplayAndDebug) {
  EXPECT_EQ(CommandError::stderr_bytes(" \n\t").display(), "<stderr is empty>");
  EXPECT_TRUE(CommandError::stderr_bytes("").is_empty());
  // The byte FF is not valid UTF-8 and shows as U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(CommandError::stderr_bytes("x\xFF").display(), "\n" + kDivider + "\nx\xEF\xBF\xBD\n" + kDivider);
  EXPECT_EQ(CommandError::stderr_bytes("e").debug(), "CommandError { kind: Stderr(\"e\") }");
  EXPECT_EQ(CommandError::io(base::Error::msg("boom")).into_error().display(), "boom");
}

// A dash after a slash needs no prefix, as the argument no longer begins with one.
TEST(PathArgument, DashPathsGetDotSlash) {
  EXPECT_EQ(path_argument("-n.gz"), "./-n.gz");
  EXPECT_EQ(path_argument("a/-n.gz"), "a/-n.gz");
  EXPECT_EQ(path_argument("x"), "x");
}

}  // namespace
}  // namespace quenn_cli
