// Directory handles: opening entries by name, reopening only what was listed, and chains
// deeper than a path can name.
#include "ignore/dir_handle.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ignore/test_util.h"
#include "platform/file.h"
#include "platform/system.h"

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

platform::FileId id_of(const platform::UniqueFd& fd) {
  auto info = platform::stat_fd(fd.get());
  EXPECT_TRUE(info);
  return info ? info->id : platform::FileId{};
}

std::shared_ptr<const DirHandle> open_root(const std::string& path) {
  auto fd = DirHandle::open_path(path, O_RDONLY | O_DIRECTORY);
  EXPECT_TRUE(fd);
  const platform::FileId id = id_of(*fd);
  return DirHandle::make(nullptr, path, true, std::move(*fd), id, path.size());
}

// The handle of `name` below `parent`, as a walk makes it.
std::shared_ptr<const DirHandle> open_child(const std::shared_ptr<const DirHandle>& parent,
                                            const std::string& name) {
  auto fd = parent->open_dir(name, false);
  if (!fd) {
    ADD_FAILURE() << name << ": " << fd.error().display();
    return nullptr;
  }
  const platform::FileId id = id_of(*fd);
  return DirHandle::make(parent, name, false, std::move(*fd), id,
                         parent->path_size() + 1 + name.size());
}

// Sets the budget for the lifetime of the object.
class ScopedBudget {
 public:
  explicit ScopedBudget(int held) : saved_(DirHandle::budget()) { DirHandle::set_budget(held); }
  ~ScopedBudget() { DirHandle::set_budget(saved_); }

 private:
  int saved_;
};

