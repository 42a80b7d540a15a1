// The walker's file list against git's own list of files that its ignore rules keep, over
// fixed and generated repositories in temporary directories.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "base/testing/need.h"
#include "ignore/walk_builder.h"
#include "ignore/walk_test_util.h"

namespace ignore {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using V = std::vector<std::string>;

// The shell returns zero only if git could be found and run; its output is discarded.
bool have_git() { return std::system("git --version >/dev/null 2>&1") == 0; }

// Every name must end in a NUL, as the output of git's -z does: "a\0b\0" gives {a, b}, and
// anything after the last NUL is dropped. Names with spaces need no unquoting this way. The set
// removes duplicates and orders the names.
std::set<std::string> split_nul(const std::string& out) {
  std::set<std::string> files;
  std::size_t start = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == 0) {
      files.insert(out.substr(start, i - start));
      start = i + 1;
    }
  }
  return files;
}

// Git's files that its ignore rules keep: untracked and tracked ones, less tracked files
// that the rules ignore (git lists those only because they are tracked).
V git_files(const std::string& repo) {
  // The path is put between single quotes for the shell, so it must not contain one itself.
  std::string cd = "cd '" + repo + "' && ";
  // --others lists the untracked files and --cached the tracked ones; --exclude-standard applies
  // .gitignore, info/exclude and the global excludes to the untracked ones.
  std::set<std::string> all =
      split_nul(testing::run(cd + "git ls-files -z --others --cached --exclude-standard"));
  // With --cached, --ignored turns the selection round and lists the tracked files that match an
  // ignore rule. The walker knows nothing of the index, so these must be taken out before
  // comparing.
  std::set<std::string> tracked_ignored =
      split_nul(testing::run(cd + "git ls-files -z --cached --ignored --exclude-standard"));
  V files;
  // Iterating over the set yields sorted names, which lets the caller compare the vector directly
  // with the sorted one from walker_files.
  for (const auto& f : all)
    if (!tracked_ignored.count(f)) files.push_back(f);
  return files;
}

// Zero threads selects the sequential Walker, any other number the parallel one. Both branches
// fill the same kind of list, so one expectation serves for both.
V walker_files(const std::string& repo, unsigned threads) {
  WalkerBuilder b(repo);
  // Git lists dot files like any others, so the hidden rule is switched off. The repository's own
  // .git then has to be filtered out by name, because git never lists it. For a path without a
  // slash, rfind gives npos and adding 1 wraps to 0, so the whole path is compared.
  b.hidden(false).current_dir(repo).filter_entry(
      [](const DirEntry& e) { return e.path().substr(e.path().rfind('/') + 1) != ".git"; });
  V files;
  if (threads == 0) {
    Walker w = b.build();
    while (auto r = w.next()) {
      EXPECT_TRUE(r->has_value()) << r->error().display();
      // Directories are left out because git's list names files only.
      if (r->has_value() && !(*r)->is_dir()) files.push_back(testing::relative((*r)->path(), repo));
    }
  } else {
    std::mutex mu;
    b.threads(threads).build_parallel().run([&] {
      return make_visitor([&](WalkResult r) {
        EXPECT_TRUE(r.has_value()) << r.error().display();
        // The visitors share `files`, so the lock is held while adding to it. Each result belongs
        // to its own call and can be checked before locking.
        std::lock_guard lock(mu);
        if (r && !r->is_dir()) files.push_back(testing::relative(r->path(), repo));
        return WalkControl::Continue;
      });
    });
  }
  return testing::sorted(files);
}

// A fresh git repository with its own home directory. The member order matters: `home` must exist
// before `h` takes its path, and destruction in reverse order ends the environment settings before
// the directories go.
struct Repo {
  TempDir home;
  TempDir dir;
  ScopedEnv up{"USERPROFILE", nullptr};
  ScopedEnv h{"HOME", home.path().c_str()};
  ScopedEnv x{"XDG_CONFIG_HOME", nullptr};
  // Keeps git from reading the system-wide configuration, so that a machine's own excludes cannot
  // change the expected list.
  ScopedEnv nosys{"GIT_CONFIG_NOSYSTEM", "1"};
  std::string repo() const { return dir.join("repo"); }
  // The body runs after all members are initialized, so git init already sees the environment set
  // above.
  Repo() {
    dir.mkdir("repo");
    testing::run("cd '" + repo() + "' && git init -q .");
  }
  // Git is asked once, and both walkers must agree with that answer. `what` only labels a failure.
  void check(const char* what) {
    V want = git_files(repo());
    EXPECT_EQ(walker_files(repo(), 0), want) << what << " (sequential)";
    EXPECT_EQ(walker_files(repo(), 4), want) << what << " (parallel)";
  }
};

