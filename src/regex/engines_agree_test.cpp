// The built-in and the PCRE2 matcher side by side on patterns whose syntax and meaning
// both engines share: every operation of the interface must give the same answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcre2/pcre2_matcher_builder.h"
#include "regex/matcher_builder.h"
#include "regex/test_support.h"

namespace quenn_regex {
namespace {

// Builds a built-in and a PCRE2 matcher from the same patterns and the same six switches, puts the
// same questions to both and compares the answers. A table row carries the input, and ask() works
// with either matcher type because it is a template over the calls they share. It turns the
// replies into plain values, which the test then compares kind by kind, so a failure shows which
// operation differs.
struct Settings {
  bool icase = false;
  bool smart = false;
  bool word = false;
  bool line = false;
  bool fixed = false;
  // Without Unicode the bytes of é are no word characters, so the row with foo as a word in "foo
  // éfoo" expects 2 matches.
  bool unicode = true;
};

struct Row {
  std::vector<std::string> patterns;
  Settings s;
  std::string haystack;
  std::size_t matches;  // how many each_match_in visits from 0, so agreement is not vacuous
};

// What one matcher answers for one row.
struct Answers {
  std::vector<quenn_matcher::Match> all;
  std::vector<quenn_matcher::Match> from_middle;
  std::vector<bool> line_matches;
  // One entry per match, holding its spans by group index. For (a)|b on "ab" the second match
  // leaves group 1 unset.
  std::vector<std::vector<std::optional<quenn_matcher::Match>>> groups;
  std::vector<std::optional<std::size_t>> names;
  bool operator==(const Answers&) const = default;
};

template <class M>
Answers ask(const M& m, const std::string& hay) {
  Answers a;
  // The whole haystack is passed along with the offset, not a cut string, so the reported spans
  // count from its first byte in both lists.
  auto visit_all = [&](std::vector<quenn_matcher::Match>& out, std::uint64_t start) {
    auto r = m.each_match_in(hay, start, [&](const quenn_matcher::Match& x) {
      out.push_back(x);
      return true;
    });
    EXPECT_TRUE(r.has_value());
  };
  visit_all(a.all, 0);
  visit_all(a.from_middle, hay.size() / 2);
  std::size_t pos = 0;
  // With <= the empty piece after a final newline is asked about too: "ab\n" gives "ab" and then
  // "" at pos 3.
  while (pos <= hay.size()) {
    std::size_t nl = hay.find('\n', pos);
    std::string_view line = std::string_view(hay).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    a.line_matches.push_back(*m.has_match(line));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  auto groups = *m.new_capture_groups();
  auto r = m.each_capture_match_in(hay, 0, groups, [&](const auto& g) {
    // The same groups object serves the entire walk, so the spans of each match are copied out
    // before the next one.
    std::vector<std::optional<quenn_matcher::Match>> spans;
    // The index g.len() itself is included, so the engines must also agree on what they answer
    // there.
    for (std::size_t i = 0; i <= g.len(); ++i) spans.push_back(g.get(i));
    a.groups.push_back(std::move(spans));
    return true;
  });
  EXPECT_TRUE(r.has_value());
  // The names are fixed, not taken from the row, so rows without such groups compare the answers
  // for unknown names.
  for (std::string_view name : {"a", "b", "word", "x"}) a.names.push_back(m.group_index(name));
  return a;
}

TEST(EnginesAgreeTest, SharedTable) {
  // Counts include empty matches, but not one that starts where the previous match ended: a* on
  // "baaa\naa" gives 3, the empty match before b, then aaa and aa.
  const std::vector<Row> rows = {
      {{"foo"}, {}, "a foo b\nfoofoo\nbar", 3},
      {{"foo", "bar"}, {}, "a foo b\nfoofoo\nbar", 4},
      {{"fo+|ba?r"}, {}, "fooo br bar\nfbar", 4},
      {{"a*"}, {}, "baaa\naa", 3},
      {{""}, {}, "ab\n", 4},
      {{"^\\w+"}, {}, "one two\nthree\n four", 2},
      {{"\\w+$"}, {}, "one two\nthree\n four", 3},
      {{"\\bfo\\w*"}, {}, "foo xfoo fob\nfo", 3},
      {{"\\Bo"}, {}, "foo oo", 3},
      {{"\\d{2,3}"}, {}, "1 12 1234 12345", 4},
      {{"[a-c]+x?"}, {}, "abcx cab\nxyz", 2},
      {{"(?P<a>\\w)(?P<b>\\d)?"}, {}, "a1 b c2", 3},
      {{"(?P<word>[a-z]+)|(?P<x>\\d+)"}, {}, "ab 12 cd", 3},
      {{"(a)|b"}, {}, "ab", 2},
      {{"(?:x(y)?)+"}, {}, "xxy xyx", 2},
      {{"a.c"}, {}, "abc a\nc a.c", 2},
      {{"[^a]+"}, {}, "xay", 2},
      {{"foo"}, {.icase = true}, "FOO fOo foo", 3},
      {{"straße"}, {.icase = true}, "STRASSE Straße STRAßE", 2},
      {{"é"}, {.icase = true}, "É é", 2},
      {{"foo"}, {.smart = true}, "FOO foo", 2},
      {{"Foo"}, {.smart = true}, "FOO Foo foo", 1},
      {{"\\w+"}, {.smart = true}, "ab CD", 2},
      {{"@foo"}, {.word = true}, "x @foo y\na@foo\n@foo", 2},
      {{"foo"}, {.word = true}, "foo foobar barfoo (foo)", 2},
      {{"foo|foobar"}, {.word = true}, "foobar", 1},
      {{"é"}, {.word = true}, "aé é", 1},
      {{"foo"}, {.word = true, .unicode = false}, "foo éfoo", 2},
      {{"foo", "bar"}, {.line = true}, "foo\nbar\nfoobar\n foo", 2},
      {{"\\w*"}, {.line = true}, "ab\n\nc d", 2},
      {{"a.b", "c*"}, {.fixed = true}, "a.b axb c* cc", 2},
      {{"A.B"}, {.icase = true, .fixed = true}, "a.b axb", 1},
      {{"x"}, {.word = true, .fixed = true}, "x xx (x)", 2},
      {{"\\x41\\x{42}"}, {}, "AB", 1},
      {{"[[:digit:]]+"}, {}, "a12b3", 2},
      {{"\\pL+"}, {}, "héllo wörld 12", 2},
      {{"\\w+"}, {.unicode = false}, "héllo", 2},
      {{"(?i)a(?-i)b"}, {}, "AB Ab ab aB", 2},
      {{"x+?"}, {}, "xxx", 3},
  };
  for (const Row& row : rows) {
    // The two configs start from different defaults, so each switch of the row is written to both,
    // even when it is off.
    BuiltinRegexConfig bc = testing::default_config();
    bc.case_insensitive = row.s.icase;
    bc.smart_case = row.s.smart;
    bc.word_regexp = row.s.word;
    bc.line_regexp = row.s.line;
    bc.fixed_strings = row.s.fixed;
    bc.unicode = row.s.unicode;
    auto builtin = BuiltinRegexMatcherBuilder(bc).build(row.patterns);
    // A failed build ends the test here, because ask() below dereferences the matcher.
    ASSERT_TRUE(builtin) << row.patterns[0] << ": " << builtin.error().display();

    quenn_pcre2::Pcre2Config pc;
    pc.case_insensitive = row.s.icase;
    pc.smart_case = row.s.smart;
    pc.word_regexp = row.s.word;
    pc.line_regexp = row.s.line;
    pc.fixed_strings = row.s.fixed;
    pc.unicode = row.s.unicode;
    auto pcre = quenn_pcre2::Pcre2MatcherBuilder(pc).build(row.patterns);
    ASSERT_TRUE(pcre) << row.patterns[0] << ": " << pcre.error().display();

    Answers ours = ask(*builtin, row.haystack);
    Answers theirs = ask(*pcre, row.haystack);
    EXPECT_EQ(ours.all, theirs.all) << row.patterns[0] << " in " << row.haystack;
    EXPECT_EQ(ours.from_middle, theirs.from_middle) << row.patterns[0] << " in " << row.haystack;
    EXPECT_EQ(ours.line_matches, theirs.line_matches) << row.patterns[0] << " in " << row.haystack;
    EXPECT_EQ(ours.groups, theirs.groups) << row.patterns[0] << " in " << row.haystack;
    EXPECT_EQ(ours.names, theirs.names) << row.patterns[0];
    // Counting one side is enough, since the lists were compared above. EXPECT lets the remaining
    // rows run after a mismatch.
    EXPECT_EQ(ours.all.size(), row.matches) << row.patterns[0] << " in " << row.haystack;
  }
}

}  // namespace
}  // namespace quenn_regex
