/*
 * Runs the documentation modes against the real standard output descriptor, which is swapped for a
 * pipe and restored afterwards. The first two tests capture what was written and check its start,
 * its status and its single closing line feed. The last test closes the reading end first, to see
 * a failed write come back as a value.
 */
#include "core/flags/doc/special_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/flags/doc/help.h"
#include "core/flags/doc/version.h"
#include "platform/system.h"

namespace vlk::flags {
namespace {

// Runs `fn` with standard output sent into a pipe and returns what it wrote.
template <class Fn>
std::string capture_stdout(Fn fn) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Reading ends when the pipe is empty instead of waiting, even if some other descriptor still
  // held the writing end open.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  // Nothing is read until `fn` has returned, so the pipe must hold the whole output. The 1 MiB
  // asked for here keeps a long text from blocking the write forever.
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  // Standard output is now the only writing end here, so restoring it below closes the pipe for
  // writing and lets the read loop see the end.
  close(fds[1]);
  fn();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  return out;
}

TEST(SpecialMode, WritesTrimmedTextWithOneNewline) {
  struct Case {
    SpecialMode mode;
    std::string first_line;
  } cases[] = {
      {SpecialMode::HelpShort, "velkin " + version_digits()},
      {SpecialMode::HelpLong, "velkin " + version_digits()},
      {SpecialMode::VersionShort, "velkin " + version_digits()},
      {SpecialMode::VersionLong, "velkin " + version_digits()},
      {SpecialMode::VersionPCRE2, "PCRE2 10."},
  };
  for (const Case& c : cases) {
    base::Result<int> status;
    std::string out = capture_stdout([&] { status = run_special_mode(c.mode); });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind(c.first_line, 0), 0u) << out.substr(0, 80);
    // Needed before the checks below, which read the second to last character.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_NE(out[out.size() - 2], '\n');
    EXPECT_NE(out[out.size() - 2], ' ');
  }
  std::string v = capture_stdout([] { (void)run_special_mode(SpecialMode::VersionShort); });
  EXPECT_EQ(v, "velkin " + version_digits() + "\n");
  std::string l = capture_stdout([] { (void)run_special_mode(SpecialMode::VersionLong); });
  // Expects the rendered text to carry exactly one white space character more than the printed
  // one, which trimming takes away.
  EXPECT_EQ(l, render_long_version().substr(0, render_long_version().size() - 1));
}

TEST(SpecialMode, GeneratedTextsEndWithOneNewline) {
  for (GenerateKind k : {GenerateKind::Man, GenerateKind::CompleteBash, GenerateKind::CompleteZsh,
                         GenerateKind::CompleteFish, GenerateKind::CompletePowerShell}) {
    base::Result<int> status;
    std::string out = capture_stdout([&] { status = run_generate_mode(k); });
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(out, finish_output(render_generated(k)));
    EXPECT_TRUE(out.ends_with("\n") && !out.ends_with("\n\n") && !out.ends_with(" \n"));
  }
  EXPECT_EQ(finish_output("a \n\t\n"), "a\n");
  EXPECT_EQ(finish_output(""), "\n");
}

TEST(SpecialMode, BrokenPipeIsAnErrorValue) {
  // By default a write to a pipe without a reader kills the process with SIGPIPE; with the signal
  // ignored the write fails with an error instead.
  platform::ignore_sigpipe();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  int saved = dup(STDOUT_FILENO);
  dup2(fds[1], STDOUT_FILENO);
  close(fds[1]);
  base::Result<int> status = run_special_mode(SpecialMode::HelpLong);
  // Standard output is restored before the assertions, so that a failure can be reported and an
  // early return does not leave later tests with a broken pipe.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  ASSERT_FALSE(status.has_value());
  EXPECT_TRUE(status.error().is_broken_pipe()) << status.error().display();
}

}  // namespace
}  // namespace vlk::flags
