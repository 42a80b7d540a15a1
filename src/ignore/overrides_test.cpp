// Overrides: include globs, "!" exclusions, the rest excluded once any include exists.
#include "ignore/overrides.h"

#include <gtest/gtest.h>

namespace ignore {
namespace {

char verdict(const OverrideVerdict& v) { return v.is_none() ? 'N' : v.is_ignore() ? 'I' : 'W'; }

// With "!*.min.js" alone, a.js is undecided because no plain glob exists; adding "*.js" makes
// unmatched files excluded. "#x" is a comment even here, so it leaves no rules.
TEST(Overrides, Verdicts) {
  struct Case {
    std::vector<std::string> globs;
    std::vector<std::string> iglobs;
    const char* path;
    bool is_dir;
    char want;
  } cases[] = {
      {{"*.rs"}, {}, "src/a.rs", false, 'W'},
      {{"*.rs"}, {}, "README", false, 'I'},
      {{"*.rs"}, {}, "src", true, 'N'},
      {{"!*.min.js"}, {}, "a.min.js", false, 'I'},
      {{"!*.min.js"}, {}, "a.js", false, 'N'},
      {{"*.js", "!*.min.js"}, {}, "a.min.js", false, 'I'},
      {{"*.js", "!*.min.js"}, {}, "b.js", false, 'W'},
      {{"!vendor/"}, {}, "vendor", true, 'I'},
      {{"!vendor/"}, {}, "vendor", false, 'N'},
      {{}, {"*.MD"}, "readme.md", false, 'W'},
      {{"!readme.md"}, {"*.md"}, "readme.md", false, 'W'},
      {{"#x"}, {}, "x", false, 'N'},
      {{"a.rs "}, {}, "a.rs", false, 'W'},
      {{"*.rs"}, {}, "./src/a.rs", false, 'W'},
      {{"/top.rs"}, {}, "sub/top.rs", false, 'I'},
  };
  for (const Case& c : cases) {
    auto m = OverrideMatcher::build("/cwd", c.globs, c.iglobs, false);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(verdict(m->matched(c.path, c.is_dir)), c.want) << c.path;
  }
  auto m = OverrideMatcher::build("/cwd", {"*.rs"}, {}, false);
  EXPECT_EQ(m->matched("README", false).debug(), "Ignore(Glob(UnmatchedIgnore))");
  EXPECT_TRUE(OverrideMatcher::build("/cwd", {"#x"}, {}, false)->is_empty());
  EXPECT_TRUE(OverrideMatcher().matched("x", false).is_none());
}

TEST(Overrides, BadGlob) {
  // The valid "ok" does not rescue the build, and the unclosed class is refused here, unlike in
  // rule files.
  auto m = OverrideMatcher::build("/cwd", {"ok", "[ab"}, {}, false);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().display(), "error parsing glob '[ab': unclosed character class; missing ']'");
}

}  // namespace
}  // namespace ignore
