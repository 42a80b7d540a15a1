// Tests of the parser: the syntax it accepts, the errors it reports and its limits.
#include "rx/parse.h"

#include <gtest/gtest.h>

namespace rx {
namespace {

// Folds both outcomes into one string, a tree dump or "error: " plus the rendered message, so that
// a single table can hold accepted patterns and rejected ones such as (?i-i).
std::string parsed(std::string_view pattern) {
  auto r = parse(pattern);
  if (!r) return "error: " + r.error().message();
  return ast::debug_string(*r);
}

TEST(Parse, AcceptedSyntax) {
  struct Case {
    std::string_view pattern, tree;
  } cases[] = {
      {"", "empty"},
      {"a", "'a'"},
      {"ab|c", "alt(cat('a', 'b'), 'c')"},
      {"a|", "alt('a', empty)"},
      {"|", "alt(empty, empty)"},
      {"()", "cap1(empty)"},
      {"(?:a)(b)(?P<n>c)(?<m>d)", "cat(group('a'), cap1('b'), cap2<n>('c'), cap3<m>('d'))"},
      {"(?i)a(?-i:b)", "cat((?i), 'a', group(?-i)('b'))"},
      {"(?imsuxUR:a)(?-imsuxUR:b)(?is-mx:c)", "cat(group(?imsuxUR)('a'), group(?-imsuxUR)('b'), group(?is-mx)('c'))"},
      {"(?i-i)", "error: regex syntax error: duplicate flag\n    (?i-i)\n        ^\n      -"},
      {"a*b+?c?{2}d{2,}?e{2,5}", "cat(rep{0,}('a'), rep{1,}?('b'), rep{2,2}(rep{0,1}('c')), "
                                 "rep{2,}?('d'), rep{2,5}('e'))"},
      {"a**", "rep{0,}(rep{0,}('a'))"},
      {"^$\\A\\z\\b\\B\\<\\>", "cat(^, $, \\A, \\z, \\b, \\B, \\<, \\>)"},
      {"\\b{start}\\b{end}\\b{start-half}\\b{end-half}",
       "cat(\\b{start}, \\b{end}, \\b{start-half}, \\b{end-half})"},
      {"\\b{2}", "rep{2,2}(\\b)"},
      {".\\d\\D\\s\\S\\w\\W", "cat(., \\d, \\D, \\s, \\S, \\w, \\W)"},
      {"\\pL\\PL\\p{Greek}\\p{^Greek}\\P{^Lu}", "cat(\\p{L}, \\P{L}, \\p{Greek}, \\P{Greek}, \\p{Lu})"},
      {"\\p{Script=Greek}\\p{sc:Greek}\\p{gc!=Lu}",
       "cat(\\p{Script=Greek}, \\p{sc=Greek}, \\P{gc=Lu})"},
      {"\\x41\\x{10FFFF}\\u00e9\\U0001F600\\x{7}", "cat('A', '\\u{1114111}', '\\u{233}', "
                                                   "'\\u{128512}', '\\u{7}')"},
      {"\\t\\n\\r\\f\\v\\a", "cat('\\u{9}', '\\u{10}', '\\u{13}', '\\u{12}', '\\u{11}', '\\u{7}')"},
      {"\\#\\$\\&\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\{\\|\\}\\~",
       "cat('#', '$', '&', '(', ')', '*', '+', '-', '.', '?', '[', '\\', ']', '^', '{', '|', '}', "
       "'~')"},
      {"\\@\\/\\ ", "cat('@', '/', ' ')"},
      {"a}", "cat('a', '}')"},
      {"é\xFF", "cat('\\u{233}', '\\byteFF')"},
      // classes
      {"[a]", "[union('a')]"},
      {"[]a]", "[union(']', 'a')]"},
      {"[^]a]", "[^union(']', 'a')]"},
      {"[a-z0-9_-]", "[union('a'-'z', '0'-'9', '_', '-')]"},
      {"[-a]", "[union('-', 'a')]"},
      {"[\\d\\pL\\x41-\\x{5A}]", "[union(\\d, \\p{L}, 'A'-'Z')]"},
      {"[[:alpha:][:^digit:]]", "[union([:alpha:], [:^digit:])]"},
      {"[[:foo:]]", "[union([union(':', 'f', 'o', 'o', ':')])]"},
      {"[a[^b]]", "[union('a', [^union('b')])]"},
      {"[a-z&&[^aeiou]]", "[and(union('a'-'z'), union([^union('a', 'e', 'i', 'o', 'u')]))]"},
      {"[a--b~~c]", "[xor(minus(union('a'), union('b')), union('c'))]"},
      {"[&a~]", "[union('&', 'a', '~')]"},
      {"[\\<\\>]", "[union('<', '>')]"},
      // verbose mode
      {"(?x) a b # comment\n c", "cat((?x), 'a', 'b', 'c')"},
      {"(?x: a ) b", "cat(group(?x)('a'), ' ', 'b')"},
      {"(?x)[ a - c ]", "cat((?x), [union('a'-'c')])"},
      {"(?x)a{ 2 , 3 }", "cat((?x), rep{2,3}('a'))"},
  };
  // The pattern is streamed on failure because the two compared strings alone may not show which
  // row broke; EXPECT lets the remaining rows run.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.pattern), c.tree) << c.pattern;
}

// Spans are half-open byte offsets into the pattern. In "ab(c[d-e]+)" the group opens at 2 and its
// closing parenthesis is byte 10, so its span is 2 to 11.
TEST(Parse, Spans) {
  auto r = parse("ab(c[d-e]+)");
  ASSERT_TRUE(r);
  const auto& group = r->children[2];
  EXPECT_EQ(group.span, (ast::Span{2, 11}));
  // The group's one child is the concatenation of c and the repetition, so index 1 picks the
  // repetition. Its span starts at its operand, the bracket at 4, while op_span covers just the +
  // at 9.
  const auto& rep = group.children[0].children[1];
  EXPECT_EQ(rep.kind, ast::Kind::Repetition);
  EXPECT_EQ(rep.span, (ast::Span{4, 10}));
  EXPECT_EQ(rep.op_span, (ast::Span{9, 10}));
  // Three steps down from the repetition: the bracketed class, the union inside it, then the range
  // d-e at bytes 5 to 8.
  EXPECT_EQ(rep.children[0].children[0].children[0].span, (ast::Span{5, 8}));
  // A pattern of one literal has that literal as its root. The span covers the whole escape, and
  // literal_kind keeps the way it was written, which the code point alone could not tell.
  auto e = parse("\\x{e9}");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->span, (ast::Span{0, 6}));
  EXPECT_EQ(e->literal_kind, ast::LiteralKind::HexBrace);
}

// Each row pins the span as well as the kind, since the span decides where the carets go. Unclosed
// constructs point at their opener: in "[a[b]" the inner class is closed, so the outer bracket at
// 0 is blamed. A ] straight after [ is a literal, which leaves "[]" unclosed. Running out of input
// inside flags gives the empty span 3 to 3 at the end of "(?i".
TEST(Parse, Errors) {
  struct Case {
    std::string_view pattern;
    ErrorKind kind;
    ast::Span span;
  } cases[] = {
      {"(a", ErrorKind::GroupUnclosed, {0, 1}},
      {"a)", ErrorKind::GroupUnopened, {1, 2}},
      {"(?P<>a)", ErrorKind::GroupNameEmpty, {4, 5}},
      {"(?P<a-b>a)", ErrorKind::GroupNameInvalid, {5, 6}},
      {"(?P<ab", ErrorKind::GroupNameUnclosed, {0, 6}},
      {"(?P<n>a)(?P<n>b)", ErrorKind::GroupNameDuplicate, {12, 13}},
      {"(?q)", ErrorKind::FlagUnrecognized, {2, 3}},
      {"(?ii)", ErrorKind::FlagDuplicate, {3, 4}},
      {"(?i--s)", ErrorKind::FlagRepeatedNegation, {4, 5}},
      {"(?i-)", ErrorKind::FlagDanglingNegation, {3, 4}},
      {"(?i", ErrorKind::FlagUnexpectedEof, {3, 3}},
      {"(?)", ErrorKind::FlagEmpty, {0, 3}},
      {"[a", ErrorKind::ClassUnclosed, {0, 1}},
      {"[a[b]", ErrorKind::ClassUnclosed, {0, 1}},
      {"[]", ErrorKind::ClassUnclosed, {0, 1}},
      {"[z-a]", ErrorKind::ClassRangeInvalid, {1, 4}},
      {"[a-\\d]", ErrorKind::ClassRangeLiteral, {3, 5}},
      {"[\\b]", ErrorKind::ClassEscapeInvalid, {1, 3}},
      {"[\\A]", ErrorKind::ClassEscapeInvalid, {1, 3}},
      {"a\\", ErrorKind::EscapeUnexpectedEof, {1, 2}},
      {"\\q", ErrorKind::EscapeUnrecognized, {0, 2}},
      {"\\0", ErrorKind::EscapeUnrecognized, {0, 2}},
      {"\\x{}", ErrorKind::EscapeHexEmpty, {0, 4}},
      {"\\xZZ", ErrorKind::EscapeHexInvalidDigit, {2, 3}},
      {"\\x{110000}", ErrorKind::EscapeHexInvalid, {0, 10}},
      {"\\x{D800}", ErrorKind::EscapeHexInvalid, {0, 8}},
      {"\\x{41", ErrorKind::EscapeHexUnclosed, {0, 5}},
      {"\\x4", ErrorKind::EscapeUnexpectedEof, {0, 3}},
      {"(a)\\1", ErrorKind::Backreference, {3, 5}},
      {"\\k<a>", ErrorKind::Backreference, {0, 3}},
      {"(?P=a)", ErrorKind::Backreference, {0, 4}},
      {"a(?=b)", ErrorKind::LookAround, {1, 4}},
      {"a(?!b)", ErrorKind::LookAround, {1, 4}},
      {"(?<=a)b", ErrorKind::LookAround, {0, 4}},
      {"(?<!a)b", ErrorKind::LookAround, {0, 4}},
      {"*", ErrorKind::RepetitionMissing, {0, 1}},
      {"a|+", ErrorKind::RepetitionMissing, {2, 3}},
      {"(?i)*", ErrorKind::RepetitionMissing, {4, 5}},
      {"{2}", ErrorKind::RepetitionMissing, {0, 1}},
      {"a{2", ErrorKind::RepetitionCountUnclosed, {1, 3}},
      {"a{", ErrorKind::RepetitionCountUnclosed, {1, 2}},
      {"a{x}", ErrorKind::RepetitionCountDecimalEmpty, {2, 3}},
      {"a{99999999999}", ErrorKind::RepetitionCountInvalid, {2, 13}},
      {"a{3,2}", ErrorKind::RepetitionCountRangeInvalid, {1, 6}},
      {"\\p{Greek", ErrorKind::UnicodeClassUnclosed, {0, 8}},
      {"\\b{foo}", ErrorKind::WordBoundaryUnrecognized, {0, 7}},
      {"\\b{start", ErrorKind::WordBoundaryUnclosed, {0, 8}},
  };
  for (const auto& c : cases) {
    auto r = parse(c.pattern);
    // A pattern that parses has no error to read, and calling error() on it would be undefined, so
    // the row is reported with its tree and skipped.
    if (r) {
      ADD_FAILURE() << c.pattern << " parsed as " << ast::debug_string(*r);
      continue;
    }
    EXPECT_EQ(r.error().kind, c.kind) << c.pattern << "\n" << r.error().message();
    EXPECT_EQ(r.error().span, c.span) << c.pattern << "\n" << r.error().message();
  }
}

// Carets sit under the offending text after a four-space indent, so offset 3 in "foo(bar" lands in
// column 7.
TEST(Parse, MessageShowsPatternAndCaret) {
  auto r = parse("foo(bar");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "regex syntax error: unclosed group\n"
            "    foo(bar\n"
            "       ^");
  // Columns count characters, not bytes. The é takes two bytes, so the range starts at byte 3, yet
  // the carets start two characters in.
  r = parse("é[z-a]");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "regex syntax error: invalid character class range, the start must be <= the end\n"
            "    é[z-a]\n"
            "      ^^^");
  // The duplicate name at offset 12 gets the caret, and the first use at offset 4 gets a dash on a
  // line of its own.
  r = parse("(?P<n>a)(?P<n>b)");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "regex syntax error: duplicate capture group name\n"
            "    (?P<n>a)(?P<n>b)\n"
            "                ^\n"
            "        -");
  r = parse("a\n(b");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(),
            "regex syntax error: unclosed group (on line 2 of the pattern)\n"
            "    (b\n"
            "    ^");
}

