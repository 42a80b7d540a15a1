// The directory ignore matcher through whole walks: precedence between rule sources,
// repositories, parent directories, worktrees, hidden files.
#include "ignore/dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ignore/walk_builder.h"
#include "ignore/walk_parallel.h"
#include "ignore/walk_test_util.h"

namespace ignore {
namespace {

using testing::collect;
using testing::sorted;
using testing::TempDir;
using V = std::vector<std::string>;

// One directory tree, one walker setup and the files the walk must find. The first '@' in a file's
// contents stands for the temp directory's path, for rules files that need an absolute path.
struct Scenario {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // path, contents ("/" ending: dir)
  const char* root;                                        // relative to the temp dir
  std::function<void(WalkerBuilder&, const TempDir&)> setup;
  V want;  // files (not directories) found, relative to the root
};

// The collected paths are relative to `root`, with "." for the root itself, so each is joined to
// `root` again before the file system is asked whether it is a directory. Sorting makes the result
// independent of the walk order.
V files_of(const testing::Collected& c, const TempDir& t, const std::string& root) {
  V out;
  for (const auto& p : c.paths) {
    std::string full = root + (p == "." ? "" : "/" + p);
    if (!std::filesystem::is_directory(full)) out.push_back(p);
  }
  (void)t;
  return sorted(out);
}

TEST(IgnoreDir, Precedence) {
  testing::IsolatedHome home;
  auto none = [](WalkerBuilder&, const TempDir&) {};
  // Together the cases pin an order of strength. Overrides beat hidden-file and gitignore rules,
  // and a type selection beats a gitignore whitelist. A .ignore beats a .gitignore even from a
  // shallower directory; within .gitignore files the deeper one wins. Files given through
  // add_ignore come after the per-directory ones.
  const Scenario scenarios[] = {
      {"gitignore outside a repository does nothing",
       {{"r/.gitignore", "a\n"}, {"r/a", ""}, {"r/.ignore", "b\n"}, {"r/b", ""}, {"r/c", ""}},
       "r",
       none,
       {"a", "c"}},
      {"without require_git a gitignore applies anywhere",
       {{"r/.gitignore", "a\n"}, {"r/a", ""}, {"r/.ignore", "b\n"}, {"r/b", ""}, {"r/c", ""}},
       "r",
       [](WalkerBuilder& b, const TempDir&) { b.require_git(false); },
       {"c"}},
      {"a .jj directory marks a repository",
       {{"r/.jj/", ""}, {"r/.gitignore", "a\n"}, {"r/a", ""}, {"r/c", ""}},
       "r",
       none,
       {"c"}},
      {"above the repository top only .ignore applies",
       {{"p/.gitignore", "a\n"},
        {"p/.ignore", "b\n"},
        {"p/r/.git/", ""},
        {"p/r/a", ""},
        {"p/r/b", ""},
        {"p/r/c", ""}},
       "p/r",
       none,
       {"a", "c"}},
      {"no parent rules when parent_dirs is off",
       {{"p/.ignore", "b\n"}, {"p/r/.git/", ""}, {"p/r/b", ""}, {"p/r/c", ""}},
       "p/r",
       [](WalkerBuilder& b, const TempDir&) { b.parent_dirs(false); },
       {"b", "c"}},
      {".ignore whitelist beats .gitignore in the same directory",
       {{"r/.git/", ""},
        {"r/.gitignore", "*.log\n"},
        {"r/.ignore", "!keep.log\n"},
        {"r/keep.log", ""},
        {"r/a.log", ""}},
       "r",
       none,
       {"keep.log"}},
      {"a deeper .gitignore whitelist beats a shallower ignore",
       {{"r/.git/", ""},
        {"r/.gitignore", "*.log\n"},
        {"r/d/.gitignore", "!keep.log\n"},
        {"r/d/keep.log", ""},
        {"r/d/a.log", ""}},
       "r",
       none,
       {"d/keep.log"}},
      {"a shallower .ignore beats a deeper .gitignore whitelist",
       {{"r/.git/", ""},
        {"r/.ignore", "*.log\n"},
        {"r/d/.gitignore", "!keep.log\n"},
        {"r/d/keep.log", ""},
        {"r/d/a.log", ""}},
       "r",
       none,
       {}},
      {"the last explicit ignore file decides, per-directory files first",
       {{"r/.git/", ""},
        {"r/x1", ""},
        {"r/x2", ""},
        {"r/x3", ""},
        {"r/.gitignore", "!x3\n"},
        {"e1", "x*\n"},
        {"e2", "!x2\n"}},
       "r",
       [](WalkerBuilder& b, const TempDir& t) {
         // The order of the two calls matters. x1 matches only "x*" from e1 and is dropped; x2 is
         // brought back by "!x2" in e2, which was added later; x3 is kept because the directory's
         // own "!x3" is asked before either file.
         EXPECT_FALSE(b.add_ignore(t.join("e1")).has_value());
         EXPECT_FALSE(b.add_ignore(t.join("e2")).has_value());
       },
       {"x2", "x3"}},
      {"an include override beats hidden and gitignore",
       {{"r/.git/", ""},
        {"r/.gitignore", "*.rs\n"},
        {"r/.h.rs", ""},
        {"r/a.rs", ""},
        {"r/b.c", ""}},
       "r",
       [](WalkerBuilder& b, const TempDir& t) {
         // With "*.rs" as an include, .h.rs survives although it is hidden and matches the
         // gitignore, while b.c is dropped for not matching the include.
         b.overrides(*OverrideMatcher::build(t.path(), {"*.rs"}, {}, false));
       },
       {".h.rs", "a.rs"}},
      {"type selection beats a gitignore whitelist; directories are not typed",
       {{"r/.git/", ""}, {"r/.gitignore", "!*.c\n"}, {"r/a.c", ""}, {"r/sub/b.py", ""}},
       "r",
       [](WalkerBuilder& b, const TempDir&) {
         // Selecting "py" drops a.c even though "!*.c" whitelists it. The directory `sub` has no
         // Python name but must still be entered, or sub/b.py would not be found.
         TypeMatcherBuilder tb;
         tb.add_default_types().select("py");
         b.types(*tb.build());
       },
       {"sub/b.py"}},
      {"info/exclude of a worktree through gitdir and commondir",
       {{"main/.git/info/exclude", "a\n"},
        {"main/.git/worktrees/w/commondir", "../..\n"},
        {"w/.git", "gitdir: @/main/.git/worktrees/w\n"},
        {"w/a", ""},
        {"w/b", ""}},
       "w",
       none,
       {"b"}},
      {"a .git file without the gitdir prefix gives no exclude rules",
       {{"w/.git", "nonsense\n"}, {"w/.gitignore", "b\n"}, {"w/a", ""}, {"w/b", ""}},
       "w",
       none,
       {"a"}},
      {"hidden files are shown on request; custom ignore files apply",
       {{"r/.h", ""}, {"r/.vlkignore", "x\n"}, {"r/x", ""}, {"r/y", ""}},
       "r",
       [](WalkerBuilder& b, const TempDir&) {
         // With hidden files shown, the rule file .vlkignore turns up in the result itself, while
         // its rule "x" removes r/x.
         b.hidden(false).add_custom_ignore_filename(".vlkignore");
       },
       {".h", ".vlkignore", "y"}},
      {"case-insensitive ignore files",
       {{"r/.ignore", "*.LOG\n"}, {"r/a.log", ""}, {"r/b", ""}},
       "r",
       [](WalkerBuilder& b, const TempDir&) { b.ignore_file_case_insensitive(true); },
       {"b"}},
  };
  for (const Scenario& sc : scenarios) {
    TempDir t;
    for (auto [path, contents] : sc.files) {
      std::string p = path;
      // A trailing slash asks for an empty directory, such as "r/.git/", which is enough to mark a
      // repository; the contents are not used.
      if (!p.empty() && p.back() == '/') {
        t.mkdir(p);
        continue;
      }
      std::string text = contents;
      // For the worktree case this turns "gitdir: @/main/.git/worktrees/w" into an absolute path.
      // From there commondir's "../.." leads to main/.git, whose info/exclude holds the rule that
      // drops w/a.
      if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, t.path());
      t.write(p, text);
    }
    std::string root = t.join(sc.root);
    WalkerBuilder b(root);
    // Set before sc.setup runs, so that a scenario can still replace it.
    b.current_dir(t.path());
    sc.setup(b, t);
    auto c = collect(b.build(), root);
    // No scenario may report a walk error, and that includes the one whose .git file is nonsense.
    // The inner condition keeps errors[0] from being read when the list is empty.
    EXPECT_TRUE(c.errors.empty()) << sc.name << ": " << (c.errors.empty() ? "" : c.errors[0]);
    EXPECT_EQ(files_of(c, t, root), sc.want) << sc.name;
  }
}

// Drives the matcher directly, without a walker: a root matcher, then the parents of `r`, then `r`
// itself as a child. The verdicts are asked of that last node.
TEST(IgnoreDir, MatchedVerdictsAndDebug) {
  testing::IsolatedHome home;
  TempDir t;
  t.mkdir("r/.git");
  t.write("r/.gitignore", "*.log\n");
  IgnoreBuilder ib;
  Ignore root = ib.build(t.path());
  auto [parents, perr] = root.add_parents(t.join("r"));
  EXPECT_FALSE(perr.has_value());
  auto [node, err] = parents.add_child(t.join("r"));
  EXPECT_FALSE(err.has_value());
  EXPECT_TRUE(node.in_repository());
  IgnoreVerdict v = node.matched(t.join("r/x.log"), false);
  ASSERT_TRUE(v.is_ignore());
  EXPECT_EQ(v.debug(), "Ignore(IgnoreMatch(Gitignore(Glob { from: Some(\"" +
                           t.join("r/.gitignore") +
                           "\"), original: \"*.log\", actual: \"**/*.log\", is_whitelist: false, "
                           "is_only_dir: false })))");
  EXPECT_TRUE(node.matched(t.join("r/x.txt"), false).is_none());
  // No rule in the .gitignore matches .env, so the true result comes from its leading dot alone.
  DirEntry hidden(DirEntry::Source::Listing, t.join("r/.env"), platform::FileType::Regular, 1,
                  false);
  EXPECT_TRUE(node.match_entry(hidden));
  // This name also starts with a dot, but the byte 0xFF never occurs in valid UTF-8. Such an entry
  // is not treated as hidden, so match_entry gives false.
  DirEntry not_utf8(DirEntry::Source::Listing, t.join("r/.\xff"), platform::FileType::Regular, 1,
                    false);
  EXPECT_FALSE(node.match_entry(not_utf8));
}

TEST(IgnoreDir, RelativeRootsAndDotSlash) {
  testing::IsolatedHome home;
  TempDir t;
  t.mkdir("r/.git");
  // The leading slash anchors the rule at `r`. When the walk starts at "sub", the rule comes from
  // a parent directory, and the entry must still be matched as sub/a, not as a.
  t.write("r/.gitignore", "/sub/a\n");
  t.write("r/sub/a", "");
  t.write("r/sub/b", "");
  // The roots below are relative, so the process itself has to stand in `r`.
  ASSERT_EQ(::chdir(t.join("r").c_str()), 0);
  // "./" strips to an empty root, which must behave like ".".
  for (const char* root : {".", "./", "./sub", "sub"}) {
    WalkerBuilder b(root);
    auto c = collect(b.build(), "");
    // The spelling of the collected paths varies with the root's, so only their ends are compared.
    // The length test comes first because a shorter path would make the unsigned subtraction wrap
    // and substr throw.
    auto ends_with = [&](const char* suffix) {
      return std::any_of(c.paths.begin(), c.paths.end(), [&](const std::string& p) {
        return p.size() >= std::strlen(suffix) &&
               p.substr(p.size() - std::strlen(suffix)) == suffix;
      });
    };
    EXPECT_FALSE(ends_with("sub/a")) << root;
    EXPECT_TRUE(ends_with("sub/b")) << root;
    EXPECT_TRUE(c.errors.empty()) << root;
  }
  // Leaves the temp directory before `t` is destroyed, and gives later tests a working directory
  // that still exists.
  ASSERT_EQ(::chdir("/"), 0);
}

TEST(IgnoreDir, BadRulesRideOnTheDirectory) {
  testing::IsolatedHome home;
  TempDir t;
  t.mkdir("r/.git");
  t.write("r/d/.gitignore", "{x\n*.log\n");
  t.write("r/d/a.log", "");
  t.write("r/d/b", "");
  WalkerBuilder b(t.join("r"));
  auto c = collect(b.build(), t.join("r"));
  // The parse error arrives attached to a directory entry, not as a failed walk result.
  ASSERT_EQ(c.entry_errors.size(), 1u);
  EXPECT_NE(c.entry_errors[0].find("line 1: error parsing glob '{x'"), std::string::npos);
  EXPECT_EQ(files_of(c, t, t.join("r")), (V{"d/b"}));
}

}  // namespace
}  // namespace ignore

