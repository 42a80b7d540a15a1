// Tests of hyperlink format parsing, aliases, interpolation and hyperlink paths.
#include "printer/hyperlink.h"

#include <gtest/gtest.h>

namespace quenn_printer {
namespace {

using K = HyperlinkFormatError::Kind;

// Checks that hyperlink formats parse into templates, that paths become absolute URL paths, and
// that the two combine into the expected link. The helper here joins the steps: it parses a format
// or alias, builds a path, and interpolates path, line, column and host into a string. The other
// tests take the parts alone: rejected formats with their exact messages, the order of the
// aliases, and the normalizing and percent-encoding of paths. The helper's value() calls assume
// success, so malformed input goes straight to the parsing functions instead.
std::string link(std::string_view format, std::string_view path, std::optional<uint64_t> line,
                 std::optional<uint64_t> column, std::optional<std::string> host = std::nullopt) {
  HyperlinkSettings s;
  s.format = HyperlinkTemplate::parse(format).value();
  s.context.host = std::move(host);
  auto hp = HyperlinkPath::from_path_in(path, "/cwd");
  // The leftover text proves that interpolation replaces the contents of out rather than appending
  // to them.
  std::string out = "stale";
  interpolate_hyperlink(s, hp.value(), line, column, out);
  return out;
}

TEST(HyperlinkTemplate, AliasesAndTemplates) {
  EXPECT_TRUE(HyperlinkTemplate::parse("").value().empty());
  EXPECT_TRUE(HyperlinkTemplate::parse("none").value().empty());
  EXPECT_EQ(link("default", "/dir/file", 3, 4), "file:///dir/file");
  EXPECT_EQ(link("vscode", "/a.txt", 12, 5), "vscode://file/a.txt:12:5");
  // With no line given, the line number is written as 1; a missing column becomes 1 in the same
  // way further down.
  EXPECT_EQ(link("grep+", "/a", std::nullopt, std::nullopt), "grep+:///a:1");
  EXPECT_EQ(link("file", "/a", 1, 1), "file:///a");
  EXPECT_EQ(link("kitty", "/a", 9, 1, "box"), "file://box/a#9");
  // Doubled braces stand for literal ones, so three opening braces read as a literal '{' followed
  // by the start of {path}.
  EXPECT_EQ(link("x://{{{path}}}", "/p", 1, 1), "x://{/p}");
  EXPECT_EQ(link("a+b-c.d:{path}?{column}&{line}", "/p", 7, std::nullopt), "a+b-c.d:/p?1&7");
  auto t = HyperlinkTemplate::parse("macvim").value();
  EXPECT_TRUE(t.uses_line());
  EXPECT_EQ(t.display(), "mvim://open?url=file://{path}&line={line}&column={column}");
  EXPECT_FALSE(HyperlinkTemplate::parse("file://{path}").value().uses_line());
  // display() writes a literal brace once, so three braces in the format come back as two.
  EXPECT_EQ(HyperlinkTemplate::parse("x://{{{path}}}").value().display(), "x://{{path}}");
}

// The rows separate cases that lie close together: no variable at all differs from a missing
// {path}, {column} is refused without {line}, variable names are case-sensitive, and a scheme must
// be non-empty and free of characters such as a comma.
TEST(HyperlinkTemplate, Errors) {
  struct Case {
    std::string_view text;
    K kind;
    std::string message;
  } cases[] = {
      {"x://nothing", K::NoVariables,
       "at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: "
       "default, none, file, grep+, kitty, macvim, textmate, vscode, vscode-insiders, vscodium"},
      {"x://{line}", K::NoPathVariable, "the {path} variable is required in a hyperlink format"},
      {"file://{path}:{column}", K::NoLineVariable,
       "the hyperlink format contains a {column} variable, but no {line} variable is present"},
      {"x://{paht}", K::InvalidVariable,
       "invalid hyperlink format variable: 'paht', choose from: path, line, column, host, wslprefix"},
      {"x://{}{path}", K::InvalidVariable,
       "invalid hyperlink format variable: '', choose from: path, line, column, host, wslprefix"},
      {"x://{Path}", K::InvalidVariable,
       "invalid hyperlink format variable: 'Path', choose from: path, line, column, host, wslprefix"},
      {"{path}", K::InvalidScheme,
       "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"},
      {":{path}", K::InvalidScheme,
       "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"},
      {"a,b:{path}", K::InvalidScheme,
       "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:"},
      {"x://}{path}", K::InvalidCloseVariable,
       "unopened variable: found '}' without a corresponding '{' preceding it"},
      {"x://{path}}", K::InvalidCloseVariable,
       "unopened variable: found '}' without a corresponding '{' preceding it"},
      {"x://{pa", K::UnclosedVariable, "unclosed variable: found '{' without a corresponding '}' following it"},
      {"x://{", K::UnclosedVariable, "unclosed variable: found '{' without a corresponding '}' following it"},
  };
  for (const auto& c : cases) {
    auto r = HyperlinkTemplate::parse(c.text);
    // error() needs a failed result, so a format that parses by mistake ends the test here and is
    // named in the output.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().kind(), c.kind) << c.text;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(HyperlinkAliases, NameOrderAndListingOrder) {
  auto all = hyperlink_aliases();
  // The count is fixed first because the checks below index up to listed[9].
  ASSERT_EQ(all.size(), 10u);
  // Strictly increasing neighbours prove both the order and that no name occurs twice.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].name, all[i].name);
  auto listed = sort_aliases_by_priority(all);
  EXPECT_EQ(listed[0].name, "default");
  EXPECT_EQ(listed[1].name, "none");
  EXPECT_EQ(listed[2].name, "file");
  EXPECT_EQ(listed[9].name, "vscodium");
}

// A ".." removes the component before it and stops at the root: from /a/b, two of the three in
// ../../../z reach / and the third has no effect, giving /z.
TEST(HyperlinkPath, AbsoluteLexicalAndEncoded) {
  struct Case {
    std::string_view path, cwd, want;
  } cases[] = {
      {"a b.txt", "/home/me", "/home/me/a%20b.txt"},
      {"./x/../y", "/home/me", "/home/me/y"},
      {"../../../z", "/a/b", "/z"},
      {"/abs/./p//q", "/ignored", "/abs/p/q"},
      {"#%?", "/d", "/d/%23%25%3F"},
      {"back\\slash", "/d", "/d/back%5Cslash"},
      {"\xC3\xA9t\xC3\xA9", "/d", "/d/\xC3\xA9t\xC3\xA9"},
      {"~a-b_c.d:e", "/d", "/d/~a-b_c.d:e"},
  };
  for (const auto& c : cases) {
    auto hp = HyperlinkPath::from_path_in(c.path, c.cwd);
    ASSERT_TRUE(hp.has_value()) << c.path;
    EXPECT_EQ(hp->bytes(), c.want);
  }
  EXPECT_FALSE(HyperlinkPath::from_path_in("", "/d").has_value());
  EXPECT_FALSE(HyperlinkPath::from_path_in("bad\xFF", "/d").has_value());
  // The explicit length keeps the NUL inside the view; built from the literal alone, the view
  // would end after "a".
  EXPECT_FALSE(HyperlinkPath::from_path_in(std::string_view("a\0b", 3), "/d").has_value());
  EXPECT_FALSE(HyperlinkPath::from_path("").has_value());
  // No cwd is passed here, so the directory put in front is unknown to the test and just the two
  // ends are checked.
  auto rel = HyperlinkPath::from_path("some/file");
  ASSERT_TRUE(rel.has_value());
  EXPECT_TRUE(rel->bytes().starts_with("/"));
  EXPECT_TRUE(rel->bytes().ends_with("/some/file"));
}

}  // namespace
}  // namespace quenn_printer
