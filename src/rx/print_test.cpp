// Tests of the printer: fixed forms, and print-then-parse round trips over generated trees.
#include "rx/print.h"

#include <gtest/gtest.h>

#include <random>

#include "rx/translate.h"

namespace rx {
namespace {

// Checks that printed text parses back to the tree it came from. One test compares hand-built
// trees with exact text, one builds random trees from numbered seeds, and one starts from patterns
// with assorted flags. Each sends the text through the same parse helper, which raises the nesting
// limit to its maximum and turns the UTF-8 requirement off, so that deep trees and arbitrary bytes
// are accepted.
std::expected<Hir, Error> reparse(const std::string& text) {
  ParseOptions p;
  p.nest_limit = kMaxNestLimit;
  TranslateOptions t;
  t.utf8 = false;
  return parse_to_hir(text, p, t);
}

TEST(Print, Forms) {
  struct Case {
    Hir tree;
    std::string_view text;
  } cases[] = {
      {Hir::empty(), "(?:)"},
      {Hir::fail(), "(?-u:[^\\x00-\\xFF])"},
      {Hir::codepoints(CodepointClass()), "[^\\x{0}-\\x{10FFFF}]"},
      {Hir::literal("a.b\n\t\x01é\xFF"), "a\\.b\\n\\t\\x{1}é(?-u:\\xFF)"},
      {Hir::bytes(ByteClass({{'a', 'c'}, {'-', '-'}, {0x80, 0xFF}})), "(?-u:[\\-a-c\\x80-\\xFF])"},
      {Hir::codepoints(CodepointClass({{'a', 'c'}, {0x2028, 0x2028}, {0x4E00, 0x4E01}})),
       "[a-c\\x{2028}一-丁]"},
      {Hir::star(Hir::literal("ab"), false), "(?:ab)*?"},
      {Hir::plus(Hir::star(Hir::literal("a"))), "(?:a*)+"},
      {Hir::repetition({2, 5, true, Hir::literal("é")}), "é{2,5}"},
      {Hir::repetition({3, std::nullopt, true, Hir::capture({1, "n", Hir::literal("x")})}),
       "(?P<n>x){3,}"},
      {Hir::concat({Hir::look(Look::StartLF), Hir::alternation({Hir::literal("a"), Hir::empty()}),
                    Hir::look(Look::WordEndHalfAscii)}),
       "(?m:^)(?:a|(?:))(?-u:\\b{end-half})"},
  };
  // Each form is tested both ways. Parsing starts from the expected text, not the printed one, so
  // a wrong expectation shows up even when the printer agrees with it.
  for (const auto& c : cases) {
    EXPECT_EQ(print(c.tree), c.text);
    auto back = reparse(std::string(c.text));
    // The assertion must stop the test here, because the next line dereferences the result.
    ASSERT_TRUE(back) << c.text << ": " << back.error().message();
    EXPECT_EQ(*back, c.tree) << c.text;
  }
}

// Builds a random tree determined by the seed alone, so the seed in a failure message is enough to
// rebuild it.
class TreeGen {
 public:
  explicit TreeGen(uint32_t seed) : rng_(seed) {}

  Hir tree(int depth) {
    // At depth zero only the five leaf kinds remain, and each nested call lowers the depth, so
    // generation ends.
    int kinds = depth <= 0 ? 5 : 9;
    switch (pick(kinds)) {
      case 0: return Hir::empty();
      case 1: return Hir::literal(literal());
      case 2: return Hir::bytes(byte_class());
      case 3: return Hir::codepoints(codepoint_class());
      case 4: return Hir::look(Look(pick(kLookCount)));
      case 5: {
        uint32_t min = uint32_t(pick(4));
        std::optional<uint32_t> max;
        // The maximum is min plus 0 to 2, so it is never below the minimum; without it the
        // repetition is unbounded.
        if (pick(2)) max = min + uint32_t(pick(3));
        return Hir::repetition({min, max, pick(2) == 0, tree(depth - 1)});
      }
      case 6: {
        // The index is taken before the subtree is generated, so an outer group is numbered before
        // the groups inside it, in the order of their opening parentheses.
        uint32_t index = ++captures_;
        std::optional<std::string> name;
        if (pick(2)) name = "g" + std::to_string(index);
        return Hir::capture({index, std::move(name), tree(depth - 1)});
      }
      default: {
        std::vector<Hir> subs;
        int n = 2 + pick(3);
        for (int i = 0; i < n; ++i) subs.push_back(tree(depth - 1));
        return pick(2) ? Hir::concat(std::move(subs)) : Hir::alternation(std::move(subs));
      }
    }
  }

