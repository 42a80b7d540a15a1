// Tests of the PATH look-up and the decompression rules that use it.
#include "cli/program_path.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/decompress.h"

namespace quenn_cli {
namespace {

// A temporary directory tree and a PATH that is restored afterwards.
class PathFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/vlk_path_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // saved_ stays without a value when PATH was unset, which lets TearDown tell an unset variable
    // from an empty one.
    if (const char* p = getenv("PATH")) saved_ = p;
  }
  void TearDown() override {
    if (saved_) setenv("PATH", saved_->c_str(), 1); else unsetenv("PATH");
    std::string cmd = "rm -rf '" + root_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string mkdir_in(const std::string& rel) {
    std::string p = root_ + "/" + rel;
    mkdir(p.c_str(), 0755);
    return p;
  }
  std::string file_in(const std::string& rel, mode_t mode) {
    std::string p = root_ + "/" + rel;
    // Stands in for a decompressor: writes its last argument's content.
    std::ofstream(p) << "#!/bin/sh\nfor a; do last=$a; done\nexec /bin/cat -- \"$last\"\n";
    // The temporary stream above ended with its statement, so the script is written and closed by
    // now. chmod then sets the exact mode, which the umask does not reduce.
    chmod(p.c_str(), mode);
    return p;
  }
  std::string root_;
  std::optional<std::string> saved_;
};

TEST_F(PathFixture, LookUp) {
  std::string a = mkdir_in("a"), b = mkdir_in("b"), c = mkdir_in("c");
  mkdir_in("a/tool");               // a directory named like the program: skipped
  file_in("b/tool", 0644);          // not executable: skipped
  std::string want = file_in("c/tool", 0755);
  // The leading and doubled colons give empty entries that have to be skipped. The last entry ends
  // in a slash, so the expected path also shows that no second slash is added.
  setenv("PATH", ("::" + a + ":" + b + "::" + c + "/").c_str(), 1);
  EXPECT_EQ(find_program_on_path("tool").value(), c + "/tool");
  (void)want;
  // Neither this name nor the next needs to exist: a slash ends the look-up before PATH or the
  // disk is consulted.
  EXPECT_EQ(find_program_on_path("sub/tool").value(), "sub/tool");  // has a "/": as given
  EXPECT_EQ(find_program_on_path("/abs/tool").value(), "/abs/tool");
  auto missing = find_program_on_path("nothere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "nothere: could not find executable in PATH");
  unsetenv("PATH");
  EXPECT_EQ(find_program_on_path("tool").error().display(), "system PATH environment variable not found");
}

TEST_F(PathFixture, DecompressionRulesByFileName) {
  std::string bin = mkdir_in("bin");
  file_in("bin/gzip", 0755);
  file_in("bin/xz", 0755);
  // PATH holds this one directory, so programs installed on the machine cannot add rules and
  // change the count below.
  setenv("PATH", bin.c_str(), 1);
  auto rules = DecompressionRulesBuilder::with_defaults().build();
  ASSERT_TRUE(rules);
  // Only the rules whose programs exist are kept.
  EXPECT_EQ(rules->rules().size(), 5u);  // gz, tgz, xz, txz, lzma
  struct Case {
    const char* path;
    const char* program;  // nullptr: no rule
  };
  // notes.GZ shows that letter case counts, and gz that a bare suffix is not enough to match.
  const Case cases[] = {
      {"notes.tar.gz", "gzip"}, {"dir/a.tgz", "gzip"}, {"x.xz", "xz"}, {"x.lzma", "xz"},
      {"notes.GZ", nullptr},    {"x.z", nullptr},      {"x.bz2", nullptr}, {"gz", nullptr},
  };
  for (const auto& c : cases) {
    const DecompressionCommand* r = rules->rule_for(c.path);
    EXPECT_EQ(rules->matches(c.path), c.program != nullptr) << c.path;
    if (c.program) {
      ASSERT_NE(r, nullptr) << c.path;
      EXPECT_EQ(r->program, bin + "/" + c.program);
    }
  }
  // The table checks programs and not arguments, so the explicit format of the lzma rule is tested
  // here.
  EXPECT_EQ(rules->rule_for("x.lzma")->arguments, (std::vector<std::string>{"--format=lzma", "-d", "-c"}));

  // The rule added later wins when two match.
  auto two = DecompressionRulesBuilder().add_rule("*.gz", {"gzip", "-d"}).add_rule("*z", {"xz", "-d"}).build();
  ASSERT_TRUE(two);
  EXPECT_EQ(two->rule_for("a.gz")->program, bin + "/xz");
  // The globs contain no slash, yet they have to match a path with a directory in front.
  EXPECT_EQ(two->rule_for("dir/a.gz")->program, bin + "/xz");
  // An unclosed bracket makes the glob invalid, and that fails the whole build instead of dropping
  // the one rule.
  EXPECT_FALSE(DecompressionRulesBuilder().add_rule("a[", {"gzip"}).build().has_value());

  unsetenv("PATH");
  // Without PATH none of the default programs can be found, which is not an error: the build
  // succeeds with no rules.
  EXPECT_TRUE(DecompressionRulesBuilder::with_defaults().build()->rules().empty());
}

TEST_F(PathFixture, DecompressingReaderRunsRuleOrReadsFile) {
  std::string bin = mkdir_in("bin");
  file_in("bin/gzip", 0755);
  setenv("PATH", bin.c_str(), 1);
  // The leading dash could be taken for an option. The script hands its last argument to cat after
  // "--", so the content comes back if the name arrives as the last argument.
  std::ofstream(root_ + "/-odd.gz") << "payload\n";
  std::ofstream(root_ + "/plain.txt") << "plain\n";
  DecompressingReaderBuilder builder;
  builder.process_builder().stderr_thread(true);
  // The loop uses relative names, since a full path would hide the leading dash of -odd.gz.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  for (auto [path, want, proc] : {std::tuple{"-odd.gz", "payload\n", true}, {"plain.txt", "plain\n", false}}) {
    auto reader = builder.build(path);
    ASSERT_TRUE(reader) << path;
    EXPECT_EQ(reader->is_process(), proc);
    std::string got;
    char buf[64];
    for (;;) {
      auto n = reader->read(buf);
      ASSERT_TRUE(n) << n.error().display();
      // Zero marks the end of the data; until then each read adds at most 64 bytes to got.
      if (*n == 0) break;
      got.append(buf, *n);
    }
    EXPECT_TRUE(reader->close());
    EXPECT_EQ(got, want);
  }
  // No rule applies to this name, so the file is read directly and its absence shows at build,
  // before any read.
  EXPECT_FALSE(builder.build("missing.txt"));
}

}  // namespace
}  // namespace quenn_cli
