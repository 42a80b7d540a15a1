// Tests of the tree walks: terminator stripping on real patterns and the never-matching
// byte mask.
#include "regex/tree_checks.h"

#include <gtest/gtest.h>

#include "regex/test_support.h"
#include "rx/translate.h"

namespace quenn_regex {
namespace {

using quenn_matcher::ByteMask;
using quenn_matcher::LineTerminator;

// Exercises the walks in two ways: directly, on trees from parse_bytes or built by hand, and
// through the complete builder, where has_match and never_matching_bytes show the effect on a
// finished matcher. parse_bytes turns on multi-line anchors and turns off the UTF-8 restriction,
// and its patterns must parse, since the result is dereferenced. The expected masks are written as
// the bytes missing from them, which mask_members lists.
rx::Hir parse_bytes(std::string_view pattern) {
  rx::TranslateOptions o;
  o.multi_line = true;
  o.utf8 = false;
  auto h = rx::parse_to_hir(pattern, {}, o);
  EXPECT_TRUE(h) << pattern;
  return *h;
}

// Runs each pattern through the full build, so the stripping is judged by what the matcher then
// accepts.
TEST(StripTerminatorTest, StrippedClassesNoLongerMatchTheTerminator) {
  struct Case {
    std::string pattern;
    LineTerminator lt;
    std::string haystack;
    bool want;
  };
  const auto lf = LineTerminator::of_byte('\n');
  const auto nul = LineTerminator::of_byte(0);
  // Haystacks with a NUL give their length, 3, because construction from a plain C string would
  // end at the NUL. The pair [\na] shows that a class is narrowed, not rejected: it loses line
  // feed but still matches "a". With NUL as terminator, the plain dot still refuses a line feed
  // while (?s:.) accepts it.
  const std::vector<Case> cases = {
      {"a.b", lf, "a\nb", false},       {"a\\sb", lf, "a\nb", false},
      {"a\\sb", lf, "a\tb", true},      {"a[^x]b", lf, "a\nb", false},
      {"[\\na]", lf, "\n", false},      {"[\\na]", lf, "a", true},
      {"a[\\r\\nx]b", LineTerminator::crlf(), "a\rb", false},
      {"a[\\r\\nx]b", LineTerminator::crlf(), "axb", true},
      {"a.b", nul, std::string("a\0b", 3), false},
      {"a.b", nul, "a\nb", false},      {"a(?s:.)b", nul, "a\nb", true},
      {"a\\Wb", nul, std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    BuiltinRegexConfig cfg;
    cfg.line_terminator = c.lt;
    // The crlf flag is set in step with the terminator, so the two settings of a case agree.
    cfg.crlf = c.lt.is_crlf();
    auto m = testing::build({c.pattern}, cfg);
    ASSERT_TRUE(m) << c.pattern;
    EXPECT_EQ(*m->has_match(c.haystack), c.want) << c.pattern;
  }
}

TEST(StripTerminatorTest, RebuildsAroundCapturesAndRepetitions) {
  auto stripped = strip_terminator(parse_bytes("(?P<x>[^a]+)|b"), '\n');
  ASSERT_TRUE(stripped);
  // The expected tree comes from a pattern that already excludes line feed, so the class must be
  // narrowed with the capture and the repetition around it rebuilt intact.
  EXPECT_EQ(*stripped, parse_bytes("(?P<x>[^a\\n]+)|b"));
  auto failed = strip_terminator(parse_bytes("x(y|\\n)"), '\n');
  ASSERT_FALSE(failed);
  // The failure arises inside the group and must reach the root with the terminator as its text.
  EXPECT_EQ(failed.error(), BuiltinRegexError::not_allowed("\n"));
  // A class that never matched to begin with is left alone.
  auto never = strip_terminator(rx::Hir::fail(), '\n');
  ASSERT_TRUE(never);
  EXPECT_TRUE(never->is_fail());
  // So is a tree without the terminator: the very nodes come back, still shared with
  // whatever else holds them (a word list's classes of letters).
  const rx::Hir plain = parse_bytes("(?i)foo|(x[a-z]+)|y{2}");
  // The tree is passed by value, yet the result must have the identity of the original: copying an
  // Hir and stripping nothing both keep the same node.
  auto same = strip_terminator(plain, '\n');
  ASSERT_TRUE(same);
  EXPECT_EQ(same->identity(), plain.identity());
}

// The flag is true where the pattern is accepted. [\x00-\x01] passes because it has a second
// member to match; (?:\x00)* fails although it may repeat zero times.
TEST(ForbiddenByteTest, OnlyPartsThatMustMatchNulAreRejected) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"\\x00", false},        {"[\\x00]", false},    {"a\\x00b", false},
      {"(a|\\x00)", false},    {"(?:\\x00)*", false}, {"[\\x00-\\x01]", true},
      {"[^a]", true},          {"a", true},           {"(?u:\\x{0})", false},
      {"[\\x00a]", true},
  };
  for (const auto& [pattern, ok] : cases)
    EXPECT_EQ(check_forbidden_byte(parse_bytes(pattern)).has_value(), ok) << pattern;
  // Hand-built trees are sure to reach the code point branch: 0 to 0x10 has 17 members and passes,
  // 0 to 0 has only NUL and fails.
  EXPECT_TRUE(check_forbidden_byte(rx::Hir::codepoints(rx::CodepointClass::of(0, 0x10))));
  EXPECT_FALSE(check_forbidden_byte(rx::Hir::codepoints(rx::CodepointClass::of(0, 0))));
}