TEST(DirHandle, OpensListsAndStatsEntriesByName) {
  TempDir t;
  t.write("a.txt", "alpha");
  t.write("sub/b.txt", "beta");
  t.symlink("a.txt", "ln");
  t.symlink("sub", "sublink");
  const int before = DirHandle::held_count();
  {
    auto root = open_root(t.path());
    auto a = root->open_file("a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(read_all(*a), "alpha");
    auto sub = open_child(root, "sub");
    ASSERT_TRUE(sub);
    auto b = sub->open_file("b.txt");
    ASSERT_TRUE(b);
    EXPECT_EQ(read_all(*b), "beta");
    EXPECT_EQ(root->stat("ln", false)->type, platform::FileType::Symlink);
    EXPECT_EQ(root->stat("ln", true)->type, platform::FileType::Regular);
    EXPECT_EQ(root->open_file("nope").error().io_errno(), ENOENT);
    EXPECT_EQ(root->open_dir("a.txt", false).error().io_errno(), ENOTDIR);
    // A link is a directory only where the walk follows links.
    EXPECT_EQ(root->open_dir("sublink", false).error().io_errno(), ENOTDIR);
    EXPECT_TRUE(root->open_dir("sublink", true));
    EXPECT_EQ(root->open_file("ln", O_NOFOLLOW).error().io_errno(), ELOOP);
    EXPECT_EQ(DirHandle::held_count(), before + 2);
  }
  EXPECT_EQ(DirHandle::held_count(), before);
}

// With one descriptor for all handles, every directory but the newest is reopened from
// the root a name at a time: a directory swapped for a link to elsewhere, or for another
// directory, is not entered.
TEST(DirHandle, ReopensOnlyTheDirectoriesItListed) {
  TempDir t;
  t.write("tree/a/b/in.txt", "inside");
  t.mkdir("tree/z");
  t.write("outside/b/in.txt", "OUTSIDE");
  t.write("other/b/in.txt", "OTHER");
  ScopedBudget one(1);
  auto root = open_root(t.join("tree"));
  auto a = open_child(root, "a");
  auto b = open_child(a, "b");
  ASSERT_TRUE(b);
  auto z = open_child(root, "z");  // takes the one descriptor from b
  ASSERT_TRUE(z);
  {
    auto f = b->open_file("in.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(read_all(*f), "inside");
  }
  struct Case {
    const char* what;
    std::string replacement;  // what takes the place of tree/a
    bool link;
    std::string error;
  } cases[] = {
      {"a link to a directory outside", "../outside", true, "Not a directory"},
      {"another directory", t.join("other"), false, "directory replaced during the search"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::rename(t.join("tree/a").c_str(), t.join("moved").c_str()), 0);
    if (c.link)
      ASSERT_EQ(::symlink(c.replacement.c_str(), t.join("tree/a").c_str()), 0);
    else
      ASSERT_EQ(::rename(c.replacement.c_str(), t.join("tree/a").c_str()), 0);
    auto again = open_child(root, "z");  // b loses its descriptor again
    auto f = b->open_file("in.txt");
    ASSERT_FALSE(f);
    EXPECT_NE(f.error().display().find(c.error), std::string::npos) << f.error().display();
    if (c.link)
      ASSERT_EQ(::unlink(t.join("tree/a").c_str()), 0);
    else
      ASSERT_EQ(::rename(t.join("tree/a").c_str(), c.replacement.c_str()), 0);
    ASSERT_EQ(::rename(t.join("moved").c_str(), t.join("tree/a").c_str()), 0);
  }
}

// A parent that gave up its descriptor gets one back through ".." from a child handle
// that goes: the sequential walk returns up a deep chain without reopening from the top.
TEST(DirHandle, ParentTakesItsDescriptorBackFromAChild) {
  TempDir t;
  t.write("top/a/b/c.txt", "c");
  t.write("top/a/a.txt", "a");
  ScopedBudget one(1);
  auto root = open_root(t.join("top"));
  auto a = open_child(root, "a");
  auto b = open_child(a, "b");
  ASSERT_TRUE(b);
  // Renamed, the top can no longer reach "a" by name: only ".." from b can.
  ASSERT_EQ(::rename(t.join("top/a").c_str(), t.join("top/renamed").c_str()), 0);
  b.reset();
  auto f = a->open_file("a.txt");
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_EQ(read_all(*f), "a");
}

// Lowers the soft descriptor limit for the lifetime of the object.
class ScopedDescriptorLimit {
 public:
  explicit ScopedDescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  }
  ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  struct rlimit saved_;
};

// Opens descriptors until none is left.
std::vector<platform::UniqueFd> use_up_descriptors() {
  std::vector<platform::UniqueFd> fds;
  for (;;) {
    auto fd = platform::open_at(AT_FDCWD, "/dev/null", O_RDONLY);
    if (!fd) {
      EXPECT_EQ(fd.error().io_errno(), EMFILE);
      return fds;
    }
    fds.push_back(std::move(*fd));
  }
}

// Descriptors, one of which a thread of its own closes a little later.
struct Closer {
  std::vector<platform::UniqueFd> fds;
  static void* close_one_later(void* self) {
    ::usleep(20'000);
    static_cast<Closer*>(self)->fds.pop_back();
    return nullptr;
  }
};

// An open that finds the process out of descriptors takes one from a handle that is not
// in use; with none, it waits while other walker threads may close one, and fails at once
// when there are none.
TEST(DirHandle, AnOpenOutOfDescriptorsTakesOneFromAHandleOrWaitsForOne) {
  TempDir t;
  t.write("f.txt", "f");
  for (int i = 0; i < 4; ++i) t.mkdir("d" + std::to_string(i));
  ScopedBudget plenty(1000);
  auto root = open_root(t.path());
  std::vector<std::shared_ptr<const DirHandle>> dirs;
  for (int i = 0; i < 4; ++i) dirs.push_back(open_child(root, "d" + std::to_string(i)));
  const int held = DirHandle::held_count();
  // A handle made and dropped while descriptors remain: the sanitizers' first check of a
  // type needs one of its own.
  open_child(root, "d0").reset();
  ScopedDescriptorLimit limit(platform::open_descriptor_count() + 8);
  Closer closer;
  closer.fds = use_up_descriptors();

  auto f = root->open_file("f.txt");
  ASSERT_TRUE(f) << f.error().display();
  EXPECT_EQ(read_all(*f), "f");
  EXPECT_EQ(DirHandle::held_count(), held - 1);  // a child gave its up, not the root in use

  // No handle but the root, which the open itself uses: nothing to give up.
  dirs.clear();
  f->reset();
  for (auto& more : use_up_descriptors()) closer.fds.push_back(std::move(more));
  EXPECT_EQ(root->open_file("f.txt").error().io_errno(), EMFILE);

  // Another walker thread closes one a little later.
  DirHandle::add_concurrent_walkers(2);
  pthread_t other;
  ASSERT_EQ(::pthread_create(&other, nullptr, &Closer::close_one_later, &closer), 0);
  auto waited = root->open_file("f.txt");
  ::pthread_join(other, nullptr);
  DirHandle::add_concurrent_walkers(-2);
  ASSERT_TRUE(waited) << waited.error().display();
  EXPECT_EQ(read_all(*waited), "f");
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
  for (int budget : {4, 1}) {
    TempDir t;
    {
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
    ScopedBudget scoped(budget);
    const int before = DirHandle::held_count();
    {
      // Every level stays alive at once, as in a walk that holds its whole depth.
      std::vector<std::shared_ptr<const DirHandle>> chain{open_root(t.path())};
      int reachable = 0;
      for (int i = 0; i < kDepth; ++i) {
        auto child = open_child(chain.back(), name);
        if (!child) break;
        chain.push_back(std::move(child));
        if (chain.back()->open_file("f.txt")) ++reachable;
        EXPECT_LE(DirHandle::held_count() - before, budget);
      }
      // Every level again, from the top down, each reopened where it gave its
      // descriptor up.
      for (int i = 1; i <= kDepth; ++i)
        if (chain[static_cast<std::size_t>(i)]->open_file("f.txt")) ++reachable;
      EXPECT_EQ(reachable, 2 * kDepth);
    }
    EXPECT_EQ(DirHandle::held_count(), before);
    remove_chain(t.path(), name, kDepth);
  }
}

}  // namespace
}  // namespace ignore