// The matcher adds hints by searching messages for these words, so they may appear only
// in the messages that mean them.
TEST(Parse, HintWordsOnlyWhereMeant) {
  // The bound must stay the last enumerator: a kind added after RawByteInUnicodeClass would not be
  // checked here.
  for (int k = 0; k <= int(ErrorKind::RawByteInUnicodeClass); ++k) {
    Error e{ErrorKind(k), "x", {0, 1}, std::nullopt, "9"};
    std::string m = e.message();
    EXPECT_EQ(m.find("backreferences") != std::string::npos, e.kind == ErrorKind::Backreference) << m;
    EXPECT_EQ(m.find("look-around") != std::string::npos, e.kind == ErrorKind::LookAround) << m;
    // Either phrase may appear alone; the two together in one message are what must not happen.
    EXPECT_FALSE(m.find("the literal") != std::string::npos && m.find("not allowed") != std::string::npos)
        << m;
  }
}

TEST(Parse, NestLimit) {
  // Repeats open and close n times around mid: "(", "a", ")" with n = 2 gives "((a))". With an
  // empty open and "*" as close it gives "a**", a repetition nested in a repetition.
  auto nested = [](std::string open, std::string mid, std::string close, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += open;
    s += mid;
    for (int i = 0; i < n; ++i) s += close;
    return s;
  };
  ParseOptions opts;
  opts.nest_limit = 10;
  struct Case {
    std::string open, mid, close;
  } cases[] = {{"(", "a", ")"}, {"(?:", "a", ")"}, {"[", "a", "]"}, {"", "a", "*"}};
  // The limit is inclusive: ten levels parse and eleven fail, whichever construct does the
  // nesting.
  for (const auto& c : cases) {
    EXPECT_TRUE(parse(nested(c.open, c.mid, c.close, 10), opts)) << c.open;
    auto r = parse(nested(c.open, c.mid, c.close, 11), opts);
    ASSERT_FALSE(r) << c.open;
    EXPECT_EQ(r.error().kind, ErrorKind::NestLimitExceeded);
    EXPECT_NE(r.error().message().find("the limit is 10"), std::string::npos);
  }
  // Class operations count too.
  std::string ops = "[a";
  // Operators group to the left, so each further && wraps the previous result one level deeper;
  // eleven of them pass the limit of ten.
  for (int i = 0; i < 11; ++i) ops += "&&a";
  EXPECT_FALSE(parse(ops + "]", opts));
  // Huge inputs fail fast without deep recursion or a stack per character.
  std::string deep(1 << 20, '(');
  // These groups are also never closed, so the expected kind shows that the depth error is the one
  // reported, not GroupUnclosed.
  EXPECT_EQ(parse(deep).error().kind, ErrorKind::NestLimitExceeded);
  EXPECT_EQ(parse(std::string(1 << 20, '[')).error().kind, ErrorKind::NestLimitExceeded);
  EXPECT_EQ(parse("a" + std::string(1 << 20, '*')).error().kind, ErrorKind::NestLimitExceeded);
}

