// The engine adapter: dialect rewriting and byte-oriented matching semantics.
#include "globset/regex_adapter.h"

#include <gtest/gtest.h>

namespace globset {
namespace {

TEST(RegexAdapter, Dialect) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"(?-u)^a$", "^a$"},        {"(?-u)(?i)^a$", "(?i)^a$"}, {"(?im-u)^x$", "(?im)^x$"},
      {"(?:a|b)", "(?:a|b)"},     {"[(?-u)]", "[(?-u)]"},      {"\\(?-u)", "\\(?-u)"},
      {"[]a(?-u)]", "[]a(?-u)]"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_engine_syntax(c.in), c.out) << c.in;
}

TEST(RegexAdapter, ByteSemantics) {
  struct Case {
    const char* re;
    std::string hay;
    bool want;
  } cases[] = {
      {"(?-u)^.*$", "a\nb", true},            // dot crosses newlines
      {"(?-u)^foo$", "foo\n", false},         // "$" is the very end
      {"(?-u)^[\\xc3\\xa9]$", "\xc3", true},  // classes of bytes
      {"(?-u)^\\xc3\\xa9$", "\xc3\xa9", true},
      {"(?-u)^\\xff$", "\xff", true},  // no UTF-8 requirement
      {"(?-u)(?i)^abc$", "ABC", true},
      {"(?-u)(?i)^\\xc3\\xa9$", "\xc3\x89", false},  // only ASCII folds
      {"(?-u)^\\#\\&\\-\\~$", "#&-~", true},
  };
  for (const Case& c : cases) {
    auto r = Regex::compile(c.re);
    ASSERT_TRUE(r.has_value()) << c.re << ": " << r.error();
    EXPECT_EQ(r->is_match(c.hay), c.want) << c.re;
  }
  EXPECT_FALSE(Regex::compile("(?-u)^(a$").has_value());
}

// Many stars over a long path would backtrack for ages; the answer must stay exact.
TEST(RegexAdapter, NoCatastrophicBacktracking) {
  auto re = Regex::compile("(?-u)^.*a.*a.*a.*a.*a.*a.*a.*a.*a.*a.*b$");
  ASSERT_TRUE(re.has_value());
  // The required "b" is there, so only exhaustive backtracking could say no.
  std::string hay = std::string(400, 'a') + "bx";
  EXPECT_FALSE(re->is_match(hay));
  EXPECT_TRUE(re->is_match(hay.substr(0, 401)));
  EXPECT_TRUE(re->is_match(std::string(200, 'a') + "b" + std::string(200, 'a') + "b"));
  auto set = RegexSet::compile({"(?-u)^.*a.*a.*a.*a.*a.*a.*a.*a.*a.*a.*b$", "(?-u)^a.*$"});
  std::vector<std::size_t> out;
  set->which_match(hay, out);
  EXPECT_EQ(out, std::vector<std::size_t>{1});
}

TEST(RegexAdapter, SetAndGroups) {
  auto set = RegexSet::compile({"(?-u)^a.*$", "(?-u)^.*b$", "(?-u)(?i)^C$"});
  ASSERT_TRUE(set.has_value());
  std::vector<std::size_t> out;
  set->which_match("ab", out);
  EXPECT_EQ(out, (std::vector<std::size_t>{0, 1}));
  out.clear();
  set->which_match("c", out);
  EXPECT_EQ(out, (std::vector<std::size_t>{2}));
  EXPECT_FALSE(set->is_match("xyz"));

  auto re = Regex::compile("(?im-u)^\\s*excludesfile\\s*=\\s*(\\S+)\\s*$");
  ASSERT_TRUE(re.has_value());
  std::string text = "[core]\n  ExcludesFile = ~/x\n";
  auto g = re->find_group(text, 1);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(text.substr(g->first, g->second - g->first), "~/x");

  MultiLiteral ml({"aa", "a"});
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> hits;
  ml.for_each_overlapping(
      "aaa", [&](std::size_t k, std::size_t s, std::size_t e) { hits.emplace_back(k, s, e); });
  EXPECT_EQ(hits.size(), 5u);  // "aa" twice, "a" three times
}

}  // namespace
}  // namespace globset
