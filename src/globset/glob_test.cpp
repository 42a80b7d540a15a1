// Glob parsing, its errors and the regex texts it produces.
#include "globset/glob.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace globset {
namespace {

// Compact rendering: literals as themselves, others as <name>.
std::string show(const Tokens& ts) {
  std::string out;
  for (const Token& t : ts) {
    switch (t.kind) {
      case Token::Kind::Literal: base::append_utf8(out, t.ch); break;
      case Token::Kind::Any: out += "<?>"; break;
      case Token::Kind::ZeroOrMore: out += "<*>"; break;
      case Token::Kind::RecursivePrefix: out += "<P>"; break;
      case Token::Kind::RecursiveSuffix: out += "<S>"; break;
      case Token::Kind::RecursiveZeroOrMore: out += "<Z>"; break;
      case Token::Kind::Class:
        // Every class item ends in ";", so an item count can be read off the text: "[a-]" shows as
        // "<[a;-;]>", two items, the "-" being a plain member.
        out += t.negated ? "<[!" : "<[";
        for (auto [a, b] : t.ranges) {
          base::append_utf8(out, a);
          // A range of one character prints once. "[a-c-e]" reaches here as the single pair a to e
          // and prints "a..e".
          if (a != b) {
            out += "..";
            base::append_utf8(out, b);
          }
          out += ';';
        }
        out += "]>";
        break;
      case Token::Kind::Alternates:
        out += "<{";
        for (std::size_t i = 0; i < t.alternates.size(); ++i) {
          // The bar goes only between branches, so an empty branch still leaves a visible mark
          // beside its neighbour.
          if (i) out += '|';
          // Branches are token lists themselves, so nested groups recurse: "{a,{b,c}}" gives
          // "<{a|<{b|c}>}>".
          out += show(t.alternates[i]);
        }
        out += "}>";
        break;
    }
  }
  return out;
}

// One glob that must parse, with the options to parse it under.
struct ParseCase {
  const char* glob;
  GlobOptions opts;
  // The expected tokens in the notation of show().
  const char* tokens;
};

// Turns on this one option and leaves the others at their defaults, so a case using it differs
// from a "{}" case in one respect.
GlobOptions esc() { return GlobOptions{.backslash_escape = true}; }
GlobOptions unclosed() { return GlobOptions{.allow_unclosed_class = true}; }

TEST(ParseGlob, Tokens) {
  const ParseCase cases[] = {
      {"**", {}, "<P>"},
      {"**/", {}, "<P>"},
      {"**/**", {}, "<P>"},
      {"a/**", {}, "a<S>"},
      {"a/**/b", {}, "a<Z>b"},
      {"/**", {}, "<S>"},
      {"a**b", {}, "a<*><*>b"},
      {"**a", {}, "<*><*>a"},
      {"a,**", {}, "a,<*><*>"},
      {"{**/x,y}", {}, "<{<P>x|y}>"},
      {"{a,{b,c}}", {}, "<{a|<{b|c}>}>"},
      {"{a/**,b}", {}, "<{a<S>|b}>"},
      {"a,b", {}, "a,b"},
      {"[]]", {}, "<[];]>"},
      {"[!]a]", {}, "<[!];a;]>"},
      {"[a-]", {}, "<[a;-;]>"},
      {"[a-c-e]", {}, "<[a..e;]>"},
      {"[!--]", {}, "<[!-;-;]>"},
      {"[/{,\\]", {}, "<[/;{;,;\\;]>"},
      {"[abc", unclosed(), "[abc"},
      {"[a[b", unclosed(), "[a[b"},
      {"[a[b]", unclosed(), "<[a;[;b;]>"},
      {"\\*", esc(), "*"},
      {"a\\b", {}, "a\\b"},  // backslash is an ordinary byte here
      {"", {}, ""},
      {"a?*", {}, "a<?><*>"},
      {"é*", {}, "é<*>"},
  };
  for (const ParseCase& c : cases) {
    auto g = parse_glob(c.glob, c.opts);
    // Leaves the test on failure, because the lines below dereference g. The message is evaluated
    // only on failure, which is when g.error() may be called.
    ASSERT_TRUE(g.has_value()) << c.glob << ": " << g.error().display();
    EXPECT_EQ(show(g->tokens()), c.tokens) << c.glob;
    // The glob keeps the text as written even where the tokens drop something: "\*" parses to a
    // lone "*" literal but still reports both characters.
    EXPECT_EQ(g->glob(), c.glob);
  }
}

// Each case checks the kind and the full message, so a change of wording shows up here too.
TEST(ParseGlob, Errors) {
  struct Case {
    const char* glob;
    GlobOptions opts;
    ErrorKind kind;
    const char* text;
  } cases[] = {
      {"a}",
       {},
       ErrorKind::UnopenedAlternates,
       "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape '}' with "
       "'[}]'?)"},
      {"{a",
       {},
       ErrorKind::UnclosedAlternates,
       "error parsing glob '{a': unclosed alternate group; missing '}' (maybe escape '{' with "
       "'[{]'?)"},
      {"[z-a]",
       {},
       ErrorKind::InvalidRange,
       "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"[b--]",
       {},
       ErrorKind::InvalidRange,
       "error parsing glob '[b--]': invalid range; 'b' > '-'"},
      {"[abc",
       {},
       ErrorKind::UnclosedClass,
       "error parsing glob '[abc': unclosed character class; missing ']'"},
      {"[",
       {},
       ErrorKind::UnclosedClass,
       "error parsing glob '[': unclosed character class; missing ']'"},
      {"a\\", esc(), ErrorKind::DanglingEscape, "error parsing glob 'a\\': dangling '\\'"},
  };
  for (const Case& c : cases) {
    auto g = parse_glob(c.glob, c.opts);
    // g.error() below needs an expected that holds an error, hence the hard stop.
    ASSERT_FALSE(g.has_value()) << c.glob;
    EXPECT_EQ(g.error().kind(), c.kind) << c.glob;
    EXPECT_EQ(g.error().display(), c.text);
    EXPECT_EQ(g.error().glob(), std::optional<std::string>(c.glob));
  }
  // The braces balance, so neither the unopened nor the unclosed error fits. Only the depth of
  // 100000 is at issue, and it must come back as an ordinary error of kind Regex.
  std::string deep = std::string(100000, '{') + std::string(100000, '}');
  auto too_deep = parse_glob(deep, {});
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().kind(), ErrorKind::Regex);
  // 150 levels still parse, so the depth limit has to stay at or above that.
  EXPECT_TRUE(parse_glob(std::string(150, '{') + "a" + std::string(150, '}'), {}).has_value());
  // Without a glob the message loses its "error parsing glob '...': " lead and begins with the
  // reason.
  EXPECT_EQ(Error(std::nullopt, ErrorKind::UnclosedClass).display(),
            "unclosed character class; missing ']'");
}