 private:
  int pick(int n) { return int(rng_() % unsigned(n)); }

  // Mixes metacharacters, control characters, multi-byte characters and lone bytes. Neighbouring
  // atoms can join up: 0xC3 followed by 0x80 is a valid two-byte character, while either alone is
  // not.
  std::string literal() {
    static const char* atoms[] = {"a", "Z", "0", ".", "*", "\\", "[", "]", "{", "}", "#", " ",
                                  "-", "^", "$", "|", "~", "&", "\n", "\t", "\x01", "\x7F",
                                  "é", "中", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "\x80", "K"};
    std::string s;
    int n = 1 + pick(4);
    for (int i = 0; i < n; ++i) s += atoms[pick(int(std::size(atoms)))];
    return s;
  }
  ByteClass byte_class() {
    std::vector<ByteRange> r;
    // Zero ranges is a possible draw, which covers the empty class.
    int n = pick(4);
    for (int i = 0; i < n; ++i) {
      auto lo = uint8_t(pick(256));
      // The sum is an int, capped before the cast: 240 + 39 would otherwise wrap to 23 and put the
      // end below the start.
      r.push_back({lo, uint8_t(std::min(255, lo + pick(40)))});
    }
    return ByteClass(std::move(r));
  }
  CodepointClass codepoint_class() {
    // Points at the edges of encoding lengths and on both sides of the surrogate gap, plus
    // characters with a meaning inside brackets.
    static const char32_t points[] = {0, '\n', ' ', '-', 'A', ']', 'z', 0x7F, 0xE9, 0x2028,
                                      0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    std::vector<CodepointRange> r;
    int n = pick(4);
    for (int i = 0; i < n; ++i) {
      char32_t a = points[pick(int(std::size(points)))], b = points[pick(int(std::size(points)))];
      // The two points are drawn independently, so they are put in order here; equal ones give a
      // range of one character.
      r.push_back({std::min(a, b), std::max(a, b)});
    }
    return CodepointClass(std::move(r));
  }

  std::mt19937 rng_;
  // Starts at zero in each generator, so a tree's groups are numbered from 1; a generator reused
  // for a second tree would carry on counting.
  uint32_t captures_ = 0;
};

TEST(Print, RoundTripsGeneratedTrees) {
  for (uint32_t seed = 0; seed < 20000; ++seed) {
    TreeGen gen(seed);
    // Depths run from 1 to 5 in rotation.
    Hir tree = gen.tree(1 + int(seed % 5));
    std::string text = print(tree);
    auto back = reparse(text);
    ASSERT_TRUE(back) << "seed " << seed << ": " << text << "\n" << back.error().message();
    ASSERT_EQ(*back, tree) << "seed " << seed << ": " << text << "\n"
                           << debug_string(tree) << "---\n" << debug_string(*back);
    // Printing is also stable: the reparsed tree gives the very same text.
    ASSERT_EQ(print(*back), text);
  }
}

// Patterns translated with assorted flags print as text that translates to the same tree.
TEST(Print, RoundTripsTranslatedPatterns) {
  for (std::string_view p : {"(?i)foo|bar[a-z]+", "(?m)^\\w+$", "(?sR)a.b$", "\\bé\\B", "(?-u:\\w\\b.)",
                             "[[:^alpha:]&&\\p{Greek}]", "(?x) a b c # comment", "(?U)a+b*?",
                             "(?i)[^k]", "x{0}(y){0}", "\\p{Lu}{2,}?"}) {
    // The first translation also drops the UTF-8 requirement, since a pattern such as (?-u:\w\b.)
    // can match a single byte above 0x7F.
    TranslateOptions t;
    t.utf8 = false;
    auto h = parse_to_hir(p, {}, t);
    ASSERT_TRUE(h) << p;
    std::string text = print(*h);
    auto back = reparse(text);
    ASSERT_TRUE(back) << p << " printed as " << text;
    EXPECT_EQ(*back, *h) << p << " printed as " << text;
  }
}

}  // namespace
}  // namespace rx