// Guards against cost or depth growing with length when the nesting itself is shallow.
TEST(Parse, LongFlatPatterns) {
  // Many "[:" that are not ASCII classes, all closed: each is a nested class.
  std::string colons = "[";
  // The sole ":]" is at the far end, so searching ahead for it from each "[:" would take quadratic
  // time. The first ] of the tail closes the outer bracket and the last one is a literal outside
  // it.
  for (int i = 0; i < 100000; ++i) colons += "[:a]";
  colons += ":]]";
  EXPECT_TRUE(parse(colons));
  std::string alt;
  for (int i = 0; i < 100000; ++i) alt += "abc|";
  alt += "[a-z]+";
  auto r = parse(alt);
  ASSERT_TRUE(r);
  // All 100000 "abc" branches and the final class are direct children of one alternation; nesting
  // them in pairs would run into the depth limit.
  EXPECT_EQ(r->children.size(), 100001u);
}

TEST(Escape, ProtectsExactlyTheMetaCharacters) {
  EXPECT_EQ(escape("a.b"), "a\\.b");
  EXPECT_EQ(escape("#$&()*+-.?[\\]^{|}~"), "\\#\\$\\&\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\{\\|\\}\\~");
  // Leaving < and > alone matters: outside brackets \< and \> are assertions, so a backslash would
  // change what the text matches.
  EXPECT_EQ(escape("é /@<>"), "é /@<>");
  // Every escaped text parses to a concatenation of its literal characters.
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += char(c);
  auto r = parse(escape(all));
  ASSERT_TRUE(r);
  // ASSERT, because the loop below indexes by this size. The text starts at 1, so character c is
  // child c - 1: 'A', 65, is child 64.
  ASSERT_EQ(r->children.size(), 0x7Fu);
  for (int c = 1; c < 0x80; ++c) EXPECT_EQ(r->children[size_t(c - 1)].c, char32_t(c));
}

}  // namespace
}  // namespace rx
