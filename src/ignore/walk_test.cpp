// The sequential walker: order, depth and size limits, links and loops, standard input,
// the output file, several roots.
#include "ignore/walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "base/log.h"
#include "ignore/walk_test_util.h"

namespace ignore {
namespace {

using testing::collect;
using testing::sorted;
using testing::TempDir;
using V = std::vector<std::string>;

// r/{a/{x,y/{z}}, b, c.txt}
void make_tree(const TempDir& t) {
  t.write("r/a/x", "");
  t.write("r/a/y/z", "");
  t.write("r/b", "");
  t.write("r/c.txt", "");
}

// A directory's contents follow it directly, before its next sibling.
TEST(Walker, SortedDepthFirstOrder) {
  testing::IsolatedHome home;
  TempDir t;
  make_tree(t);
  WalkerBuilder b(t.join("r"));
  b.sort_by_file_name(testing::name_less);
  auto c = collect(b.build(), t.join("r"));
  EXPECT_EQ(c.paths, (V{".", "a", "a/x", "a/y", "a/y/z", "b", "c.txt"}));
  WalkerBuilder rev(t.join("r"));
  // Reversing the comparison reorders siblings only: a comes after b, yet still precedes its own
  // a/y and a/x.
  rev.sort_by_file_path([](std::string_view x, std::string_view y) { return x > y; });
  EXPECT_EQ(collect(rev.build(), t.join("r")).paths,
            (V{".", "c.txt", "b", "a", "a/y", "a/y/z", "a/x"}));
}

TEST(Walker, DepthLimits) {
  testing::IsolatedHome home;
  TempDir t;
  make_tree(t);
  struct Case {
    std::optional<std::size_t> min, max;
    V want;
  } cases[] = {
      {std::nullopt, 0, {"."}},
      {std::nullopt, 1, {".", "a", "b", "c.txt"}},
      {2, std::nullopt, {"a/x", "a/y", "a/y/z"}},
      {3, 1, {"a", "b", "c.txt"}},  // a minimum above the maximum is lowered to it
  };
  // A minimum hides shallow entries without stopping descent: with 2, a is not yielded but a/x is.
  // In the last case the minimum of 3 becomes 1, so the root is hidden and its three children
  // remain.
  for (const Case& c : cases) {
    WalkerBuilder b(t.join("r"));
    b.min_depth(c.min).max_depth(c.max).sort_by_file_name(testing::name_less);
    EXPECT_EQ(collect(b.build(), t.join("r")).paths, c.want);
  }
}

TEST(Walker, SizeLimitAndRoots) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("r/.git/HEAD", "");
  t.write("r/.gitignore", "ignored\n");
  t.write("r/ten", "0123456789");
  t.write("r/eleven", "0123456789X");
  t.write("r/ignored", "");
  t.write("big", "0123456789abcdef");
  WalkerBuilder b(t.join("r"));
  // The limit is inclusive: the 10-byte file stays and the 11-byte one is dropped.
  b.max_filesize(10).sort_by_file_name(testing::name_less);
  // Each extra root would be dropped if it were met inside a walk: big holds 16 bytes, r/ignored
  // matches a rule and .gitignore is hidden.
  b.add(t.join("big")).add(t.join("r/ignored")).add(t.join("r/.gitignore"));
  auto c = collect(b.build(), t.path());
  // Roots are yielded whatever the size limit, ignore rules or hidden rule say.
  EXPECT_EQ(c.paths, (V{"r", "r/ten", "big", "r/ignored", "r/.gitignore"}));
}

TEST(Walker, LinksAndLoops) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("r/d/f", "");
  t.symlink(t.join("r"), "r/d/up");  // points at an ancestor
  t.symlink(t.join("r/d"), "link-root");
  t.symlink(t.join("r/d/f"), "file-root");
  {
    WalkerBuilder b(t.join("r"));
    b.sort_by_file_name(testing::name_less);
    auto c = collect(b.build(), t.join("r"));
    EXPECT_EQ(c.paths, (V{".", "d", "d/f", "d/up"}));  // the link is a plain entry
    EXPECT_TRUE(c.errors.empty());
  }
  {
    WalkerBuilder b(t.join("r"));
    // Following r/d/up would lead back to r and never end, so the link yields an error in place of
    // an entry.
    b.follow_links(true).sort_by_file_name(testing::name_less);
    auto c = collect(b.build(), t.join("r"));
    EXPECT_EQ(c.paths, (V{".", "d", "d/f"}));
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0], "File system loop found: " + t.join("r/d/up") +
                               " points to an ancestor " + t.join("r"));
  }
  {
    WalkerBuilder b(t.join("link-root"));  // a root link to a directory is walked
    b.add(t.join("file-root")).sort_by_file_name(testing::name_less);
    auto c = collect(b.build(), t.path());
    // Root links are resolved even with follow_links off, while link-root/up, found below a root,
    // stays a plain link. Paths keep the name of the link they were reached through.
    EXPECT_EQ(c.paths, (V{"link-root", "link-root/f", "link-root/up", "file-root"}));
  }
}

