// Tests of the walker settings made from the arguments, by walking a small tree.
#include "core/flags/make_walk_builder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/flags/parse.h"
#include "ignore/walk.h"

namespace vlk::flags {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a fresh temporary tree in which ignored.txt and vlkignored.txt are each hidden
// by a different ignore file, so a listing shows which kind of rule was in force. The tree is
// removed after the test.
class WalkFromArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/vlk_walkargs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    mkdir((dir_ + "/tree").c_str(), 0755);
    mkdir((dir_ + "/tree/.git").c_str(), 0755);  // a repository, so .gitignore applies
    put("tree/.gitignore", "ignored.txt\n");
    put("tree/.vlkignore", "vlkignored.txt\n");
    for (const char* f : {"a.txt", "B.txt", "kept.txt", "ignored.txt", "vlkignored.txt", ".hidden"}) put(std::string("tree/") + f, "x\n");
    // Lies outside tree/ under a name of its own, so its rule applies only when a test passes it
    // with --ignore-file.
    put("extra-ignore", "kept.txt\n");
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // The temporary stream is closed at the end of the statement, which flushes the content before
  // the walk reads it.
  void put(const std::string& rel, const std::string& content) { std::ofstream(dir_ + "/" + rel) << content; }

  // The files walked under tree/, relative to it, in walk order (sorted unless `keep_order`).
  Strings walk(Strings args, bool keep_order = false) {
    // In this mode no pattern is expected, so the positional argument added below is the root to
    // walk.
    args.insert(args.begin(), "--files");
    args.push_back(dir_ + "/tree");
    LowLevelArgs low;
    EXPECT_TRUE(parse_into(args, low));
    HiArgsEnv env = HiArgsEnv::system();
    env.current_dir = [d = dir_] { return base::Result<std::string>(d); };
    auto h = HighLevelArgs::from_low_level(std::move(low), env);
    EXPECT_TRUE(h.has_value()) << h.error().display();
    // Cleared on each call, so the notices are those of the latest walk.
    notices_.clear();
    ignore::Walker w = make_walk_builder(*h, sink()).build();
    Strings out;
    const std::string prefix = dir_ + "/tree/";
    while (auto r = w.next()) {
      if (!r->has_value()) continue;
      const ignore::DirEntry& e = **r;
      // Directories are dropped, the root among them, which is why the -d 0 case expects an empty
      // list.
      if (e.file_type() != platform::FileType::Regular) continue;
      out.push_back(e.path().substr(prefix.size()));
    }
    // The order is by bytes: B.txt comes before a.txt because 'B' is 66 and 'a' is 97.
    if (!keep_order) std::sort(out.begin(), out.end());
    return out;
  }
  // The sink captures this, so it must not outlive the fixture.
  IgnoreNoticeSink sink() {
    return [this](const std::string& m) { notices_.push_back(m); };
  }
  std::string dir_;
  Strings notices_;
};

TEST_F(WalkFromArgs, IgnoreSwitchesAndFiles) {
  const std::string extra = dir_ + "/extra-ignore";
  struct Case {
    Strings args;
    Strings want;
  };
  // --no-ignore and -u drop the rules found in the tree but keep files named with --ignore-file,
  // so kept.txt disappears; --no-ignore-files is needed to drop those too. A -g pattern outranks
  // the ignore files, so *.txt brings back ignored.txt and vlkignored.txt, while !a.txt still
  // removes a.txt.
  const Case cases[] = {
      {{}, {"B.txt", "a.txt", "kept.txt"}},
      {{"--no-ignore"}, {"B.txt", "a.txt", "ignored.txt", "kept.txt", "vlkignored.txt"}},
      {{"-u"}, {"B.txt", "a.txt", "ignored.txt", "kept.txt", "vlkignored.txt"}},
      {{"--no-ignore", "--ignore-file", extra}, {"B.txt", "a.txt", "ignored.txt", "vlkignored.txt"}},
      {{"-u", "--ignore-file", extra}, {"B.txt", "a.txt", "ignored.txt", "vlkignored.txt"}},
      {{"--no-ignore", "--no-ignore-files", "--ignore-file", extra},
       {"B.txt", "a.txt", "ignored.txt", "kept.txt", "vlkignored.txt"}},
      {{"--ignore-file", dir_ + "/missing"}, {"B.txt", "a.txt", "kept.txt"}},
      {{"--no-ignore-dot"}, {"B.txt", "a.txt", "kept.txt", "vlkignored.txt"}},
      {{"--no-ignore-vcs"}, {"B.txt", "a.txt", "ignored.txt", "kept.txt"}},
      {{"--hidden"}, {".gitignore", ".hidden", ".vlkignore", "B.txt", "a.txt", "kept.txt"}},
      {{"-d", "0"}, {}},
      {{"-g", "*.txt", "-g", "!a.txt"}, {"B.txt", "ignored.txt", "kept.txt", "vlkignored.txt"}},
      {{"--type-add", "hid:.hidden", "-t", "hid", "--hidden"}, {".hidden"}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.args), c.want) << testing::PrintToString(c.args);
  // Walked once more because the later cases in the table have cleared the notices.
  walk({"--ignore-file", dir_ + "/missing"});
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_NE(notices_[0].find("missing"), std::string::npos) << notices_[0];
}

TEST_F(WalkFromArgs, SortByPathOrdersTheWalkByBytes) {
  // The walk order is kept here, so the walker's own sorter is tested and not the sort in walk().
  EXPECT_EQ(walk({"--sort", "path"}, true), (Strings{"B.txt", "a.txt", "kept.txt"}));
  LowLevelArgs low;
  ASSERT_TRUE(parse_into({"--files", "--sortr", "path", dir_}, low));
  auto h = HighLevelArgs::from_low_level(std::move(low));
  ASSERT_TRUE(h);
  EXPECT_FALSE(make_walk_builder(*h, sink()).settings().sorter.has_value());
}

TEST_F(WalkFromArgs, LimitsAndThreads) {
  LowLevelArgs low;
  // The x is the pattern. The same root is given twice to show that duplicates are kept, and 1K
  // becomes 1024.
  ASSERT_TRUE(parse_into({"x", "-j3", "--max-filesize", "1K", "-L", "--one-file-system", "-d", "4", dir_, dir_}, low));
  auto h = HighLevelArgs::from_low_level(std::move(low));
  ASSERT_TRUE(h);
  ignore::WalkerBuilder b = make_walk_builder(*h, sink());
  const ignore::WalkSettings& s = b.settings();
  EXPECT_EQ(s.roots, (Strings{dir_, dir_}));
  EXPECT_EQ(s.threads, 3u);
  EXPECT_EQ(s.max_filesize, 1024u);
  EXPECT_EQ(s.max_depth, 4u);
  EXPECT_TRUE(s.follow_links);
  EXPECT_TRUE(s.same_file_system);
}

}  // namespace
}  // namespace vlk::flags
