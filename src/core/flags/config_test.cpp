// Tests of the configuration file and of the two-pass parse around it.
#include "core/flags/config.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

using Strings = std::vector<std::string>;

// One counter serves all lines of a row, because an error message carries the number of the line
// it was reached at.
TEST(ConfigLineToArg, Lines) {
  struct Case {
    std::string content;
    Strings args;
    Strings errors;
  };
  // A line is one argument whatever spaces it holds: "-j 4" stays whole, while "-j" and "4" on two
  // lines give two. In the row with bad bytes the offset is 5, not 7, since it counts from after
  // the two trimmed blanks, and the comment line that holds \xFF gives no error.
  const Case cases[] = {
      {"--smart-case\n", {"--smart-case"}, {}},
      {"  \n#\n  # note\n--glob=!.git\n", {"--glob=!.git"}, {}},
      {"a # b\n", {"a # b"}, {}},
      {"-j 4\n", {"-j 4"}, {}},
      {"-j\r\n4\r\n", {"-j", "4"}, {}},
      {"\xE2\x80\x83--hidden\xC2\xA0\n", {"--hidden"}, {}},  // Unicode white space at both ends
      {"last-line-without-newline", {"last-line-without-newline"}, {}},
      {"ok\n  abcde\xFF\n# \xFF comment\nafter\n", {"ok", "after"}, {"2: invalid UTF-8 found at byte offset 5"}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    Strings args;
    std::vector<ConfigLineError> errors;
    uint64_t n = 0;
    std::size_t start = 0;
    while (start < c.content.size()) {
      std::size_t nl = c.content.find('\n', start);
      // The slice keeps its newline, as config_line_to_arg expects; for "ok\n" start is 0, nl 2
      // and end 3. A last line without a newline runs to the end of the content.
      std::size_t end = nl == std::string::npos ? c.content.size() : nl + 1;
      config_line_to_arg(std::string_view(c.content).substr(start, end - start), n, args, errors);
      start = end;
    }
    EXPECT_EQ(args, c.args) << c.content;
    Strings msgs;
    for (const auto& e : errors) msgs.push_back(e.message);
    EXPECT_EQ(msgs, c.errors) << c.content;
  }
}

// A configuration file in a temporary place, named by VELKIN_CONFIG_PATH.
class ConfigFile : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time off each other's file.
  void SetUp() override { path_ = "/tmp/vlk_config_" + std::to_string(getpid()); }
  // The environment outlives the fixture, so the variable must go or a later test in this process
  // would see it.
  void TearDown() override {
    unsetenv("VELKIN_CONFIG_PATH");
    unlink(path_.c_str());
  }
  // The temporary stream is destroyed at the end of its statement, so the content is flushed and
  // closed before a parse opens the file. A second call replaces the earlier content.
  void write(const std::string& content) {
    std::ofstream(path_, std::ios::binary) << content;
    setenv("VELKIN_CONFIG_PATH", path_.c_str(), 1);
  }
  // Runs the two-pass parse; the messages and the number of configure calls are kept.
  base::Result<LowLevelArgs> parse(const Strings& cli) {
    // Some tests parse several times, so both records start afresh and describe the latest run
    // alone.
    messages_.clear();
    passes_ = 0;
    ParseHooks hooks{[&](const LowLevelArgs&) { passes_++; }, [&](const std::string& m) { messages_.push_back(m); }};
    return parse_args(cli, hooks);
  }
  std::string path_;
  Strings messages_;
  int passes_ = 0;
};

// The second pass sees --smart-case -e from-file file-positional --case-sensitive -e cli x. The
// later case flag wins, while patterns and positionals add up with those of the file in front.
TEST_F(ConfigFile, CommandLineComesLast) {
  write("--smart-case\n-e\nfrom-file\nfile-positional\n");
  auto a = parse({"--case-sensitive", "-e", "cli", "x"});
  ASSERT_TRUE(a) << a.error().display();
  EXPECT_EQ(a->case_, CaseSetting::Sensitive);
  EXPECT_EQ(a->positional, (Strings{"file-positional", "x"}));
  ASSERT_EQ(a->patterns.size(), 2u);
  EXPECT_EQ(a->patterns[0].value, "from-file");
  EXPECT_EQ(passes_, 2);
}

