// Directory handles: opening entries by name, and chains deeper than a path can name.
#include "ignore/dir_handle.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ignore/test_util.h"
#include "platform/file.h"

namespace ignore {
namespace {

using testing::TempDir;

// Appends chunks until read_some reports zero bytes, the end of the file. A failed read ends the
// loop as well, so the caller then compares whatever had been read up to that point.
std::string read_all(const platform::UniqueFd& fd) {
  std::string out;
  char buf[256];
  while (auto n = platform::read_some(fd.get(), buf)) {
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

// A null parent makes this a root handle that keeps `path` as given. take_fd() moves the
// descriptor out of the reader, so ownership passes to make().
std::shared_ptr<const DirHandle> open_root(const std::string& path) {
  auto reader = platform::DirReader::open(path);
  EXPECT_TRUE(reader);
  return DirHandle::make(nullptr, path, std::move(*reader).take_fd());
}

TEST(DirHandle, OpensListsAndStatsEntriesByName) {
  TempDir t;
  t.write("a.txt", "alpha");
  t.write("sub/b.txt", "beta");
  t.symlink("a.txt", "ln");
  // The count covers the whole process, so the test checks differences from this value and not
  // absolute numbers.
  const int before = DirHandle::held_count();
  {
    auto root = open_root(t.path());
    auto a = root->open_file("a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(read_all(*a), "alpha");
    auto sub_reader = root->open_dir("sub");
    ASSERT_TRUE(sub_reader);
    auto sub = DirHandle::make(root, "sub", std::move(*sub_reader).take_fd());
    auto b = sub->open_file("b.txt");
    ASSERT_TRUE(b);
    EXPECT_EQ(read_all(*b), "beta");
    EXPECT_EQ(root->stat("ln", false)->type, platform::FileType::Symlink);
    EXPECT_EQ(root->stat("ln", true)->type, platform::FileType::Regular);
    EXPECT_EQ(root->open_file("nope").error().io_errno(), ENOENT);
    EXPECT_EQ(root->open_dir("a.txt").error().io_errno(), ENOTDIR);
    // Only `root` and `sub` count here. The files `a` and `b` are plain UniqueFds that no handle
    // owns, and the failed opens left nothing held.
    EXPECT_EQ(DirHandle::held_count(), before + 2);
  }
  EXPECT_EQ(DirHandle::held_count(), before);
}

// Removes a chain of directories `name` below `root` from the bottom up, by descriptors:
// its paths are too long for path-based removal.
void remove_chain(const std::string& root, const std::string& name, int depth) {
  // fds[i] is the directory at level i and fds[0] is `root`. All depth + 1 descriptors stay open
  // together, 601 for a depth of 600.
  std::vector<int> fds{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < depth; ++i)
    fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory must be empty before AT_REMOVEDIR can remove it, so each round deletes the file
  // first and then unlinks the directory through its parent, fds[i - 1].
  for (int i = depth; i > 0; --i) {
    ::unlinkat(fds[i], "f.txt", 0);
    ::close(fds[i]);
    ::unlinkat(fds[i - 1], name.c_str(), AT_REMOVEDIR);
  }
  ::close(fds[0]);
}

TEST(DirHandle, ChainsDeeperThanAPathWithinTheDescriptorBudget) {
  const std::string name = "level-0123";  // with its separator, 11 bytes a level
  constexpr int kDepth = 600;             // 6,600 bytes of path, beyond PATH_MAX
  static_assert(kDepth * 11 > PATH_MAX);
  struct Case {
    DirHandle::Budget budget;
    bool all_reachable;  // false: too few descriptors to hold the needed ancestors
  } cases[] = {{{4, 8}, true}, {{2, 3}, false}};
  const DirHandle::Budget saved = DirHandle::budget();
  for (const Case& c : cases) {
    TempDir t;
    {
      // The tree is built one name at a time, with only the current level held open, so no call
      // ever passes the long path.
      int fd = ::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        int f = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(::write(f, "x", 1), 1);
        ::close(f);
      }
      ::close(fd);
    }
    DirHandle::set_budget(c.budget);
    const int before = DirHandle::held_count();
    {
      // Every level stays alive at once, as in a walk that holds its whole depth.
      std::vector<std::shared_ptr<const DirHandle>> chain{open_root(t.path())};
      int reachable = 0;
      for (int i = 0; i < kDepth; ++i) {
        // Each level is opened from the handle of the level above. Once the path below the nearest
        // held ancestor is too long, the only error accepted is ENAMETOOLONG, and the descent
        // stops there.
        auto reader = chain.back()->open_dir(name);
        if (!reader) {
          EXPECT_EQ(reader.error().io_errno(), ENAMETOOLONG) << "level " << i;
          break;
        }
        chain.push_back(DirHandle::make(chain.back(), name, std::move(*reader).take_fd()));
        if (chain.back()->open_file("f.txt")) ++reachable;
        // The bound is `total`, not `held`, because directories with a long path below their
        // anchor may go beyond `held`.
        EXPECT_LE(DirHandle::held_count() - before, c.budget.total);
      }
      // Compares two booleans: with {4, 8} all 600 levels must be reached, with {2, 3} at least
      // one must not. The level where it stops is not fixed; it is only printed on failure.
      EXPECT_EQ(reachable == kDepth, c.all_reachable) << reachable;
    }
    EXPECT_EQ(DirHandle::held_count(), before);
    // The budget is static and outlives the test, so it is put back after each case, once the
    // chain's handles are gone.
    DirHandle::set_budget(saved);
    remove_chain(t.path(), name, kDepth);
  }
}

}  // namespace
}  // namespace ignore
