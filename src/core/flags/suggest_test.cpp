// Tests of similar-flag suggestions.
#include "core/flags/suggest.h"

#include <gtest/gtest.h>

namespace vlk::flags {
namespace {

// Checks the trigram helpers on small names, then whole suggestion texts against the program's own
// flag table. The table test compares the complete string, so order and separators count, and a
// new flag with a close name can change the expected text.
TEST(Trigrams, SetsAndIndex) {
  EXPECT_EQ(trigram_set(""), (TrigramSet{{'!', '!', '!'}}));
  EXPECT_EQ(trigram_set("x"), (TrigramSet{{'x', '!', '!'}}));
  EXPECT_EQ(trigram_set("ab"), (TrigramSet{{'a', 'b', '!'}}));
  EXPECT_EQ(trigram_set("aaaa").size(), 1u);
  // Exact equality matters, since this score sits right on the cut-off and must not fall below it.
  EXPECT_EQ(jaccard_index(trigram_set("colour"), trigram_set("color")), 0.4);
  EXPECT_DOUBLE_EQ(jaccard_index(trigram_set("colour"), trigram_set("colors")), 2.0 / 6.0);
}

TEST(SuggestSimilarFlags, Table) {
  struct Case {
    const char* name;
    const char* want;  // nullptr: no suggestion
  };
  const Case cases[] = {
      {"colour", "--color"},
      {"hiden", "--hidden"},
      {"smartcase", "--smart-case"},
      {"max-counts", "--max-count"},
      {"file-with-matches", "--files-with-matches"},
      {"no-ignor",
       "--no-ignore, --ignore, --no-ignore-dot, --no-ignore-exclude, --no-ignore-files, --no-ignore-global, "
       "--no-ignore-parent, --no-ignore-vcs"},
      {"context-seperator", "--context-separator, --no-context-separator, --field-context-separator"},
      {"x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto got = suggest_similar_flags(c.name);
    if (!c.want) {
      // The streamed *got is evaluated only when the assertion fails, that is, when there is a
      // value.
      EXPECT_FALSE(got.has_value()) << c.name << ": " << *got;
    } else {
      ASSERT_TRUE(got.has_value()) << c.name;
      EXPECT_EQ(*got, std::string("similar flags that are available: ") + c.want) << c.name;
    }
  }
}

}  // namespace
}  // namespace vlk::flags