namespace ignore {
namespace {

// Roots that share parent directories share the cached parent nodes; each root's paths
// must still be re-based onto that root's own absolute path.
TEST(IgnoreDir, SharedParentsRebasePerRoot) {
  testing::IsolatedHome home;
  TempDir t;
  // Anchored at `p`, this rule names only p/r2/x. The file of the same name in r1 must stay, which
  // would go wrong if one root's paths were matched as if they lay below the other.
  t.write("p/.ignore", "/r2/x\n");
  t.write("p/r1/x", "");
  t.write("p/r2/x", "");
  t.write("p/r2/y", "");
  WalkerBuilder b(t.join("p/r1"));
  b.add(t.join("p/r2"));
  auto c = collect(b.build(), t.join("p"));
  // Both roots are listed themselves, since this compares all collected paths and not just files.
  // p/.ignore is not among them because `p` is never walked, only read for its rules.
  EXPECT_EQ(testing::sorted(c.paths), (V{"r1", "r1/x", "r2", "r2/y"}));

  // The same two roots again with two threads, which must give the same set whichever root is
  // reached first.
  WalkerBuilder par(t.join("p/r1"));
  par.add(t.join("p/r2")).threads(2);
  std::mutex mu;
  V got;
  par.build_parallel().run([&] {
    return make_visitor([&](WalkResult r) {
      // All visitors append to the one `got`, so each push is made under the lock. Entries arrive
      // in no fixed order, hence the sort before comparing.
      std::lock_guard lock(mu);
      if (r) got.push_back(testing::relative(r->path(), t.join("p")));
      return WalkControl::Continue;
    });
  });
  EXPECT_EQ(testing::sorted(got), (V{"r1", "r1/x", "r2", "r2/y"}));
}

}  // namespace
}  // namespace ignore
