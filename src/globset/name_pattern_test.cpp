// Last-component globs: which take byte tests instead of their expressions, and that both
// give the same answers, alone and inside a set.
#include "globset/name_pattern.h"

#include <gtest/gtest.h>

#include "globset/glob_set.h"
#include "globset/testing/expect_matches_each_glob.h"

namespace globset {
namespace {

// As ignore-file rules are parsed.
Glob rule(const char* text, bool case_insensitive = false) {
  // literal_separator matters most here: without it a star could cross "/", and neither
  // NamePattern::of nor under_directory would accept a glob containing one.
  auto g = parse_glob(text, {.case_insensitive = case_insensitive,
                             .literal_separator = true,
                             .backslash_escape = true});
  EXPECT_TRUE(g.has_value()) << text;
  return *g;
}

TEST(NamePattern, WhichGlobsGetOne) {
  struct Case {
    const char* glob;
    bool last_component_only;
    bool pattern;
  } cases[] = {
      {"**/.*", true, true},          {"**/*~", true, true},
      {"**/#*#", true, true},         {"**/*.o.*", true, true},
      {"**/*.mod.c", true, true},     {"**/zImage.*lds", true, true},
      {"**/*.[ch]", true, true},      {"**/b[0-9]*", true, true},
      {"**/a?c", true, true},         {"**/*.c.[012]*.*", true, true},
      {"**/[!a]*", false, false},     {"**/[.-0]x", false, false},       // can match "/"
      {"**/{a,b}*", true, false},     {"**/[é]*", true, false},          // not plain bytes
      {"a/*.c", false, false},        {"*.c", false, false},
      {"**/a/**", false, false},      {"**", false, false},
  };
  for (const Case& c : cases) {
    Glob g = rule(c.glob);
    EXPECT_EQ(matches_last_component_only(g), c.last_component_only) << c.glob;
    EXPECT_EQ(NamePattern::of(g).has_value(), c.pattern) << c.glob;
  }
  // The table accepts this same glob, so the case flag alone causes the refusal.
  EXPECT_FALSE(NamePattern::of(rule("**/.*", true)).has_value());
  // Without literal_separator a star crosses "/".
  EXPECT_FALSE(NamePattern::of(*parse_glob("**/a*b")).has_value());
}

TEST(NamePattern, SetsAnswerAsEachGlobsExpression) {
  const char* texts[] = {"**/.*",     "**/*~",        "**/#*#",     "**/*.o.*",     "**/*.so*",
                         "**/*.mod.c", "**/zImage.*lds", "**/*.[ch]", "**/b[0-9]*",  "**/a?c",
                         "**/*a*a*a", "**/ab*ba",     "**/é*",      "**/?",        "**/*.c.[012]*.*",
                         "**/*.[ch]", "arch/*/gen",   "**/x*",      "**/*[ab]?[ab]*",
                         "é/*/x",     "arch/**/g?n",  "ab*ba",      "**/x/*/tl"};
  std::vector<Glob> globs;
  for (const char* t : texts) globs.push_back(rule(t));
  // Includes the empty path, an empty last component ("a/"), a newline inside a name, and names
  // one byte short of a match: "aba" against "ab*ba", "aa" against "*a*a*a". "aéc" must fail
  // "a?c", since "é" is two bytes.
  const char* paths[] = {"",          ".",        "..",       "a/..",         "a/",        ".git",
                         "x/.hidden", "f~",       "d/f~/g",   "#x#",          "#",         "a.o.d",
                         "a.o",       "lib.so",   "lib.so.1", "x/y.mod.c",    ".mod.c",    "mod.c",
                         "zImage.lds", "zImagelds", "zImage.x.lds", "a.c",    "d/a.h",     "a.cc",
                         "b7",        "b",        "bx7",      "abc",          "a/aXc",     "aéc",
                         "aaa",       "aa",       "xaaa",     "aba",          "abba",      "ab/ba",
                         "éa",        "e",        "é",        "x/f.c.1x.y",   "arch/x86/gen",
                         "arch/gen",  "d/x",      "d/xy/z",   "a\nb~",       "f.c.0.",    "f.c.3x.y",
                         "f.c.0",     ".c.1.",    "a.c.c.2.", "xa?b",         "ab",        "a/bxa",
                         "é/y/x",     "é/x",      "e/y/x",    "arch/a/b/gen", "arch/gan",  "arch",
                         "abxba",     "x/y/tl",   "q/x/y/tl", "x/tl",         "x/y/z/tl"};
  GlobSetBuilder b;
  // Added in vector order, so that the numbers the set reports are the indexes the helper computes
  // from `globs`.
  for (const Glob& g : globs) b.add(g);
  auto set = b.build();
  // An ASSERT rather than an EXPECT: it leaves the test before the empty result would be
  // dereferenced.
  ASSERT_TRUE(set.has_value());
  testing::expect_matches_each_glob(*set, globs, paths);
}

// First checks which globs split into a directory and a name, then puts all of them, refused ones
// included, into one set and compares it with the separate expressions.
TEST(UnderDirectory, WhichGlobsGetOneAndSetsAgreeWithEachExpression) {
  struct Case {
    const char* glob;
    const char* dir;  // or null: no pattern
  } cases[] = {
      {"build/**/*.o", "build"},   {"a/b/**/x?y", "a/b"},      {"é/**/*.[ch]", "é"},
      {"d/**/lib*.so*", "d"},      {"d/**/name", "d"},         {"**/*.o", nullptr},
      {"d/*/**/*.o", nullptr},     {"d/**/x/*.o", nullptr},    {"d/**/{a,b}", nullptr},
      {"d/**/[!a]", nullptr},      {"d/**", nullptr},          {"d*/**/x", nullptr},
  };
  for (const Case& c : cases) {
    auto u = under_directory(rule(c.glob));
    EXPECT_EQ(u.has_value(), c.dir != nullptr) << c.glob;
    // A wrong presence has already been reported above; the guard only keeps the directory
    // comparison from reading a missing value.
    if (u && c.dir) {
      EXPECT_EQ(u->dir, c.dir) << c.glob;
    }
  }
  // The first row of the table again, with only the case flag changed.
  EXPECT_FALSE(under_directory(rule("build/**/*.o", true)).has_value());
  // Without literal_separator a star crosses "/".
  EXPECT_FALSE(under_directory(*parse_glob("build/**/*.o")).has_value());

  std::vector<Glob> globs;
  for (const Case& c : cases) globs.push_back(rule(c.glob));
  globs.push_back(rule("build/**/*.o"));  // two rules under one directory
  // A directory nested in another rule's directory: "build/x/y/a.o" must report numbers 0, 5, 12
  // and 13, so finding the rules of one directory may not end the search.
  globs.push_back(rule("build/x/**/*.o"));
  const char* paths[] = {"build/a.o",   "build/x/y/a.o", "build.o",     "xbuild/a.o",  "b/build/a.o",
                         "build/",      "build",         "build/x/.o",  "build/a.o/b", "a/b/xzy",
                         "a/b/c/xzy",   "a/xzy",         "a/bc/xzy",    "é/f.c",       "é/g/f.h",
                         "e/f.c",       "d/libx.so.1",   "d/x/lib.so",  "d/name",      "d/x/name",
                         "d/name/x",    "d/a",           "d/x/a.o",     "d/x/y/a.o",   "d//name",
                         "build/x/a.o", "a/b/x/y/z/xzy", "build/x/y/", "x/build/x/a.o", "d/b"};
  GlobSetBuilder b;
  for (const Glob& g : globs) b.add(g);
  auto set = b.build();
  ASSERT_TRUE(set.has_value());
  testing::expect_matches_each_glob(*set, globs, paths);
}

}  // namespace
}  // namespace globset
