// Display paths, the haystack filter, and the two sorts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/haystack.h"
#include "core/sort.h"

namespace vlk {
namespace {

// Builds haystacks from hand-made directory entries and checks the shown path, the walk filter,
// and the path and time orders. The entry helper supplies type and depth directly instead of
// reading them from disk. The sort tests compare lists of shown paths, so the order of equal
// elements is visible through their distinct names.
TEST(DisplayPath, LeadingDotComponentOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"./src/main.c", "src/main.c"}, {".//src/main.c", "src/main.c"}, {".git/config", ".git/config"},
      {"../x", "../x"},               {"a/./b", "a/./b"},              {".hidden", ".hidden"},
      {".", "."},                     {"./", ""},
      // "\" is part of a name.
      {".\\src\\main.c", ".\\src\\main.c"}, {"./\\foo", "\\foo"}, {".\\", ".\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_dot_slash(c.in), c.out) << c.in;
}

ignore::DirEntry entry(std::string path, platform::FileType type, std::size_t depth) {
  return ignore::DirEntry(ignore::DirEntry::Source::Iter, std::move(path), type, depth, false);
}

TEST(Haystack, PathShownAndExplicitness) {
  // Depth 2 makes this a walked entry, not a named one, and the flag true strips the leading "./";
  // the next entry reverses both.
  Haystack walked(entry("./a/b.txt", platform::FileType::Regular, 2), true);
  EXPECT_EQ(walked.path(), "a/b.txt");
  EXPECT_FALSE(walked.is_explicit());
  Haystack named(entry("./a/b.txt", platform::FileType::Regular, 0), false);
  EXPECT_EQ(named.path(), "./a/b.txt");
  EXPECT_TRUE(named.is_explicit());
  Haystack in(ignore::DirEntry::for_stdin(), true);
  EXPECT_EQ(in.path(), "<stdin>");
  EXPECT_TRUE(in.is_explicit());
  // Standard input passes the filter because it is explicit, not because it counts as a regular
  // file.
  EXPECT_FALSE(in.is_file());
}

TEST(HaystackBuilder, KeepsExplicitPathsAndRegularFilesOnly) {
  HaystackBuilder b(true);
  EXPECT_TRUE(b.build_from_walk_result(entry("fifo", platform::FileType::Fifo, 0)));
  EXPECT_FALSE(b.build_from_walk_result(entry("d/fifo", platform::FileType::Fifo, 1)));
  EXPECT_FALSE(b.build_from_walk_result(entry("d/sub", platform::FileType::Directory, 1)));
  // Depth 0 alone is not enough: is_explicit also requires !is_dir(), so a root directory is
  // dropped.
  EXPECT_FALSE(b.build_from_walk_result(entry("d", platform::FileType::Directory, 0)));
  EXPECT_FALSE(b.build_from_walk_result(entry("d/link", platform::FileType::Symlink, 1)));
  EXPECT_TRUE(b.build_from_walk_result(entry("d/f", platform::FileType::Regular, 1)));
}

TEST(SortPaths, ComponentOrder) {
  // A plain byte comparison would put "a.txt" before "a/b", since "." is 0x2E and "/" is 0x2F;
  // comparing by component puts "a" before "a.txt". The "\xff" case needs bytes compared as
  // unsigned, or it would sort below "a" where char is signed.
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"a/b", "a.txt", -1},   // the component "a" is a prefix of "a.txt"
      {"a", "a/b", -1},       {"b", "a/z", 1},      {"a//b", "a/b", 0},    {"a/./b", "a/b", 0},
      {"/x", "a", -1},        {"./x", "a", -1},     {"../x", "a", -1},     {"./x", "../x", -1},
      {"\xff", "a", 1},
      // "\" is part of a name: a\b is one component, greater than a and than a.txt.
      {"a\\b", "a/b", 1},     {"a\\b", "a.txt", 1},  {"\\x", "a", -1},     {"\\x", "/x", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_display_paths(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, and equal paths must give 0 both ways.
    EXPECT_EQ(compare_display_paths(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

std::vector<std::string> paths(const std::vector<Haystack>& hs) {
  std::vector<std::string> out;
  for (const auto& h : hs) out.emplace_back(h.path());
  return out;
}

TEST(SortPaths, DescendingIsStable) {
  std::vector<Haystack> hs;
  for (const char* p : {"a/b", "b", "a.txt", "b/", "a/c"})
    hs.emplace_back(entry(p, platform::FileType::Regular, 0), false);
  sort_haystacks_by_path_desc(hs);
  // As component lists "b" and "b/" are equal and keep their input order; reversing an ascending
  // stable sort would put "b/" first.
  EXPECT_EQ(paths(hs), (std::vector<std::string>{"b", "b/", "a.txt", "a/c", "a/b"}));
}

TEST(SortTimes, MissingTimesLastAscendingFirstDescending) {
  // The sorts work in place, so each direction starts from a newly built list.
  auto make = [] {
    std::vector<TimedHaystack> v;
    auto add = [&](const char* p, std::optional<int64_t> t) {
      std::optional<platform::Timestamp> ts;
      if (t) ts = platform::Timestamp{*t, 0};
      v.push_back(TimedHaystack{Haystack(entry(p, platform::FileType::Regular, 1), false), ts});
    };
    add("none1", std::nullopt);
    add("t5", 5);
    add("t1a", 1);
    add("none2", std::nullopt);
    add("t1b", 1);
    return v;
  };
  auto names = [](const std::vector<TimedHaystack>& v) {
    std::vector<std::string> out;
    for (const auto& t : v) out.emplace_back(t.haystack.path());
    return out;
  };
  auto asc = make();
  sort_haystacks_by_time(asc, false);
  EXPECT_EQ(names(asc), (std::vector<std::string>{"t1a", "t1b", "t5", "none1", "none2"}));
  auto desc = make();
  sort_haystacks_by_time(desc, true);
  // Not the ascending list reversed: t1a still precedes t1b, and none1 precedes none2, as they
  // were added.
  EXPECT_EQ(names(desc), (std::vector<std::string>{"none1", "none2", "t5", "t1a", "t1b"}));
}

}  // namespace
}  // namespace vlk