// The first pass still reads -i as a flag; the second starts with the file's "--" in a fresh
// record, so nothing of that first reading survives.
TEST_F(ConfigFile, DashDashInFileMakesEverythingPositional) {
  write("--\n");
  auto a = parse({"-i", "foo"});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->positional, (Strings{"-i", "foo"}));
  EXPECT_EQ(a->case_, CaseSetting::Sensitive);
}

// The line is a single argument, so the blank before the 4 becomes part of the value and is no
// digit.
TEST_F(ConfigFile, BadArgumentFailsTheRun) {
  write("-j 4\n");
  auto a = parse({"foo"});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().display(), "error parsing flag -j: value is not a valid number: invalid digit found in string");
}

TEST_F(ConfigFile, InvalidLineIsReportedAndSkipped) {
  write("--hidden\nab\xFF\n");
  auto a = parse({"foo"});
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->hidden);
  EXPECT_EQ(messages_, (Strings{path_ + ":2: invalid UTF-8 found at byte offset 2"}));
}

TEST_F(ConfigFile, NotReadWithNoConfigOrSpecialMode) {
  write("--hidden\n");
  for (const Strings& cli : {Strings{"--no-config", "foo"}, Strings{"-h"}, Strings{"--version"}}) {
    auto a = parse(cli);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->hidden);
    EXPECT_EQ(passes_, 1);
  }
  // Inside the file it has no effect on reading.
  write("--no-config\n--hidden\n");
  // By the time this --no-config is parsed the file has already been read, so --hidden beside it
  // still counts.
  EXPECT_TRUE(parse({"foo"})->hidden);
}

// Without arguments from the file there is no second parse, hence one configure call in each case.
TEST_F(ConfigFile, MissingEmptyOrCommentOnlyFileGivesNoArguments) {
  setenv("VELKIN_CONFIG_PATH", "/nonexistent/vlk-config", 1);
  auto a = parse({"foo"});
  ASSERT_TRUE(a);
  EXPECT_EQ(passes_, 1);
  EXPECT_EQ(messages_, (Strings{"failed to read the file specified in VELKIN_CONFIG_PATH: /nonexistent/vlk-config: "
                                "No such file or directory (os error 2)"}));
  write("# only a comment\n\n");
  ASSERT_TRUE(parse({"foo"}));
  EXPECT_EQ(passes_, 1);
  EXPECT_TRUE(messages_.empty());
  setenv("VELKIN_CONFIG_PATH", "", 1);
  ASSERT_TRUE(parse({"foo"}));
  EXPECT_EQ(passes_, 1);
  // A directory cannot be read: the same message, with the read error alone.
  setenv("VELKIN_CONFIG_PATH", "/tmp", 1);
  ASSERT_TRUE(parse({"foo"}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "failed to read the file specified in VELKIN_CONFIG_PATH: Is a directory (os error 21)");
}

TEST_F(ConfigFile, HelpOrVersionFromTheFileIsIgnored) {
  write("--help\n-V\n--pcre2-version\n");
  auto a = parse({"foo"});
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->special.has_value());
  EXPECT_EQ(a->positional, (Strings{"foo"}));
}

// configure runs after a pass that succeeded; here the first one fails, so it is not called at
// all.
TEST_F(ConfigFile, CommandLineErrorStopsBeforeTheFile) {
  write("--hidden\n");
  auto a = parse({"--zzzzzz"});
  ASSERT_FALSE(a);
  EXPECT_EQ(passes_, 0);
}

}  // namespace
}  // namespace vlk::flags