// Returns the bytes in lo..hi, both inclusive, that are missing from the mask. They come out in
// ascending order and once each, so "foo" gives "fo".
std::string mask_members(const ByteMask& mask, unsigned lo, unsigned hi) {
  std::string out;
  for (unsigned b = lo; b <= hi; ++b)
    if (!mask.contains(static_cast<std::uint8_t>(b))) out.push_back(static_cast<char>(b));
  return out;
}

TEST(NeverMatchingBytesTest, MaskOfFinalTrees) {
  // The mask is returned by value, as the matcher it comes from is gone when the lambda ends.
  auto mask_of = [](std::string pattern, BuiltinRegexConfig cfg) {
    auto m = testing::build({std::move(pattern)}, cfg);
    EXPECT_TRUE(m);
    return *m->never_matching_bytes();
  };
  BuiltinRegexConfig cfg = testing::default_config();

  ByteMask foo = mask_of("foo", cfg);
  EXPECT_EQ(mask_members(foo, 0, 255), "fo");
  EXPECT_TRUE(foo.contains('\n'));

  EXPECT_FALSE(mask_of("^foo", cfg).contains('\n'));
  EXPECT_TRUE(mask_of("^foo", cfg).contains('\r'));
  EXPECT_FALSE(mask_of("\\Afoo", cfg).contains('\n'));
  BuiltinRegexConfig crlf = cfg;
  crlf.crlf = true;
  crlf.line_terminator = LineTerminator::crlf();
  // The order is that of byte values: line feed 0x0A, carriage return 0x0D, then x.
  EXPECT_EQ(mask_members(mask_of("x$", crlf), 0, 255), "\n\rx");
  BuiltinRegexConfig line = cfg;
  line.line_regexp = true;
  EXPECT_EQ(mask_members(mask_of("x", line), 0, 255), "\nx");
  BuiltinRegexConfig word = cfg;
  word.word_regexp = true;
  // Unlike line mode above, word mode adds no byte: its boundaries clear nothing from the mask.
  EXPECT_EQ(mask_members(mask_of("x", word), 0, 255), "x");

  ByteMask w = mask_of("\\w+", cfg);
  EXPECT_EQ(mask_members(w, 0, 127), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  EXPECT_TRUE(w.contains('\n'));
  EXPECT_FALSE(w.contains(0xC3));  // lead byte of é
  EXPECT_FALSE(w.contains(0xA9));  // a continuation byte
  BuiltinRegexConfig ascii = cfg;
  ascii.unicode = false;
  // Without Unicode, \w holds ASCII characters only, so the lead byte 0xC3 stays in the mask.
  EXPECT_TRUE(mask_of("\\w+", ascii).contains(0xC3));

  ByteMask e_acute;
  // The walk only removes bytes, so the mask has to start full.
  e_acute = ByteMask::all();
  collect_never_matching_bytes(rx::Hir::codepoints(rx::CodepointClass::of(0xE9, 0xE9)), e_acute);
  EXPECT_EQ(mask_members(e_acute, 0, 255), "\xA9\xC3");

  // Nothing matches: every byte stays in the mask.
  auto none = testing::build({}, cfg);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none->never_matching_bytes(), ByteMask::all());
}

}  // namespace
}  // namespace quenn_regex
