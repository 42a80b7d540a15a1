// Tests of capture references and replacement expansion.
#include "matcher/interpolate.h"

#include <gtest/gtest.h>

#include <string>

namespace quenn_matcher {
namespace {

// Checks replacement expansion against hand-set group spans, so no regex engine is involved, and
// checks the reference parser directly. The stub matcher answers name lookups only, while the
// fixture's groups supply the spans that are cut out of "xay".
struct NamesOnly {
  std::optional<std::size_t> group_index(std::string_view name) const {
    if (name == "w") return 1;
    // Far beyond the fixture's three groups, so get() returns nothing and "$big" expands to
    // nothing.
    if (name == "big") return 4294967295u;
    return std::nullopt;
  }
};

// Group 0 and group 1 (named w) hold the 'a' of the haystack "xay"; group 2 took no part.
class Expansion : public ::testing::Test {
 protected:
  // Three groups make len() 3; group 2 is never set, so it exists but has no span, unlike group 9,
  // which is out of range.
  Expansion() : groups_(3) {
    groups_.set(0, Match(1, 2));
    groups_.set(1, Match(1, 2));
  }
  std::string expand(std::string_view replacement) {
    std::string out;
    expand_replacement(replacement, NamesOnly{}, groups_, "xay", out);
    return out;
  }
  SlotCaptureGroups groups_;
};

TEST_F(Expansion, EveryReferenceForm) {
  struct Case {
    std::string replacement, want;
  };
  // The longest name wins: "$1x" asks for a group named 1x, which is unknown, while the braces in
  // "${1}x" end the name early and give "ax". In "$$$1" the first two signs become one '$' and
  // "$1" is then expanded. The NUL case passes explicit lengths because a plain literal would be
  // cut at its first NUL.
  const Case cases[] = {
      {"$$", "$"},
      {"x$$y", "x$y"},
      {"$$$1", "$a"},
      {"$1", "a"},
      {"${1}", "a"},
      {"$w", "a"},
      {"${w}", "a"},
      {"$0", "a"},
      {"$001", "a"},
      {"$2", ""},
      {"$9", ""},
      {"$v", ""},
      {"$1x", ""},
      {"${1}x", "ax"},
      {"$w-z", "a-z"},
      {"$", "$"},
      {"ab$", "ab$"},
      {"$-", "$-"},
      {"$ 1", "$ 1"},
      {"${w", "${w"},
      {"${}", "${}"},
      {"${w-z}", "${w-z}"},
      {"${", "${"},
      {"$4294967295", ""},
      {"$4294967296", ""},
      {"$big", ""},  // names a group number beyond the pattern
      {"\xC3\xA9$\xC3\xA9", "\xC3\xA9$\xC3\xA9"},
      {"\xFF$1\xFE", "\xFF" "a" "\xFE"},
      {"$w\xFF", "a\xFF"},
      {"${w\xFF}", "${w\xFF}"},
      {"[$1|${w}|$0]", "[a|a|a]"},
      {"no references", "no references"},
      {std::string("\0$1\0", 4), std::string("\0a\0", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    EXPECT_EQ(expand(c.replacement), c.want);
  }
}

TEST_F(Expansion, OnlyAppendsToTheCallersBuffer) {
  // The existing text must survive both calls, which would fail if expansion cleared or overwrote
  // the buffer.
  std::string out = "keep:";
  expand_replacement("<$1>", NamesOnly{}, groups_, "xay", out);
  expand_replacement("<$w>", NamesOnly{}, groups_, "xay", out);
  EXPECT_EQ(out, "keep:<a><a>");
}

TEST(ParseGroupRef, RecognisesNumbersAndNames) {
  using R = std::optional<CaptureRef>;
  EXPECT_EQ(parse_group_ref("$12ab"), R(CaptureRef{std::string_view("12ab"), 5}));
  EXPECT_EQ(parse_group_ref("$12 ab"), R(CaptureRef{12u, 3}));
  // The end counts '$', both braces and the leading zeros, so it is 6 and leaves "x" unread.
  EXPECT_EQ(parse_group_ref("${007}x"), R(CaptureRef{7u, 6}));
  EXPECT_EQ(parse_group_ref("$4294967295"), R(CaptureRef{4294967295u, 11}));
  EXPECT_EQ(parse_group_ref("$4294967296"), R(CaptureRef{std::string_view("4294967296"), 11}));
  EXPECT_EQ(parse_group_ref("$99999999999999999999999"),
            R(CaptureRef{std::string_view("99999999999999999999999"), 24}));
  EXPECT_EQ(parse_group_ref("${a_b}"), R(CaptureRef{std::string_view("a_b"), 6}));
  for (std::string_view none : {"", "$", "x1", "${", "${}", "${a", "${a b}", "$\x80", "$-1"})
    EXPECT_EQ(parse_group_ref(none), std::nullopt) << none;
}

}  // namespace
}  // namespace quenn_matcher