TEST(GitDifferential, FixedRepositories) {
  VLK_NEED(have_git(), "git");
  {
    Repo r;
    // Some of what the rules cover: "/local" is anchored, so src/local goes but src/deep/local
    // stays; "!y.c" in the deepest file brings back src/deep/y.c against "*.c" one level up; the
    // backslash before #hash makes it a pattern and not a comment.
    const std::pair<const char*, const char*> files[] = {
        {".gitignore",
         "*.log\n!important.log\nbuild/\n/root-only\ndoc/**/*.txt\n**/tmp\n\\#hash\n"},
        {"a.log", ""},
        {"important.log", ""},
        {"build/out", ""},
        {"src/build/out2", ""},
        {"root-only", ""},
        {"src/root-only", ""},
        {"doc/x/y.txt", ""},
        {"doc/y.txt", ""},
        {"doc/y.md", ""},
        {"tmp/f", ""},
        {"a/tmp/g", ""},
        {"#hash", ""},
        {"keep", ""},
        {"src/.gitignore", "*.c\n!main.c\n/local\n"},
        {"src/x.c", ""},
        {"src/main.c", ""},
        {"src/local", ""},
        {"src/deep/local", ""},
        {"src/deep/y.c", ""},
        {"src/deep/.gitignore", "!y.c\n"},
        {".hidden", ""},
        {"sp ace", ""},
    };
    for (auto [p, c] : files) r.dir.write(std::string("repo/") + p, c);
    r.check("nested rules");
  }
  {
    Repo r;
    // There is no .gitignore in this repository, so info/exclude alone decides.
    r.dir.write("repo/.git/info/exclude", "*.tmp\nvendor/\n");
    r.dir.write("repo/a.tmp", "");
    r.dir.write("repo/vendor/x", "");
    r.dir.write("repo/b", "");
    r.dir.write("repo/sub/vendor", "");  // a file: a directory rule does not apply
    r.check("info/exclude");
  }
  {
    Repo r;
    r.dir.write("repo/.gitignore", "*.log\n");
    r.dir.write("repo/tracked.log", "");
    r.dir.write("repo/tracked.c", "");
    r.dir.write("repo/new.log", "");
    r.dir.write("repo/new.c", "");
    // Without -f git refuses to add tracked.log, which matches "*.log". It is then tracked but
    // ignored, so git_files removes it and the walker must drop it too.
    testing::run("cd '" + r.repo() + "' && git add -f tracked.log tracked.c");
    r.check("tracked files");
  }
  {
    Repo r;
    // The tilde resolves through HOME, which points to the temporary home, so the walker has to
    // read this setting and expand it as git does.
    r.home.write(".gitconfig", "[core]\n\texcludesFile = ~/global-ignore\n");
    // In a global file a leading slash anchors at the top of the repository: top.txt goes and
    // sub/top.txt stays.
    r.home.write("global-ignore", "*.bak\n/top.txt\n");
    r.dir.write("repo/a.bak", "");
    r.dir.write("repo/top.txt", "");
    r.dir.write("repo/sub/top.txt", "");
    r.dir.write("repo/sub/b", "");
    ASSERT_EQ(::chdir(r.repo().c_str()), 0);
    r.check("global excludes through .gitconfig");
    // Steps out of the repository before `r` is destroyed at the end of the block.
    ASSERT_EQ(::chdir("/"), 0);
  }
  {
    Repo r;
    // This is where git looks under HOME when neither XDG_CONFIG_HOME nor core.excludesFile says
    // otherwise.
    r.home.write(".config/git/ignore", "*.swp\n");
    r.dir.write("repo/a.swp", "");
    r.dir.write("repo/b", "");
    r.check("global excludes in the default place");
  }
}

// Random trees and rules drawn from pools that exercise anchoring, "**", classes,
// negation, directory rules and nesting.
TEST(GitDifferential, GeneratedRepositories) {
  VLK_NEED(have_git(), "git");
  const char* rules[] = {
      "*.log",  "!keep.log", "build/", "/top",     "doc/**/*.txt", "**/tmp",
      "a/**",   "*.[oa]",    "!*.a",   "dir?/",    "sub/*.c",      "**/deep/file",
      "foo/",   "!foo/keep", "*~",     "x*y",      "[!a]*.md",     "!b.md",
      "deep",   "/sub/",     "**/a/b", "*.c",      "!main.c",      "out/**/gen",
      "[0-9]*", "!1*",       "a/b/",   "**/*.txt", "/doc",         "*.Md",
  };
  const char* paths[] = {
      "a.log",       "keep.log",  "x/keep.log", "build/o", "x/build/o",   "top",         "x/top",
      "doc/a/b.txt", "doc/b.txt", "tmp/f",      "x/tmp/g", "a/b/c",       "a/c",         "lib.o",
      "lib.a",       "dir1/f",    "dirx/g",     "sub/x.c", "sub/y/x.c",   "q/deep/file", "deep/z",
      "foo/keep",    "foo/other", "back~",      "xzy",     "a.md",        "b.md",        "c.md",
      "x/a/b",       "main.c",    "m.c",        "out/gen", "out/x/y/gen", "1a",          "2b",
      "x/a/d/c",     "z/p.txt",   "doc",        "q/doc/r", "R.MD",        "r.Md",
  };
  const char* dirs[] = {"", "x/", "sub/", "a/", "q/", "doc/"};
  // The seed is fixed and the sequence of mt19937 is set by the standard, so every run tests the
  // same 40 repositories and a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 40; ++round) {
    // A new repository for each round, so no rule file is left over from the one before.
    Repo r;
    for (const char* p : paths) r.dir.write(std::string("repo/") + p, "");
    std::map<std::string, std::string> ignore_files;
    // The remainder is 0 to 7, which gives 3 to 10 rules.
    int nrules = 3 + static_cast<int>(rng() % 8);
    for (int i = 0; i < nrules; ++i) {
      std::string dir = dirs[rng() % std::size(dirs)];
      // Rules drawn for the same directory go into one file in the order drawn. That order counts,
      // since a later line overrides an earlier one: "*.c" then "!main.c" keeps main.c, the
      // reverse drops it.
      ignore_files[dir] += std::string(rules[rng() % std::size(rules)]) + "\n";
    }
    // Gathers the text of all rule files as the label for check(), so a failure message shows the
    // rules that caused it.
    std::string described;
    for (const auto& [dir, text] : ignore_files) {
      r.dir.write("repo/" + dir + ".gitignore", text);
      described += "[" + dir + ".gitignore]\n" + text;
    }
    r.check(described.c_str());
  }
}

}  // namespace
}  // namespace ignore
