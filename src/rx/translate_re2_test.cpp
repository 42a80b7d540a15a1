// Translated classes compared with RE2 on every code point: case folding, Unicode classes
// and negation must agree with an independent engine.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "rx/translate.h"
#include "rx/utf8.h"

namespace rx {
namespace {

// The set of code points the one-character pattern matches, as rx translates it.
CodepointClass rx_class(std::string_view pattern) {
  auto h = parse_to_hir(pattern);
  EXPECT_TRUE(h) << pattern;
  if (!h) return {};
  if (h->kind() == HirKind::Literal) {
    auto d = decode_utf8(h->literal());
    return CodepointClass::of(d->cp, d->cp);
  }
  EXPECT_EQ(h->kind(), HirKind::Codepoints) << pattern;
  return h->kind() == HirKind::Codepoints ? h->codepoints() : CodepointClass();
}

TEST(TranslateAgainstRe2, ClassesAgreeOnEveryCodePoint) {
  // Each pattern in rx syntax, and the same class in RE2 syntax where they differ (RE2's
  // script classes are by Script, rx's bare script names by Script_Extensions).
  struct Case {
    std::string_view rx, re2;
  } cases[] = {
      {"[a-z]", ""},          {"(?i)k", ""},           {"(?i)[a-f]", ""},
      {"(?i)ß", ""},          {"(?i)σ", ""},           {"(?i)[^a-z]", ""},
      {"\\pL", ""},           {"\\PN", ""},            {"\\p{sc=Greek}", "\\p{Greek}"},
      {"[\\p{Lu}0-9]", ""},   {"(?i)\\p{Lu}", ""},     {"[^\\n]", ""},
      {"(?i)[[:upper:]]", "(?i)[A-Z]"},                {"\\p{Script=Han}", "\\p{Han}"},
      {"(?i)\\x{1E9E}", ""},  {"(?i)[\\x{100}-\\x{17F}]", ""},
  };
  for (const auto& c : cases) {
    std::string re2_pattern(c.re2.empty() ? c.rx : c.re2);
    RE2 re(re2_pattern);
    ASSERT_TRUE(re.ok()) << re2_pattern;
    CodepointClass mine = rx_class(c.rx);
    int disagreements = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF && disagreements < 5; ++cp) {
      if (is_surrogate(cp)) continue;
      // Code points assigned after RE2's Unicode version may differ; the planes where
      // recent versions add characters are left out.
      if (cp >= 0x10000 && cp < 0x20000) continue;
      if (cp >= 0x2A700 && cp < 0x40000) continue;
      std::string s;
      append_utf8(s, cp);
      bool theirs = RE2::FullMatch(s, re);
      if (theirs != mine.contains(cp)) {
        ++disagreements;
        ADD_FAILURE() << c.rx << " at U+" << std::hex << uint32_t(cp) << ": RE2 " << theirs;
      }
    }
  }
}

// On the syntax both engines share, they accept and refuse the same patterns. Known
// differences, by choice: rx repeats a repetition (a** is (?:a*)*) and refuses duplicate
// group names, which would make names ambiguous; RE2 does the opposite.
TEST(TranslateAgainstRe2, SharedSyntaxAcceptance) {
  const char* patterns[] = {
      "a|b", "(a)(?P<n>b)", "(?:a)", "(?i)a(?-i:b)", "(?sm)^.$", "a*?b+?c??", "a{2}b{2,}c{2,5}?",
      "[a-z]", "[^a-z0-9_]", "[]a]", "[^]a]", "[a-]", "[-a]", "[[:alpha:][:^digit:]]",
      "\\d\\D\\s\\S\\w\\W", "\\pL\\PN\\p{Greek}\\p{^Greek}", "\\x41\\x{263A}",
      "\\t\\n\\r\\f\\v\\a", "\\A\\z\\b\\B", "\\.\\*\\+\\?\\(\\)\\[\\]\\{\\}\\|\\^\\$",
      "(?U)a*", "()", "(|a)", "x{0}", "é+",
      // and refused by both
      "(", ")", "[a", "[z-a]", "*a", "a{3,2}", "\\1", "(?=a)", "(?<=a)",
      "\\p{NoSuch}", "(?q)", "\\x{110000}", "a\\", "\\q",
  };
  for (const char* p : patterns) {
    RE2::Options o;
    o.set_log_errors(false);
    RE2 re(p, o);
    TranslateOptions t;
    t.utf8 = false;
    bool mine = parse_to_hir(p, {}, t).has_value();
    EXPECT_EQ(mine, re.ok()) << p << (re.ok() ? "" : ": " + re.error());
  }
}

}  // namespace
}  // namespace rx
