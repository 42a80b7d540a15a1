/*
 * Exercises the file, directory and mapping wrappers against real files in a temporary directory.
 * The tests create entries through the standard library, read them back through the wrappers, and
 * compare types, sizes, identities and contents with what was written or with what plain stat
 * reports. Failures are checked by errno value, since callers can tell a missing file from other
 * errors only by that. Directory listings are sorted before they are compared, because the kernel
 * returns entries in no fixed order.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dir.h"
#include "platform/mmap.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives a test a fresh directory that is removed with its contents afterwards, so tests neither
// see each other's files nor depend on the order they run in.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vlk-platform-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string path(const std::string& name) const { return root + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before the caller looks at it.
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string root;
};

TEST_F(TempDir, StatReportsTypeSizeAndIdentity) {
  write("f", "hello");
  fs::create_directory(path("d"));
  // The target is relative to the directory that holds the link, not to the working directory, so
  // it names the file written above.
  fs::create_symlink("f", path("link"));

  auto f = stat_path(path("f"));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->is_file());
  EXPECT_EQ(f->size, 5u);
  EXPECT_TRUE(stat_path(path("d"))->is_dir());

  auto via_link = stat_path(path("link"));
  auto link_itself = lstat_path(path("link"));
  EXPECT_TRUE(via_link->is_file());
  EXPECT_EQ(via_link->id, f->id);  // the same file through the link
  EXPECT_TRUE(link_itself->is_symlink());
  // A symbolic link has an inode of its own.
  EXPECT_NE(link_itself->id, f->id);

  auto fd = open_read(path("f"));
  ASSERT_TRUE(fd);
  EXPECT_EQ(stat_fd(fd->get())->id, f->id);
  // The cheaper look tells the same type, size, identity and times.
  auto quick = fstat_fd(fd->get());
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->type, f->type);
  EXPECT_EQ(quick->size, f->size);
  EXPECT_EQ(quick->id, f->id);
  EXPECT_EQ(quick->modified, f->modified);
  EXPECT_TRUE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC);

  struct stat st;
  ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
  // Plain stat is the independent reference: it would expose a device number put together wrongly
  // from its major and minor parts.
  EXPECT_EQ(f->id.dev, static_cast<uint64_t>(st.st_dev));
  EXPECT_EQ(f->id.ino, static_cast<uint64_t>(st.st_ino));
}

TEST_F(TempDir, MissingFileIsAnIoError) {
  auto r = stat_path(path("nope"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().io_errno(), ENOENT);
  auto o = open_read(path("nope"));
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().io_errno(), ENOENT);
}

TEST_F(TempDir, ReadsAFileToTheEnd) {
  write("f", std::string(100000, 'x'));
  auto fd = open_read(path("f"));
  ASSERT_TRUE(fd);
  // Smaller than the file, so the loop must run many times: 24 full buffers make 98304 bytes, and
  // 1696 remain.
  std::vector<char> buf(4096);
  std::size_t total = 0;
  for (;;) {
    auto n = read_some(fd->get(), buf);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    total += *n;
  }
  EXPECT_EQ(total, 100000u);
}

TEST_F(TempDir, DirReaderListsEntriesWithTypes) {
  write("a.txt", "");
  fs::create_directory(path("sub"));
  fs::create_symlink("a.txt", path("ln"));
  auto dir = DirReader::open(root);
  ASSERT_TRUE(dir);
  std::vector<std::pair<std::string, FileType>> seen;
  for (;;) {
    auto e = dir->next();
    ASSERT_TRUE(e);
    if (!*e) break;
    FileType t = (*e)->type;
    // Some file systems leave the type out of the directory record. The fallback does not follow
    // links, or "ln" would count as a regular file.
    if (t == FileType::Unknown) t = stat_at(dir->fd(), (*e)->name, false)->type;
    seen.emplace_back((*e)->name, t);
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::pair<std::string, FileType>> want = {
      {"a.txt", FileType::Regular}, {"ln", FileType::Symlink}, {"sub", FileType::Directory}};
  EXPECT_EQ(seen, want);

  auto missing = DirReader::open(path("nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().io_errno(), ENOENT);
  auto not_dir = DirReader::open(path("a.txt"));
  ASSERT_FALSE(not_dir);
  // Opening a regular file as a directory has to fail at open, not at the first next().
  EXPECT_EQ(not_dir.error().io_errno(), ENOTDIR);
}

TEST_F(TempDir, DirReaderReadsPastOneBatchOfRecords) {
  // Long names, so that the records fill the reader's buffer several times over.
  const std::string stem(60, 'n');
  constexpr int kFiles = 2000;
  // The number makes every name distinct. With at least 61 bytes a name, the names alone exceed
  // 120000 bytes.
  for (int i = 0; i < kFiles; ++i) write(stem + std::to_string(i), "");
  auto dir = DirReader::open(root);
  ASSERT_TRUE(dir);
  std::vector<std::string> names;
  for (;;) {
    auto e = dir->next();
    ASSERT_TRUE(e);
    if (!*e) break;
    names.push_back((*e)->name);
  }
  std::sort(names.begin(), names.end());
  // On sorted names, unique returns the end only if no two are equal. With the count below, this
  // catches both an entry returned twice and one skipped where two batches meet.
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
  // The descriptor outlives the reader, for opening the entries afterwards.
  UniqueFd fd = std::move(*dir).take_fd();
  EXPECT_TRUE(open_read_at(fd.get(), stem + "0"));
}

TEST_F(TempDir, MapsEmptyAndNonEmptyFiles) {
  write("empty", "");
  write("full", "line one\nline two\n");
  // The empty file matters because mmap itself rejects a length of 0.
  for (auto [name, content] : {std::pair{"empty", ""}, std::pair{"full", "line one\nline two\n"}}) {
    auto fd = open_read(path(name));
    ASSERT_TRUE(fd);
    auto info = stat_fd(fd->get());
    auto m = Mmap::map(fd->get(), info->size);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(m->bytes(), content);
    Mmap moved = std::move(*m);
    EXPECT_EQ(moved.bytes(), content);
    // The moved-from map must be empty: both objects are destroyed at the end of the pass, and
    // only one may unmap the pages.
    EXPECT_EQ(m->size(), 0u);
  }
}

}  // namespace
}  // namespace platform
