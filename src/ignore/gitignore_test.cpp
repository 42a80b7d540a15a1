// Gitignore rules: line rewriting, verdicts (last rule wins), rule files and their errors.
#include "ignore/gitignore.h"

#include <gtest/gtest.h>

#include "ignore/test_util.h"

namespace ignore {
namespace {

// Checks gitignore handling from the rewriting of one line up to whole files with errors. The
// helper matcher compiles a list of lines and fails the test if one is rejected, so tests that
// expect an error or set another option drive the builder themselves. The table tests compile a
// fresh matcher for each row, and verdict reduces the answer to one letter to compare. The file
// test writes into a temporary directory and uses a new builder per file, so rules of one file do
// not count in another.
GitignoreMatcher matcher(std::string_view root, const std::vector<std::string>& lines,
                         bool allow_unclosed = true) {
  GitignoreMatcherBuilder b(root);
  b.allow_unclosed_class(allow_unclosed);
  for (const auto& l : lines) EXPECT_FALSE(b.add_line(std::nullopt, l).has_value()) << l;
  auto m = b.build();
  EXPECT_TRUE(m.has_value());
  return *m;
}

char verdict(const GitignoreVerdict& v) { return v.is_none() ? 'N' : v.is_ignore() ? 'I' : 'W'; }

TEST(Gitignore, Rewriting) {
  struct Case {
    const char* line;
    const char* actual;
    bool whitelist;
    bool only_dir;
  } cases[] = {
      {"foo", "**/foo", false, false},
      {"/foo", "foo", false, false},
      {"foo/bar", "foo/bar", false, false},
      {"**", "**", false, false},
      {"foo/", "**/foo", false, true},
      {"foo\\/", "**/foo", false, true},
      {"foo/**", "foo/**/*", false, false},
      {"!foo", "**/foo", true, false},
      {"\\!foo", "**/!foo", false, false},
      {"\\#foo", "**/#foo", false, false},
      {"foo   ", "**/foo", false, false},
      {"foo\\ ", "**/foo\\ ", false, false},
      {"!", "**/", true, false},
      {"/", "", false, false},
      {"  #foo", "**/  #foo", false, false},
      {"a/**/b", "a/**/b", false, false},
  };
  for (const Case& c : cases) {
    GitignoreMatcher m = matcher(".", {c.line});
    ASSERT_EQ(m.len(), 1u) << c.line;
    const auto& r = m.rules()[0];
    EXPECT_EQ(r.actual, c.actual) << c.line;
    EXPECT_EQ(r.is_whitelist, c.whitelist) << c.line;
    EXPECT_EQ(r.is_only_dir, c.only_dir) << c.line;
  }
  // The space and tab lines become empty only through trimming, so they exercise the second empty
  // check in add_line.
  for (const char* skipped : {"", "#foo", "   ", "\t"})
    EXPECT_EQ(matcher(".", {skipped}).len(), 0u);
}

TEST(Gitignore, Verdicts) {
  struct Case {
    std::vector<std::string> rules;
    const char* path;
    bool is_dir;
    char want;
  } cases[] = {
      {{"foo"}, "foo", false, 'I'},
      {{"foo"}, "a/b/foo", false, 'I'},
      {{"/foo"}, "a/foo", false, 'N'},
      {{"/foo"}, "foo", true, 'I'},
      {{"foo/bar"}, "foo/bar", false, 'I'},
      {{"foo/bar"}, "x/foo/bar", false, 'N'},
      {{"**"}, "any/path", false, 'I'},
      {{"foo/"}, "foo", false, 'N'},
      {{"foo/"}, "foo", true, 'I'},
      {{"foo/**"}, "foo/x", false, 'I'},
      {{"foo/**"}, "foo/x/y", false, 'I'},
      {{"foo/**"}, "foo", true, 'N'},
      {{"a/**/b"}, "a/b", false, 'I'},
      {{"a/**/b"}, "a/x/y/b", false, 'I'},
      {{"*.log", "!keep.log"}, "keep.log", false, 'W'},
      {{"*.log", "!keep.log"}, "a.log", false, 'I'},
      {{"!keep.log", "*.log"}, "keep.log", false, 'I'},
      {{"\\!foo"}, "!foo", false, 'I'},
      {{"\\#foo"}, "#foo", false, 'I'},
      {{"foo\\ "}, "foo ", false, 'I'},
      {{"foo\\ "}, "foo", false, 'N'},
      {{"foo   "}, "foo", false, 'I'},
      {{"!"}, "x/y", false, 'W'},
      {{"/"}, "x", false, 'N'},
      {{"*.c", "!dir/"}, "x.c", false, 'I'},  // a directory rule never decides for a file
      {{"[abc"}, "[abc", false, 'I'},
      {{"*.rs"}, "src/lib.rs", false, 'I'},  // "*" does not cross "/" but the rule floats
      {{"src/*.rs"}, "src/a/lib.rs", false, 'N'},
      {{"a?c"}, "a/c", false, 'N'},
      {{"doc/*.txt"}, "./doc/x.txt", false, 'I'},
  };
  for (const Case& c : cases) {
    GitignoreMatcher m = matcher(".", c.rules);
    EXPECT_EQ(verdict(m.matched(c.path, c.is_dir)), c.want)
        << c.rules[0] << (c.rules.size() > 1 ? " ..." : "") << " vs " << c.path;
  }
}

TEST(Gitignore, RootStripping) {
  struct Case {
    const char* root;
    const char* path;
    const char* stripped;
  } cases[] = {
      {"/r", "/r/a/b", "a/b"},   {"/r", "/rx/a", "/rx/a"},
      {"./r", "./r/a/b", "a/b"}, {"r", "foo", "foo"},
      {".", "./a/b", "a/b"},     {"./", "a/b", "a/b"},  // an empty root after "./" behaves as "."
  };
  for (const Case& c : cases) {
    GitignoreMatcher m = matcher(c.root, {"/a/b"});
    EXPECT_EQ(m.strip(c.path), c.stripped) << c.root << " " << c.path;
  }
  EXPECT_TRUE(matcher("./", {"/a/b"}).matched("a/b", false).is_ignore());
  // The anchored "/a/b" is stored as "a/b", so it can match only after "/r" is stripped.
  EXPECT_TRUE(matcher("/r", {"/a/b"}).matched("/r/a/b", false).is_ignore());
}

TEST(Gitignore, UnclosedClassWhenNotAllowed) {
  GitignoreMatcherBuilder b(".");
  b.allow_unclosed_class(false);
  auto e = b.add_line(std::nullopt, "[abc");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->display(), "error parsing glob '[abc': unclosed character class; missing ']'");
}

TEST(Gitignore, CaseInsensitive) {
  GitignoreMatcherBuilder b(".");
  b.case_insensitive(true);
  b.add_line(std::nullopt, "*.LOG");
  EXPECT_TRUE(b.build()->matched("x.log", false).is_ignore());
}

TEST(Gitignore, FileErrorsAndBom) {
  testing::TempDir t;
  // The literal is split before foo because a hex escape takes in following hex digits, and "f" is
  // one. Two marks check that their removal repeats, and the "\r" checks that it is cut from the
  // line.
  t.write("one.ignore",
          "\xEF\xBB\xBF\xEF\xBB\xBF"
          "foo\r\nbar\n");
  t.write("bad.ignore", "a\nb\n{x\nc\nd\ne\n[z-a]\nok\n");
  t.write("single.ignore", "a\n{b\n");
  t.write("utf8.ignore", "a\n\xff\nb\n");

  GitignoreMatcherBuilder b(t.path());
  EXPECT_FALSE(b.add_file(t.join("one.ignore")).has_value());
  auto m = b.build();
  ASSERT_EQ(m->len(), 2u);
  EXPECT_EQ(m->rules()[0].original, "foo");
  EXPECT_EQ(m->rules()[0].from, t.join("one.ignore"));

  GitignoreMatcherBuilder b2(t.path());
  auto e = b2.add_file(t.join("bad.ignore"));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind(), IgnoreError::Kind::Partial);
  std::string p = t.join("bad.ignore");
  EXPECT_EQ(e->display(),
            p +
                ": line 3: error parsing glob '{x': unclosed alternate group; missing '}' "
                "(maybe escape '{' with '[{]'?)\n" +
                p + ": line 7: error parsing glob '[z-a]': invalid range; 'z' > 'a'");
  EXPECT_EQ(b2.build()->len(), 6u);  // the good lines still count

