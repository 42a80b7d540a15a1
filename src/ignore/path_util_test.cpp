// Path helpers: prefixes, components, parents.
#include "ignore/path_util.h"

#include <gtest/gtest.h>

namespace ignore {
namespace {

// Runs the path helpers over small tables of literal paths, mostly edge cases: the root, trailing
// slashes, dot components and the empty path. Failures print the path, which identifies the row.
TEST(PathUtil, Parts) {
  struct Case {
    const char* path;
    const char* name;
    const char* parent;
  } cases[] = {
      {"a/b/c", "c", "a/b"}, {"c", "c", ""},    {"/a", "a", "/"}, {"/", "", ""},
      {"a/..", "", "a"},     {"a/b/", "", "a"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_name(c.path), c.name) << c.path;
    EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
  }
}

TEST(PathUtil, Prefixes) {
  EXPECT_EQ(strip_dot_prefix("./a"), "a");
  // The first round drops "./" and leaves ".//a"; the second drops "./" and then the spare slash.
  EXPECT_EQ(strip_dot_prefix("././/a"), "a");
  EXPECT_EQ(strip_dot_prefix("./"), "");
  EXPECT_EQ(strip_dot_prefix(".a"), ".a");
  EXPECT_EQ(normalize_root("./"), ".");
  EXPECT_EQ(normalize_root("a/b//"), "a/b");
  struct Case {
    const char* path;
    const char* prefix;
    bool ok;
    const char* rest;
  } cases[] = {
      {"a/b/c", "a/b", true, "c"}, {"a/bc", "a/b", false, ""}, {"a/b", "a/b", true, ""},
      {"/x/y", "/", true, "x/y"},  {"a/b/c", "a/b/", true, "c"},
  };
  for (const Case& c : cases) {
    std::string_view rest;
    EXPECT_EQ(strip_component_prefix(c.path, c.prefix, &rest), c.ok) << c.path;
    // The function writes rest only on success, so it is compared only then.
    if (c.ok) {
      EXPECT_EQ(rest, c.rest) << c.path;
    }
  }
}

}  // namespace
}  // namespace ignore