TEST(GlobToRegex, Texts) {
  struct Case {
    const char* glob;
    GlobOptions opts;
    const char* re;
  } cases[] = {
      {"*.rs", {}, "(?-u)^.*\\.rs$"},
      {"*.rs", {.literal_separator = true}, "(?-u)^[^/]*\\.rs$"},
      {"**", {}, "(?-u)^.*$"},
      {"**/foo", {}, "(?-u)^(?:/?|.*/)foo$"},
      {"a/**", {}, "(?-u)^a/.*$"},
      {"a/**/b", {}, "(?-u)^a(?:/|/.*/)b$"},
      {"{a,b}", {}, "(?-u)^(?:a|b)$"},
      {"{a,}", {}, "(?-u)^(?:a)$"},
      {"{a,}", {.empty_alternates = true}, "(?-u)^(?:a|)$"},
      {"{,}", {}, "(?-u)^$"},
      {"[!a-c]", {}, "(?-u)^[^a-c]$"},
      {"[-]", {}, "(?-u)^[\\-]$"},
      {"a?", {.case_insensitive = true}, "(?-u)(?i)^a.$"},
      {"a?", {.literal_separator = true}, "(?-u)^a[^/]$"},
      {"[é]", {}, "(?-u)^[\\xc3\\xa9]$"},
      {"", {}, "(?-u)^$"},
      {".+()|\\{\\}^$#&-~\\[\\]",
       {.backslash_escape = true},
       "(?-u)^\\.\\+\\(\\)\\|\\{\\}\\^\\$\\#\\&\\-\\~\\[\\]$"},
  };
  for (const Case& c : cases) {
    auto g = parse_glob(c.glob, c.opts);
    ASSERT_TRUE(g.has_value()) << c.glob;
    EXPECT_EQ(g->regex(), c.re) << c.glob;
  }
}

TEST(GlobDebug, Form) {
  auto g = parse_glob("[!a]{b,c}", {});
  ASSERT_TRUE(g.has_value());
  // The debug form shows the glob, its expression, all options and the token tree. Unlike show()
  // it spells a single class member as a pair, ('a', 'a').
  EXPECT_EQ(g->debug(),
            "Glob { glob: \"[!a]{b,c}\", re: \"(?-u)^[^a](?:b|c)$\", opts: GlobOptions { "
            "case_insensitive: false, literal_separator: false, backslash_escape: false, "
            "empty_alternates: false, allow_unclosed_class: false }, tokens: Tokens([Class { "
            "negated: true, ranges: [('a', 'a')] }, Alternates([Tokens([Literal('b')]), "
            "Tokens([Literal('c')])])]) }");
}

}  // namespace
}  // namespace globset