  GitignoreMatcherBuilder b3(t.path());
  auto single = b3.add_file(t.join("single.ignore"));
  ASSERT_TRUE(single.has_value());
  // A single error comes back as itself, not wrapped as Partial.
  EXPECT_EQ(single->kind(), IgnoreError::Kind::WithPath);

  GitignoreMatcherBuilder b4(t.path());
  auto bad_utf8 = b4.add_file(t.join("utf8.ignore"));
  ASSERT_TRUE(bad_utf8.has_value());
  // rfind with position 0 is a prefix test; the wording after the line number is left open.
  EXPECT_EQ(bad_utf8->display().rfind(t.join("utf8.ignore") + ": line 2: ", 0), 0u);
  EXPECT_EQ(b4.build()->len(), 1u);  // reading stops at the bad line

  GitignoreMatcherBuilder b5(t.path());
  // The open fails before a line is read, so the error carries a path without a line number.
  auto missing = b5.add_file(t.join("nope"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->is_io());
  EXPECT_EQ(missing->kind(), IgnoreError::Kind::WithPath);
}

TEST(Gitignore, DebugForm) {
  GitignoreMatcherBuilder b(".");
  b.add_line(std::string("x/.gitignore"), "!a\"b/");
  // The matcher is held in m because the verdict points into its rules while debug() reads them.
  // The path is passed as a directory, as the trailing slash requires.
  auto m = b.build();
  EXPECT_EQ(m->matched("q/a\"b", true).debug(),
            "Whitelist(Glob { from: Some(\"x/.gitignore\"), original: \"!a\\\"b/\", actual: "
            "\"**/a\\\"b\", is_whitelist: true, is_only_dir: true })");
}

}  // namespace
}  // namespace ignore