TEST(Walker, StdinAndMissingRoot) {
  testing::IsolatedHome home;
  TempDir t;
  WalkerBuilder b("-");
  // A root that cannot be read is reported when its turn comes, so standard input is still yielded
  // first.
  b.add(t.join("nope"));
  Walker w = b.build();
  auto first = w.next();
  ASSERT_TRUE(first && first->has_value());
  EXPECT_TRUE((*first)->is_stdin());
  EXPECT_EQ((*first)->path(), "<stdin>");
  EXPECT_EQ((*first)->depth(), 0u);
  EXPECT_FALSE((*first)->file_type().has_value());
  EXPECT_EQ((*first)->metadata().error().display(), "<stdin>: <stdin> has no metadata");
  auto second = w.next();
  ASSERT_TRUE(second && !second->has_value());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the system's message unchecked.
  EXPECT_EQ(
      second->error().display().rfind(
          t.join("nope") + ": IO error for operation on " + t.join("nope") + ": No such file", 0),
      0u);
  EXPECT_FALSE(w.next().has_value());
}

TEST(Walker, SkipsTheOutputFile) {
  testing::IsolatedHome home;
  TempDir t;
  t.write("r/out", "");
  t.write("r/other", "");
  t.symlink(t.join("r/missing"), "r/dangling");
  // Standard output belongs to the whole process, so the original descriptor is kept and put back
  // before anything else is checked or printed.
  int saved = ::dup(STDOUT_FILENO);
  int fd = ::open(t.join("r/out").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  WalkerBuilder b(t.join("r"));
  // The file's identity is taken during this call, while standard output still points at r/out.
  // That is why the walker can be built after the descriptor has been restored.
  b.skip_stdout(true).sort_by_file_name(testing::name_less);
  ::dup2(saved, STDOUT_FILENO);
  ::close(fd);
  ::close(saved);
  auto c = collect(b.build(), t.join("r"));
  // Comparing with the output file follows links, so r/dangling fails the test and turns up among
  // the errors instead of here.
  EXPECT_EQ(c.paths, (V{".", "other"}));
  // A dangling link cannot be compared: an error, and the walk goes on.
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].rfind(t.join("r/dangling") + ": ", 0), 0u);

  WalkerBuilder none(t.join("r"));
  none.skip_stdout(false);
  // With no output file to compare against, nothing is stat'ed through the link, so all four come
  // back: the root, out, other and dangling.
  EXPECT_EQ(collect(none.build(), t.join("r")).paths.size(), 4u);
}

TEST(Walker, TwoRootsKeepTheirOrder) {
  testing::IsolatedHome home;
  TempDir t;
  make_tree(t);
  t.write("s/q", "");
  WalkerBuilder b(t.join("s"));
  b.add(t.join("r/a")).sort_by_file_name(testing::name_less);
  // Sorting applies within a directory and not between roots: s was given first and stays ahead of
  // r/a.
  EXPECT_EQ(collect(b.build(), t.path()).paths,
            (V{"s", "s/q", "r/a", "r/a/x", "r/a/y", "r/a/y/z"}));
}

