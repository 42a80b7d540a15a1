// Finding the global excludes file through git configuration.
#include "ignore/global_excludes.h"

#include <gtest/gtest.h>

#include "ignore/test_util.h"

namespace ignore {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Checks where the global excludes file is looked for and how it is compiled. The tests clear
// USERPROFILE and set HOME, so the home directory is known. The first one parses configuration
// text without files; the others build a small home in a temporary directory and add files step by
// step, so the order of the writes matters.
TEST(GlobalExcludes, FromConfigText) {
  ScopedEnv up("USERPROFILE", nullptr);
  ScopedEnv home("HOME", "/h");
  struct Case {
    const char* text;
    std::optional<std::string> want;
  } cases[] = {
      {"[core]\nexcludesfile = ~/.gitignore_global\n", "/h/.gitignore_global"},
      {"[core]\n    excludesFile = \"C:/x/ignore\"\n", "C:/x/ignore"},
      {"[core]\n\tEXCLUDESFILE=/abs\r\n", "/abs"},
      {"[core]\nexcludesfile = my file\n", std::nullopt},
      {"[user]\nname = x\n", std::nullopt},
      {"[other]\nexcludesfile = /first\n[core]\nexcludesfile = /second\n", "/first"},
      {"excludesfile = ~/a~b\n", "/h/a/hb"},
  };
  for (const Case& c : cases) EXPECT_EQ(excludes_file_from_git_config(c.text), c.want) << c.text;
}

TEST(GlobalExcludes, SearchOrder) {
  TempDir t;
  ScopedEnv up("USERPROFILE", nullptr);
  ScopedEnv home("HOME", t.join("home").c_str());
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "");  // empty counts as unset
    EXPECT_EQ(global_excludes_path(), t.join("home/.config/git/ignore"));
    t.write("home/.config/git/config", "[core]\nexcludesfile = /from-xdg\n");
    EXPECT_EQ(global_excludes_path(), "/from-xdg");
    // The earlier git/config is still there, so this shows that .gitconfig goes first.
    t.write("home/.gitconfig", "[core]\nexcludesfile = ~/g\n");
    EXPECT_EQ(global_excludes_path(), t.join("home/g"));
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", t.join("xdg").c_str());
  // This overwrites the setting, so the search goes on to xdg, which has no config file and gives
  // its default path. home/.config is not consulted, though its setting remains.
  t.write("home/.gitconfig", "[user]\n");
  EXPECT_EQ(global_excludes_path(), t.join("xdg/git/ignore"));
}

TEST(GlobalExcludes, Matcher) {
  TempDir t;
  ScopedEnv up("USERPROFILE", nullptr);
  ScopedEnv home("HOME", t.join("home").c_str());
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_TRUE(build_global_matcher(t.path(), false).is_empty());  // no file: empty
  t.write("home/.config/git/ignore", "*.tmp\n{bad\n/anchored\n");
  GitignoreMatcher m = build_global_matcher(t.path(), false);
  EXPECT_EQ(m.len(), 2u);  // the bad line is only logged
  EXPECT_TRUE(m.matched(t.join("a/b.tmp"), false).is_ignore());
  // The absolute path first loses the base directory, leaving "anchored"; the next path keeps "a/"
  // and misses.
  EXPECT_TRUE(m.matched(t.join("anchored"), false).is_ignore());
  EXPECT_TRUE(m.matched(t.join("a/anchored"), false).is_none());
  EXPECT_TRUE(build_global_matcher(std::nullopt, false).is_empty());
}

}  // namespace
}  // namespace ignore
