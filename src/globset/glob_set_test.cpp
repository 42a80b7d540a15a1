// Glob set strategy choice and matching, checked against each glob's own regex.
#include "globset/glob_set.h"

#include <gtest/gtest.h>

#include "globset/testing/expect_matches_each_glob.h"

namespace globset {
namespace {

// Checks that sorting globs into strategies changes speed but not results. Small helpers parse
// globs and build sets, failing the test if either step reports an error. The tests then pin the
// strategy and key chosen for each glob shape, compare a mixed set with the globs' own regexes
// over many paths, and spell out expected indices for chosen paths. The last ones cover the empty
// set, a large set, the splitting of a path into parts and the hash.
Glob must(const char* text, GlobOptions o = {}) {
  auto g = parse_glob(text, o);
  EXPECT_TRUE(g.has_value()) << text;
  return *g;
}

// A glob's position in the vector is the index that which_match reports for it.
GlobSet build(const std::vector<Glob>& globs) {
  GlobSetBuilder b;
  for (const Glob& g : globs) b.add(g);
  auto s = b.build();
  EXPECT_TRUE(s.has_value());
  return *s;
}

TEST(GlobSet, Classification) {
  // The same text can change strategy under this option: "*.rs" moves from Extension to
  // RequiredExtension, because its star may no longer cross "/".
  const GlobOptions sep{.literal_separator = true};
  struct Case {
    const char* glob;
    GlobOptions opts;
    GlobStrategy strategy;
    const char* key;
  } cases[] = {
      {"foo", {}, GlobStrategy::Literal, "foo"},
      {"**/foo", {}, GlobStrategy::BasenameLiteral, "foo"},
      {"*.rs", {}, GlobStrategy::Extension, ".rs"},
      {"**/*.rs", {}, GlobStrategy::Extension, ".rs"},
      {"*.", {}, GlobStrategy::Extension, "."},
      {"foo*", {}, GlobStrategy::Prefix, "foo"},
      {"foo/**", {}, GlobStrategy::Prefix, "foo/"},
      {"*.tar.gz", {}, GlobStrategy::Suffix, ".tar.gz"},
      {"**/foo/bar", {}, GlobStrategy::Suffix, "/foo/bar"},
      {"foo*.rs", {}, GlobStrategy::RequiredExtension, ".rs"},
      {"*", {}, GlobStrategy::Regex, ""},
      {"a?c", {}, GlobStrategy::Regex, ""},
      {"**", {}, GlobStrategy::Regex, ""},
      {"*.rs", sep, GlobStrategy::RequiredExtension, ".rs"},
      {"**/*.rs", sep, GlobStrategy::Extension, ".rs"},
      {"*.tar.gz", sep, GlobStrategy::RequiredExtension, ".gz"},
      {"foo*", sep, GlobStrategy::Regex, ""},
      {"foo", {.case_insensitive = true}, GlobStrategy::Regex, ""},
      {"*.rs", {.case_insensitive = true}, GlobStrategy::Regex, ""},
  };
  for (const Case& c : cases) {
    Classification got = classify(must(c.glob, c.opts));
    EXPECT_EQ(got.strategy, c.strategy) << c.glob;
    EXPECT_EQ(got.key, c.key) << c.glob;
  }
  // Without this flag the path "foo/bar" would be missed, as the key "/foo/bar" starts with a
  // slash.
  EXPECT_TRUE(classify(must("**/foo/bar")).also_literal);
}

// Every strategy must agree with the glob's own regex on every path.
TEST(GlobSet, StrategiesAgreeWithRegex) {
  const GlobOptions sep{.literal_separator = true};
  const GlobOptions ci{.case_insensitive = true};
  // All globs go into one set, so the strategies run side by side, and several texts appear both
  // with and without an option.
  std::vector<Glob> globs = {
      must("foo"),           must("**/foo"),    must("*.rs"),     must("**/*.rs"),
      must("foo*"),          must("foo/**"),    must("*.tar.gz"), must("**/foo/bar"),
      must("foo*.rs"),       must("*"),         must("a?c"),      must("*.rs", sep),
      must("*.tar.gz", sep), must("foo*", sep), must("*.RS", ci), must("*."),
      must("src/**/*.c"),    must("{a,b}/*.h"), must("[!x]*.md"), must("é.txt"),
  };
  // Includes edge cases such as an empty path, a newline inside a name, a name that is only an
  // extension and a non-ASCII name.
  const char* paths[] = {"foo",        "a/foo",   "foo/bar",     "x/foo/bar", "foo/bar/baz",
                         "src/lib.rs", "lib.rs",  ".rs",         "dir/.rs",   "a.tar.gz",
                         "d/a.tar.gz", "fooz.rs", "foo/x.rs",    "abc",       "a/bc",
                         "X.Rs",       "foo.",    "src/a/b/x.c", "a/x.h",     "b/y.h",
                         "c/z.h",      "x.md",    "y.md",        "é.txt",     "",
                         "foo\nbar"};
  testing::expect_matches_each_glob(build(globs), globs, paths);
}

TEST(GlobSet, WhichMatchExamples) {
  // Globs 0 and 1 are equal and must both be reported. Glob 3 can't cross "/", so it matches ".rs"
  // but not "dir/.rs".
  GlobSet set = build(
      {must("*.rs"), must("*.rs"), must("**/foo/bar"), must("*.rs", {.literal_separator = true})});
  struct Case {
    const char* path;
    std::vector<std::size_t> want;
  } cases[] = {
      {"src/lib.rs", {0, 1}},    {".rs", {0, 1, 3}},
      {"dir/.rs", {0, 1}},       {"foo/bar", {2}},  // reported by two strategies, listed once
      {"a/foo/bar", {2}},        {"a/xfoo/bar", {}},
      {"a\\b\\c.rs", {0, 1, 3}},  // a backslash is part of the name
  };
  for (const Case& c : cases) EXPECT_EQ(set.which_match(c.path), c.want) << c.path;
}

TEST(GlobSet, EmptySet) {
  GlobSet set = build({});
  EXPECT_TRUE(set.is_empty());
  EXPECT_FALSE(set.is_match("anything"));
  EXPECT_TRUE(set.which_match("anything").empty());
}

TEST(GlobSet, ManyRegexGlobs) {
  // Enough regex globs to span several combined chunks.
  std::vector<Glob> globs;
  // Glob i matches "d", the number i, one more character and "x", so its index can be read off the
  // path.
  for (int i = 0; i < 300; ++i) globs.push_back(must(("d" + std::to_string(i) + "?x").c_str()));
  GlobSet set = build(globs);
  EXPECT_EQ(set.which_match("d7ax"), std::vector<std::size_t>{7});
  EXPECT_EQ(set.which_match("d299zx"), std::vector<std::size_t>{299});
  // No glob has the number 300, and "d30?x" needs five characters where this path has six.
  EXPECT_TRUE(set.which_match("d300zx").empty());
}

TEST(GlobCandidate, Parts) {
  // Each row gives a path, then the expected file name and extension; "a/.." must yield neither.
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  } cases[] = {
      {"a/b.rs", "b.rs", ".rs"},
      {".rs", ".rs", ".rs"},
      {"foo.", "foo.", "."},
      {"a/..", "", ""},
      {"", "", ""},
      {"a/b", "b", ""},
      {"x.tar.gz", "x.tar.gz", ".gz"},
  };
  for (const Case& c : cases) {
    GlobCandidate g(c.path);
    EXPECT_EQ(g.file_name(), c.name) << c.path;
    EXPECT_EQ(g.extension(), c.ext) << c.path;
  }
}

TEST(FnvHash, KnownValue) {
  // Length bytes first, then the key: a change of either order shows here.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = 0; i < 8; ++i) {
    // The key "a" has length 1, so the first length byte is 1 and the other seven are 0. The zero
    // bytes still count, because each one brings a multiplication.
    h ^= (i == 0 ? 1 : 0);
    h *= 0x100000001b3ULL;
  }
  h ^= 'a';
  h *= 0x100000001b3ULL;
  EXPECT_EQ(FnvHash{}("a"), static_cast<std::size_t>(h));
}

}  // namespace
}  // namespace globset