TEST(Walker, AddIgnoreErrors) {
  testing::IsolatedHome home;
  TempDir t;
  // The first line is a valid glob, so the error has to carry line number 2 and not merely name
  // the file.
  t.write("bad", "ok\n[z-a]\n");
  WalkerBuilder b(t.path());
  b.current_dir(t.path());
  auto missing = b.add_ignore(t.join("missing"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->is_io());  // explicit files report even a missing file
  auto bad = b.add_ignore(t.join("bad"));
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->display(),
            t.join("bad") + ": line 2: error parsing glob '[z-a]': invalid range; 'z' > 'a'");
}

}  // namespace
}  // namespace ignore

namespace ignore {
namespace {

// Keeps each record as its target and message joined by a space, the form in which the expected
// lines are written. The lock lets log be called from several threads; the test reads the lines
// directly once the walk is over.
class CaptureLogger : public base::Logger {
 public:
  void log(const base::LogRecord& r) override {
    std::lock_guard lock(mu);
    lines.push_back(std::string(r.target) + " " + std::string(r.message));
  }
  std::mutex mu;
  std::vector<std::string> lines;
};

// The walkers' debug lines name the path and what decided.
TEST(Walker, DebugLogLines) {
  testing::IsolatedHome home;
  TempDir t;
  t.mkdir("r/.git");
  t.write("r/.gitignore", "*.log\n!keep.log\n");
  t.write("r/a.log", "");
  t.write("r/keep.log", "");
  t.write("r/.hidden", "");
  t.write("r/big", "0123456789X");
  auto logger = std::make_shared<CaptureLogger>();
  // The logger and the level are global. Both are saved here and restored before the checks, so a
  // failing expectation cannot leave them changed for later tests.
  auto old = base::set_logger(logger);
  base::LogLevel old_level = base::max_log_level();
  base::set_max_log_level(base::LogLevel::Debug);
  WalkerBuilder b(t.join("r"));
  // The file named big has 11 bytes, one over the limit, so the size test drops it and logs its
  // size.
  b.max_filesize(10);
  collect(b.build(), t.join("r"));
  base::set_max_log_level(old_level);
  base::set_logger(old);
  std::string rule = "Glob { from: Some(\"" + t.join("r/.gitignore") + "\"), original: ";
  std::vector<std::string> want = {
      "ignore::walk ignoring " + t.join("r/a.log") + ": Ignore(IgnoreMatch(Gitignore(" + rule +
          "\"*.log\", actual: \"**/*.log\", is_whitelist: false, is_only_dir: false })))",
      "ignore::walk whitelisting " + t.join("r/keep.log") + ": Whitelist(IgnoreMatch(Gitignore(" +
          rule +
          "\"!keep.log\", actual: \"**/keep.log\", is_whitelist: true, is_only_dir: false })))",
      "ignore::walk ignoring " + t.join("r/.hidden") + ": Ignore(IgnoreMatch(Hidden))",
      "ignore::walk ignoring " + t.join("r/big") + ": 11 bytes",
  };
  // Each line is looked up on its own because siblings are walked unsorted and other debug lines
  // may be logged in between.
  for (const std::string& w : want)
    EXPECT_NE(std::find(logger->lines.begin(), logger->lines.end(), w), logger->lines.end()) << w;
}

}  // namespace
}  // namespace ignore

namespace ignore {
namespace {

TEST(WalkerBuilder, UnknownCurrentDirectory) {
  testing::IsolatedHome home;
  TempDir t;
  t.mkdir("gone");
  // Removing the directory the process stands in leaves it without a current path. PWD is
  // overridden as well, so that a stale value cannot stand in for it.
  ASSERT_EQ(::chdir(t.join("gone").c_str()), 0);
  ASSERT_EQ(::rmdir(t.join("gone").c_str()), 0);
  testing::ScopedEnv pwd("PWD", nullptr);
  t.write("r/a", "");
  WalkerBuilder b(t.join("r"));
  // The rules file does not exist either, yet the error is about the current directory: the root
  // for its globs is needed before the file is read.
  auto e = b.add_ignore(t.join("rules"));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->display(), "CWD is not known, ignoring global gitignore " + t.join("rules"));
  // The walk itself still works, without the global excludes file.
  EXPECT_EQ(collect(b.build(), t.join("r")).paths, (V{".", "a"}));
  // The current directory is shared by the whole process, so later tests need one that exists.
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace ignore
