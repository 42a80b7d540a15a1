// Tests of the tree's smart constructors and properties.
#include "rx/hir.h"

#include <gtest/gtest.h>

namespace rx {
namespace {

// Checks that the smart constructors bring trees into canonical form and that the properties
// computed at construction agree with values worked out by hand. Trees are built bottom-up, mostly
// from `lit` leaves, and then read back through the accessors. Since an accessor of the wrong kind
// is fatal, the kind or child count is asserted first where a test goes on to index the children.
// The last test leaves trees aside and exercises the range sets behind the two class types.
Hir lit(std::string s) { return Hir::literal(std::move(s)); }

TEST(Hir, ConcatFlattensAndMergesLiterals) {
  // The nested concatenation is opened before merging, so "ab", nothing and "c" join into "abc".
  // The assertion then separates "c" from "d", which leaves three children out of five arguments.
  Hir h = Hir::concat({lit("ab"), Hir::empty(), Hir::concat({lit("c"), Hir::look(Look::End)}),
                       lit("d"), lit("e")});
  ASSERT_EQ(h.kind(), HirKind::Concat);
  ASSERT_EQ(h.children().size(), 3u);
  EXPECT_EQ(h.children()[0].literal(), "abc");
  EXPECT_EQ(h.children()[1].look(), Look::End);
  EXPECT_EQ(h.children()[2].literal(), "de");
  EXPECT_EQ(Hir::concat({lit("a"), lit("b")}).literal(), "ab");
  EXPECT_TRUE(Hir::concat({}).is_empty());
}

TEST(Hir, AlternationCanonicalForms) {
  Hir none = Hir::alternation({});
  EXPECT_EQ(none.kind(), HirKind::Bytes);
  EXPECT_TRUE(none.is_fail());
  Hir one = Hir::alternation({lit("x")});
  EXPECT_EQ(one.kind(), HirKind::Literal);
  Hir nested = Hir::alternation({lit("a"), Hir::alternation({lit("b"), lit("c")})});
  ASSERT_EQ(nested.children().size(), 3u);
  EXPECT_TRUE(nested.properties().alternation_literal);
  EXPECT_FALSE(nested.properties().literal);
  // A star is a Repetition, and one alternative that is not a literal is enough to clear the flag.
  Hir mixed = Hir::alternation({lit("a"), Hir::star(lit("b"))});
  EXPECT_FALSE(mixed.properties().alternation_literal);
}

TEST(Hir, OneMemberClassIsLiteral) {
  EXPECT_EQ(Hir::bytes(ByteClass::of('q', 'q')).literal(), "q");
  // U+00E9 needs two bytes in UTF-8, so the resulting literal is C3 A9 and not the single byte E9.
  EXPECT_EQ(Hir::codepoints(CodepointClass::of(0xE9, 0xE9)).literal(), "\xC3\xA9");
  EXPECT_TRUE(Hir::codepoints(CodepointClass::of(0xD800, 0xDFFF)).is_fail());
  // Only the two end points survive the removal of D800-DFFF. They stay separate ranges because
  // the gap between them is real.
  EXPECT_EQ(Hir::codepoints(CodepointClass::of(0xD7FF, 0xE000)).codepoints(),
            CodepointClass({{0xD7FF, 0xD7FF}, {0xE000, 0xE000}}));
}

TEST(Hir, Lengths) {
  // Lengths are in bytes: 'a' to 10FFFF spans encodings of one to four bytes, and "ab" repeated 2
  // to 5 times gives 4 to 10. An unbounded repetition of a zero-width node still has a maximum of
  // 0.
  struct Case {
    Hir h;
    size_t min;
    std::optional<size_t> max;
  } cases[] = {
      {lit("abc"), 3, 3},
      {Hir::codepoints(CodepointClass::of('a', 0x10FFFF)), 1, 4},
      {Hir::star(lit("ab")), 0, std::nullopt},
      {Hir::repetition({2, 5, true, lit("ab")}), 4, 10},
      {Hir::repetition({3, std::nullopt, true, Hir::look(Look::Start)}), 0, 0},
      {Hir::alternation({lit("a"), lit("bcd")}), 1, 3},
      {Hir::concat({lit("a"), Hir::plus(lit("b"))}), 2, std::nullopt},
      {Hir::capture({1, std::nullopt, lit("xy")}), 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(debug_string(c.h));
    EXPECT_EQ(c.h.properties().min_len, c.min);
    EXPECT_EQ(c.h.properties().max_len, c.max);
  }
}

TEST(Hir, LookSets) {
  // Both alternatives end in EndLF, so it belongs to the suffix set. It is not in the prefix set,
  // because "a" must be consumed before it is reached.
  Hir h = Hir::concat({Hir::look(Look::Start), Hir::look(Look::WordStartHalfUnicode), lit("a"),
                       Hir::alternation({Hir::look(Look::EndLF),
                                         Hir::concat({lit("b"), Hir::look(Look::EndLF)})})});
  const auto& p = h.properties();
  EXPECT_TRUE(p.look_set.contains(Look::Start));
  EXPECT_TRUE(p.look_set.contains(Look::EndLF));
  EXPECT_TRUE(p.look_set.contains_word_unicode());
  EXPECT_FALSE(p.look_set.contains_word_ascii());
  EXPECT_TRUE(p.look_set_prefix.contains(Look::Start));
  EXPECT_TRUE(p.look_set_prefix.contains(Look::WordStartHalfUnicode));
  EXPECT_FALSE(p.look_set_prefix.contains(Look::EndLF));
  EXPECT_TRUE(p.look_set_suffix.contains(Look::EndLF));
  // A star may match zero copies, so nothing inside it is required at the start.
  EXPECT_FALSE(Hir::star(Hir::look(Look::Start)).properties().look_set_prefix.contains(Look::Start));
}

TEST(Hir, CapturesAndUtf8) {
  Hir h = Hir::concat({Hir::capture({1, "year", lit("1")}),
                       Hir::capture({2, std::nullopt, Hir::capture({3, "x", lit("2")})})});
  EXPECT_EQ(h.properties().capture_count, 3u);
  auto names = capture_names(h);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_FALSE(names[0]);
  EXPECT_EQ(names[1], "year");
  EXPECT_FALSE(names[2]);
  EXPECT_EQ(names[3], "x");
  // A group repeated zero times keeps its index.
  EXPECT_EQ(Hir::repetition({0, 0, true, Hir::capture({1, {}, lit("a")})}).properties().capture_count,
            1u);
  EXPECT_TRUE(Hir::repetition({0, 0, true, lit("a")}).is_empty());

  EXPECT_TRUE(lit("\xC3\xA9").properties().utf8);
  EXPECT_FALSE(lit("\xC3").properties().utf8);
  EXPECT_FALSE(Hir::bytes(ByteClass::of(0, 0xFF)).properties().utf8);
  EXPECT_TRUE(Hir::bytes(ByteClass::of(0, 0x7F)).properties().utf8);
  // Bytes 80-90 are continuation bytes, invalid on their own, and one such child spoils the whole
  // concatenation.
  EXPECT_FALSE(Hir::concat({lit("a"), Hir::bytes(ByteClass::of(0x80, 0x90))}).properties().utf8);
}

TEST(Hir, EqualityAndDeepTeardown) {
  // Every call builds fresh nodes, so the comparison below has to look at structure and cannot
  // succeed on pointer identity.
  auto make = [] {
    return Hir::concat({lit("a"), Hir::star(Hir::alternation({lit("b"), Hir::look(Look::End)}))});
  };
  EXPECT_EQ(make(), make());
  EXPECT_NE(make(), Hir::concat({lit("a"), Hir::star(lit("b"))}));
  // A chain far deeper than the parser permits is built, compared and freed without
  // recursion.
  Hir deep = lit("x");
  for (int i = 0; i < 200000; ++i) deep = Hir::capture({uint32_t(i + 1), std::nullopt, deep});
  // The copy shares the root node, so the chain is torn down only once both handles are gone, at
  // the end of the test.
  Hir copy = deep;
  EXPECT_EQ(deep, copy);
  EXPECT_EQ(deep.properties().capture_count, 200000u);
}

TEST(RangeSet, Operations) {
  using C = CodepointClass;
  // The input is unsorted and overlapping: a-f and c-h join into a-h, so the count is 8 + 3 = 11.
  C a({{'a', 'f'}, {'x', 'z'}, {'c', 'h'}});
  ASSERT_EQ(a.ranges().size(), 2u);
  EXPECT_EQ(a.ranges()[0], (CodepointRange{'a', 'h'}));
  EXPECT_EQ(a.member_count(), 11u);
  C b = a;
  b.negate();
  EXPECT_EQ(b.ranges().front(), (CodepointRange{0, 'a' - 1}));
  EXPECT_EQ(b.ranges().back(), (CodepointRange{'z' + 1, 0x10FFFF}));
  b.negate();
  EXPECT_EQ(a, b);
  C i = a;
  i.intersect_with(C({{'e', 'y'}}));
  EXPECT_EQ(i, C({{'e', 'h'}, {'x', 'y'}}));
  C d = a;
  d.subtract(C({{'b', 'c'}, {'y', 'y'}}));
  EXPECT_EQ(d, C({{'a', 'a'}, {'d', 'h'}, {'x', 'x'}, {'z', 'z'}}));
  // The shared part k-m drops out, leaving a-j and n-z.
  C s = C({{'a', 'm'}});
  s.symmetric_difference_with(C({{'k', 'z'}}));
  EXPECT_EQ(s, C({{'a', 'j'}, {'n', 'z'}}));
  C r = C({{'a', 'c'}});
  r.remove('b');
  EXPECT_EQ(r, C({{'a', 'a'}, {'c', 'c'}}));
  EXPECT_TRUE(C({{'a', 'a'}}).contains('a'));
  EXPECT_FALSE(C({{'a', 'a'}, {'c', 'c'}}).contains('b'));
  // Removing both extreme values exercises the range ends, where a neighbour would fall outside a
  // byte.
  ByteClass full = ByteClass::full();
  full.remove(0xFF);
  full.remove(0);
  EXPECT_EQ(full, ByteClass::of(1, 0xFE));
  // X to b also covers the punctuation between Z and a, which has no case. Folding adds x-z for
  // X-Z and A-B for a-b.
  ByteClass f = ByteClass::of('X', 'b');
  f.case_fold_ascii();
  EXPECT_EQ(f, ByteClass({{'A', 'B'}, {'X', 'b'}, {'x', 'z'}}));
}

}  // namespace
}  // namespace rx
