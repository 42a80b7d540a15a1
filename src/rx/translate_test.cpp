// Tests of translation: flags and options, case folding, Unicode versus ASCII classes,
// anchors, the dot, and translation errors.
#include "rx/translate.h"

#include <gtest/gtest.h>

#include "rx/print.h"

namespace rx {
namespace {

// Default options with the UTF-8 requirement lifted, so that byte patterns such as (?-u:\xFF) give
// a tree to print instead of an InvalidUtf8 error.
TranslateOptions bytes_ok() {
  TranslateOptions o;
  o.utf8 = false;
  return o;
}

// Turns either outcome into one string, so a case table can list an expected error beside expected
// trees. Trees are compared in printed form, which ties these tests to the printer's choice of
// escapes and ranges.
std::string tr(std::string_view pattern, const TranslateOptions& o = bytes_ok()) {
  auto h = parse_to_hir(pattern, {}, o);
  if (!h) return "error: " + h.error().description();
  return print(*h);
}

// The case (?i)[^a] pins the order of steps: the member is folded to [Aa] before negation, so both
// letters are left out. Negating first would keep A, whose folding brings a back, and the class
// would match everything.
TEST(Translate, CaseFolding) {
  TranslateOptions ci = bytes_ok();
  ci.case_insensitive = true;
  struct Case {
    std::string_view pattern, printed;
  } cases[] = {
      {"(?i)a", "[Aa]"},
      {"(?i)k", "[Kk\u212A]"},
      {"(?i)ß", "[ß\u1E9E]"},
      {"(?i)σ", "[Σς-σ]"},
      {"(?i)1", "1"},
      {"(?i-u)k", "(?-u:[Kk])"},
      {"(?i-u)é", "é"},
      {"(?i)[a-c]", "[A-Ca-c]"},
      {"(?i)[k-l]", "[K-Lk-l\u212A]"},
      {"(?i)[^a]", "[\\x{0}-@B-`b-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {"(?i)[a-z&&[^k]]", "[A-JL-Za-jl-z\u017F]"},
      {"(?i)\\p{Lu}", ""},  // filled below: contains lowercase letters
      {"(?i)foo(?-i)bar", "[Ff][Oo][Oo]bar"},
      {"(?i)a(?-i)b|c", "[Aa]b|c"},
      {"(?i:a)b", "[Aa]b"},
      {"(?i)[[:upper:]]", "[A-Za-z\u017F\u212A]"},
      {"(?i-u)[[:upper:]]", "(?-u:[A-Za-z])"},
  };
  for (const auto& c : cases) {
    // An empty expectation marks a class too large to spell out. \p{Lu} is probed by membership
    // after the loop.
    if (c.printed.empty()) continue;
    EXPECT_EQ(tr(c.pattern), c.printed) << c.pattern;
  }
  // The option and the flag are the same thing.
  EXPECT_EQ(tr("a", ci), "[Aa]");
  EXPECT_EQ(tr("(?-i)a", ci), "a");
  auto upper = parse_to_hir("(?i)\\p{Lu}");
  ASSERT_TRUE(upper);
  // Both q and U+03C3 (σ) are lowercase, so they can be in the class only through folding of their
  // capitals.
  EXPECT_TRUE(upper->codepoints().contains('q'));
  EXPECT_TRUE(upper->codepoints().contains(0x3C3));
}

// With Unicode off, \xFF is a byte and a class holds bytes, so [é] is an error, while é outside a
// class stays a literal of its UTF-8 text. An intersection with no members prints as the negation
// of the full range.
TEST(Translate, UnicodeVersusAscii) {
  struct Case {
    std::string_view pattern, printed;
  } cases[] = {
      {"(?-u)\\d", "(?-u:[0-9])"},
      {"(?-u)\\w", "(?-u:[0-9A-Z_a-z])"},
      {"(?-u)\\s", "(?-u:[\\x09-\\x0D ])"},
      {"(?-u)\\W", "(?-u:[\\x00-/:-@\\[-\\^`\\{-\\xFF])"},
      {"[[:alpha:]]", "[A-Za-z]"},
      {"[[:^digit:]a]", "[\\x{0}-/:-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {"(?-u:\\xFF)", "(?-u:\\xFF)"},
      {"(?-u:[\\xFF\\x80])", "(?-u:[\\x80\\xFF])"},
      {"\\xFF", "ÿ"},
      {"[\\xFF]", "ÿ"},
      {"(?-u)é", "é"},
      {"(?-u)\\x{100}", "Ā"},
      {"\\pL", ""},
      {"(?-u)\\pL", "error: Unicode classes are not allowed when Unicode mode is off"},
      {"(?-u)[é]", "error: a non-ASCII character cannot be a member of a byte class (Unicode mode is off)"},
      {"\\p{NoSuchProperty}", "error: Unicode property not found"},
      {"\\p{sc=NoSuchScript}", "error: Unicode property value not found"},
      {"\\p{foo=Greek}", "error: Unicode property not found"},
      {"[a-z&&\\p{Greek}]", "[^\\x{0}-\\x{10FFFF}]"},
  };
  for (const auto& c : cases) {
    if (c.printed.empty()) continue;
    EXPECT_EQ(tr(c.pattern), c.printed) << c.pattern;
  }
  auto w = parse_to_hir("\\w");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->codepoints().contains(0x0663));
  EXPECT_TRUE(w->codepoints().contains(0xE9));
  EXPECT_FALSE(w->codepoints().contains('-'));
  // Two classes in a row stay separate children of the concatenation, so each can be probed by its
  // index.
  auto greek = parse_to_hir("\\p{Greek}\\P{Greek}");
  ASSERT_TRUE(greek);
  EXPECT_TRUE(greek->children()[0].codepoints().contains(0x3B1));
  EXPECT_FALSE(greek->children()[1].codepoints().contains(0x3B1));
  // Unicode off and the option off are the same thing.
  TranslateOptions ascii = bytes_ok();
  ascii.unicode = false;
  EXPECT_EQ(tr("\\d\\b", ascii), "(?-u:[0-9])(?-u:\\b)");
  // A flag in the pattern overrides the option: (?u) brings back the Unicode \b although the
  // options turned Unicode off.
  EXPECT_EQ(tr("(?u)\\b", ascii), "\\b");
}

// The anchors show that CRLF mode changes ^ and $ only together with multi-line mode: (?-m)^ under
// the crlf options is plain \A. The repetitions show normal forms, b{0,1} becoming b? and c{1}
// becoming c.
TEST(Translate, AnchorsAndDot) {
  TranslateOptions ml = bytes_ok();
  ml.multi_line = true;
  // Copied from ml, so multi-line mode is on here as well.
  TranslateOptions crlf = ml;
  crlf.crlf = true;
  TranslateOptions dotall = bytes_ok();
  dotall.dot_matches_new_line = true;
  TranslateOptions nul = bytes_ok();
  // The dot then leaves out only U+0000 and matches \n like other characters.
  nul.line_terminator = 0;
  struct Case {
    std::string_view pattern;
    TranslateOptions opts;
    std::string_view printed;
  } cases[] = {
      {"^a$", bytes_ok(), "\\Aa\\z"},
      {"^a$", ml, "(?m:^)a(?m:$)"},
      {"(?m)^a$", bytes_ok(), "(?m:^)a(?m:$)"},
      {"^a$", crlf, "(?mR:^)a(?mR:$)"},
      {"(?-m)^", crlf, "\\A"},
      {"(?mR)$", bytes_ok(), "(?mR:$)"},
      {"\\A\\z", ml, "\\A\\z"},
      {"\\b\\B\\<\\>\\b{start}\\b{end}\\b{start-half}\\b{end-half}", bytes_ok(),
       "\\b\\B\\b{start}\\b{end}\\b{start}\\b{end}\\b{start-half}\\b{end-half}"},
      {"(?-u:\\b\\B\\<\\b{end-half})", bytes_ok(),
       "(?-u:\\b)(?-u:\\B)(?-u:\\b{start})(?-u:\\b{end-half})"},
      {".", bytes_ok(), "[\\x{0}-\\t\\x{B}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {".", dotall, "[\\x{0}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {"(?s).", bytes_ok(), "[\\x{0}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {".", crlf, "[\\x{0}-\\t\\x{B}-\\x{C}\\x{E}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {".", nul, "[\\x{1}-\\x{D7FF}\\x{E000}-\\x{10FFFF}]"},
      {"(?-u).", bytes_ok(), "(?-u:[\\x00-\\x09\\x0B-\\xFF])"},
      {"(?s-u).", bytes_ok(), "(?-u:[\\x00-\\xFF])"},
      {"a*?b+c??d{2,}?", bytes_ok(), "a*?b+c??d{2,}?"},
      {"(?U)a*b*?", bytes_ok(), "a*?b*"},
      {"a{2}b{0,1}c{1}", bytes_ok(), "a{2}b?c"},
      {"(a)(?P<x>b)(?:c)", bytes_ok(), "(a)(?P<x>b)c"},
  };
  for (const auto& c : cases) EXPECT_EQ(tr(c.pattern, c.opts), c.printed) << c.pattern;
}

TEST(Translate, Utf8Requirement) {
  TranslateOptions strict;  // utf8 on by default
  // The ASCII \B is refused because it also holds between two bytes of one encoded character,
  // where a match would split it. The last pattern is a raw 0xFF byte in the pattern text itself,
  // not an escape.
  for (std::string_view p : {"(?-u:\\xFF)", "(?-u).", "(?-u)\\W", "(?-u:[^a])", "(?-u:\\B)", "\xFF"}) {
    auto h = parse_to_hir(p, {}, strict);
    ASSERT_FALSE(h) << p;
    EXPECT_EQ(h.error().kind, ErrorKind::InvalidUtf8) << p;
    // The same pattern must pass once the requirement is lifted, which shows that the requirement
    // alone caused the refusal.
    EXPECT_TRUE(parse_to_hir(p, {}, bytes_ok())) << p;
  }
  // Turning Unicode off is not refused in itself: these patterns have only ASCII bytes or whole
  // characters to match.
  for (std::string_view p : {"(?-u:a)", "(?-u)\\w", "(?-u:[a-z])", "\\B", ".", "(?-u)\\x{100}"}) {
    auto h = parse_to_hir(p, {}, strict);
    ASSERT_TRUE(h) << p;
    EXPECT_TRUE(h->properties().utf8) << p;
  }
  // The property is worked out from the tree, so it is false even when the options allow such a
  // tree.
  EXPECT_FALSE(parse_to_hir("(?-u:\\xFF)", {}, bytes_ok())->properties().utf8);
}

TEST(Translate, PropertiesOfTranslatedTrees) {
  auto h = parse_to_hir("\\Afoo|bar\\z");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->properties().look_set.contains(Look::Start));
  EXPECT_TRUE(h->properties().look_set.contains(Look::End));
  EXPECT_TRUE(parse_to_hir("foo|bar|baz")->properties().alternation_literal);
  EXPECT_TRUE(parse_to_hir("foo")->properties().literal);
  // Folding makes each letter a class, so the tree is no longer made of literals.
  EXPECT_FALSE(parse_to_hir("(?i)foo")->properties().alternation_literal);
  auto caps = parse_to_hir("(a)(?P<y>b)((c))");
  ASSERT_TRUE(caps);
  EXPECT_EQ(caps->properties().capture_count, 4u);
  auto names = capture_names(*caps);
  // One more than the capture count, as index 0 stands for the whole match. Group 2 is therefore
  // names[2].
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[2], "y");
  auto lens = parse_to_hir("a[é-ê]\\w{2,3}");
  ASSERT_TRUE(lens);
  // Lengths are in bytes: a is 1, [é-ê] is 2 and each \w is 1 to 4. The minimum is 1 + 2 + 2*1 = 5
  // and the maximum 1 + 2 + 3*4 = 15.
  EXPECT_EQ(lens->properties().min_len, 5u);
  EXPECT_EQ(lens->properties().max_len, 15u);
}

TEST(Translate, LargeClassesStayFast) {
  // Many members and case folding over wide ranges: linear-logarithmic, not quadratic.
  std::string many = "[";
  // The decimal digits are read as hexadecimal, giving U+10000, U+10002 and so on up to U+109998,
  // all valid code points. No two are adjacent, so the 50000 members cannot merge into wider
  // ranges.
  for (int i = 0; i < 50000; ++i) many += "\\x{" + std::to_string(10000 + 2 * i) + "}";
  many += "]";
  EXPECT_TRUE(parse_to_hir(many));
  std::string negs = "(?i)";
  // Each negated class covers nearly all code points, so folding and negation are repeated 2000
  // times in one tree.
  for (int i = 0; i < 2000; ++i) negs += "[^a-z]";
  EXPECT_TRUE(parse_to_hir(negs));
}

}  // namespace
}  // namespace rx
