/*
 * Checks the version texts by shape where the build or the machine decides the content, and by
 * exact text where it is fixed. The long text is cut into lines, and each line is then compared
 * with a literal, with the short version, or with the item-list grammar. SIMD names, signs and the
 * revision may therefore vary without failing a test, while a new line, a changed version number
 * or a different PCRE2 version means editing the expectations here.
 */
#include "core/flags/doc/version.h"

#include <string_view>

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

// substr clamps the length, so a text shorter than the prefix compares unequal and does not throw.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// "+NAME" or "-NAME" items joined by ",": the shape of a feature line's value.
bool is_item_list(std::string_view s) {
  // An empty list is valid: a target with no SIMD entries prints nothing after the colon.
  if (s.empty()) return true;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '+' && s[i] != '-') return false;
    std::size_t j = ++i;
    while (j < s.size() && s[j] != ',') {
      if (!((s[j] >= 'A' && s[j] <= 'Z') || (s[j] >= '0' && s[j] <= '9') ||
            (s[j] >= 'a' && s[j] <= 'z')))
        return false;
      j++;
    }
    // Rejects a sign with no name after it, as in "+,-AVX2".
    if (j == i) return false;
    i = j + (j < s.size() ? 1 : 0);
    // The scan stops at a comma or at the end, so j + 1 equals the size only when the last
    // character is a comma: "+A," has j = 2 and size 3. Without this check the loop would end
    // there and accept it.
    if (j + 1 == s.size()) return false;  // trailing comma
  }
  return true;
}

TEST(Version, ShortVersionIsOneLineWithTheRevision) {
  std::string v = render_short_version();
  ASSERT_TRUE(starts_with(v, "velkin 15.0.0 (rev ")) << v;
  ASSERT_EQ(v.back(), ')');
  // The prefix "velkin 15.0.0 (rev " is 19 characters long, and the closing parenthesis makes 20
  // to leave out. A version number of another length shifts both figures.
  std::string_view rev = std::string_view(v).substr(19, v.size() - 20);
  if (rev != "unknown") {
    ASSERT_EQ(rev.size(), 10u) << v;
    for (char c : rev) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << v;
  }
}

TEST(Version, LongVersionHasItsFixedShape) {
  std::string v = render_long_version();
  std::vector<std::string_view> lines;
  std::string_view rest = v;
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    // Must stop the test here: npos + 1 wraps to 0, so remove_prefix would remove nothing and the
    // loop would never end.
    ASSERT_NE(nl, std::string_view::npos) << "every line ends with a newline";
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl + 1);
  }
  // Fatal on a mismatch because the checks below index up to lines[7].
  ASSERT_EQ(lines.size(), 8u) << v;
  EXPECT_EQ(lines[0], render_short_version());
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "features:+pcre2");
  ASSERT_TRUE(starts_with(lines[3], "simd(compile):"));
  // "simd(compile):" and "simd(runtime):" are both 14 characters long, so the same offset reaches
  // the list in each.
  EXPECT_TRUE(is_item_list(lines[3].substr(14))) << lines[3];
  ASSERT_TRUE(starts_with(lines[4], "simd(runtime):"));
  EXPECT_TRUE(is_item_list(lines[4].substr(14))) << lines[4];
  EXPECT_EQ(lines[5], "");
  EXPECT_TRUE(starts_with(lines[6], "PCRE2 ")) << lines[6];
  EXPECT_EQ(lines[7], "");  // trimmed away by the caller, which adds one newline
}

TEST(Version, Pcre2LineNamesTheHeadersVersion) {
  Pcre2Version p = render_pcre2_version();
  EXPECT_TRUE(p.available);
  // Either JIT wording passes, since JIT support depends on the platform and on how PCRE2 was
  // built.
  EXPECT_TRUE(p.text == "PCRE2 10.42 is available (JIT is available)\n" ||
              p.text == "PCRE2 10.42 is available (JIT is unavailable)\n")
      << p.text;
}

}  // namespace
}  // namespace vlk::flags
