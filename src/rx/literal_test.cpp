// Tests of literal sequences, their operations, the frequency ranks and extraction.
#include "rx/literal.h"

#include <gtest/gtest.h>

#include "rx/byte_ranks.h"
#include "rx/translate.h"

namespace rx {
namespace {

Literal E(std::string s) { return Literal::exact(std::move(s)); }
Literal I(std::string s) { return Literal::inexact(std::move(s)); }
Seq S(std::vector<Literal> v) { return Seq(std::move(v)); }

}  // namespace

void PrintTo(const Seq& s, std::ostream* os) { *os << s.debug(); }

namespace {

Hir hir(std::string_view p) {
  TranslateOptions t;
  t.utf8 = false;
  auto h = parse_to_hir(p, {}, t);
  EXPECT_TRUE(h) << p;
  return h ? *h : Hir();
}

TEST(ByteRanks, PoisonousSetIsExact) {
  for (int b = 0; b < 256; ++b) {
    bool poison = b == ' ' || b == 'e' || b == 't' || b >= 0xC0;
    EXPECT_EQ(byte_frequency_rank(uint8_t(b)) >= 250, poison) << b;
  }
  EXPECT_EQ(byte_frequency_rank(' '), 255);
  EXPECT_EQ(byte_frequency_rank('e'), 253);
  EXPECT_EQ(byte_frequency_rank('t'), 251);
  EXPECT_EQ(byte_frequency_rank(0xC0), 255);
  EXPECT_EQ(byte_frequency_rank('a'), 249);
  EXPECT_EQ(byte_frequency_rank('\n'), 242);
  EXPECT_EQ(byte_frequency_rank('x'), 240);
  // The corpus still orders the rest: a letter is more common than a control byte.
  EXPECT_GT(byte_frequency_rank('s'), byte_frequency_rank(0x01));
}

TEST(Literal, Poison) {
  EXPECT_TRUE(E("").is_poisonous());
  EXPECT_TRUE(E("e").is_poisonous());
  EXPECT_TRUE(I(" ").is_poisonous());
  EXPECT_TRUE(E("\xC3").is_poisonous());
  EXPECT_FALSE(E("x").is_poisonous());
  EXPECT_FALSE(E("a").is_poisonous());
  EXPECT_FALSE(E("ee").is_poisonous());
}

TEST(Seq, BasicsAndDebug) {
  Seq inf = Seq::infinite();
  EXPECT_FALSE(inf.is_finite());
  EXPECT_EQ(inf.len(), std::nullopt);
  EXPECT_TRUE(inf.is_inexact());
  EXPECT_EQ(inf.debug(), "Seq[inf]");
  Seq empty;
  EXPECT_TRUE(empty.is_empty());
  EXPECT_TRUE(empty.is_inexact());
  EXPECT_EQ(empty.min_literal_len(), std::nullopt);
  Seq s = S({E("foo"), I("ba\n\"r\x01")});
  EXPECT_EQ(s.debug(), "Seq[E(\"foo\"), I(\"ba\\n\\\"r\\x01\")]");
  EXPECT_EQ(s.min_literal_len(), 3u);
  EXPECT_EQ(s.max_literal_len(), 6u);
  EXPECT_FALSE(s.is_exact());
  EXPECT_FALSE(s.is_inexact());
  s.make_inexact();
  EXPECT_TRUE(s.is_inexact());
}

TEST(Seq, DedupMergesOnlyNeighbours) {
  Seq s = S({E("a"), I("a"), E("b"), E("a"), E("a")});
  s.dedup();
  EXPECT_EQ(s, S({I("a"), E("b"), E("a")}));
}

TEST(Seq, Union) {
  Seq a = S({E("a"), E("b")});
  Seq b = S({E("b"), E("c")});
  a.union_with(b);
  EXPECT_EQ(a, S({E("a"), E("b"), E("c")}));
  EXPECT_TRUE(b.is_empty());
  Seq c = Seq::of({"x"});
  Seq inf = Seq::infinite();
  c.union_with(inf);
  EXPECT_FALSE(c.is_finite());
}

TEST(Seq, Cross) {
  struct Case {
    Seq a, b, want;
  } cases[] = {
      // Exact literals are extended by every literal of b, in order; inexact ones stay.
      {S({E("a"), I("b"), E("c")}), S({E("x"), I("y")}),
       S({E("ax"), I("ay"), I("b"), E("cx"), I("cy")})},
      // An infinite b makes a inexact, or infinite when a holds the empty literal.
      {S({E("ab"), E("c")}), Seq::infinite(), S({I("ab"), I("c")})},
      {S({E("ab"), E("")}), Seq::infinite(), Seq::infinite()},
      {Seq::infinite(), S({E("x")}), Seq::infinite()},
      // Crossing with the empty sequence drops exact literals: nothing can follow them.
      {S({E("a"), I("b")}), Seq(), S({I("b")})},
      // Equal neighbours produced by the product merge.
      {S({E("a")}), S({E("b"), I("b")}), S({I("ab")})},
  };
  for (auto& c : cases) {
    Seq a = c.a, b = c.b;
    a.cross_forward(b);
    EXPECT_EQ(a, c.want) << c.a.debug() << " x " << c.b.debug() << " = " << a.debug();
    EXPECT_TRUE(b.is_empty());
  }
  Seq a = S({E("a"), I("b")});
  Seq b = S({E("x"), E("y")});
  a.cross_reverse(b);
  EXPECT_EQ(a, S({E("xa"), E("ya"), I("b")}));
}

TEST(Seq, KeepBytesAndCommonAffixes) {
  Seq s = S({E("abcdef"), E("ab"), I("abcx")});
  Seq first = s;
  first.keep_first_bytes(3);
  EXPECT_EQ(first, S({I("abc"), E("ab"), I("abc")}));
  Seq last = s;
  last.keep_last_bytes(2);
  EXPECT_EQ(last, S({I("ef"), E("ab"), I("cx")}));
  EXPECT_EQ(s.longest_common_prefix(), "ab");
  EXPECT_EQ(S({E("xfoo"), E("yyfoo")}).longest_common_suffix(), "foo");
  EXPECT_EQ(Seq().longest_common_prefix(), std::nullopt);
}

TEST(Seq, OptimizeForPrefix) {
  struct Case {
    Seq in, want;
  } cases[] = {
      {Seq::of({"foo", ""}), Seq::infinite()},
      {Seq::of({"hello"}), Seq::of({"hello"})},
      // A later literal that an earlier one already finds goes away; an earlier longer one
      // is replaced by its prefix, which becomes inexact.
      {Seq::of({"ab", "abc", "x"}), Seq::of({"ab", "x"})},
      {Seq::of({"abc", "ab", "x"}), S({I("ab"), E("x")})},
      // A long common prefix beats a set.
      {Seq::of({"foobar1", "foobar2", "foobaz3"}), S({I("fooba")})},
      // A short common prefix of a small exact set keeps the set.
      {Seq::of({"abxyz", "abqrs"}), Seq::of({"abxyz", "abqrs"})},
      // Poisonous results are refused.
      {Seq::of({"e"}), Seq::infinite()},
      {Seq::of({" ", "xyz"}), Seq::infinite()},
      {Seq::infinite(), Seq::infinite()},
  };
  for (auto& c : cases) {
    Seq s = c.in;
    s.optimize_for_prefix_by_preference();
    EXPECT_EQ(s, c.want) << c.in.debug() << " became " << s.debug();
  }
  // A big set is cut to short prefixes that keep every match: the result stays small, and
  // each original literal starts with one of its literals.
  Seq big;
  std::vector<std::string> words;
  for (int i = 0; i < 300; ++i) words.push_back("w" + std::to_string(i * 7919) + "zz");
  for (const auto& w : words) big.push(E(w));
  big.optimize_for_prefix_by_preference();
  ASSERT_TRUE(big.is_finite());
  EXPECT_LE(*big.len(), 64u);
  for (const auto& w : words) {
    bool found = false;
    for (const auto& l : big.literals()) found = found || w.starts_with(l.bytes());
    EXPECT_TRUE(found) << w;
  }
  Seq suf = Seq::of({"xxfoobar", "yyfoobar"});
  suf.optimize_for_suffix_by_preference();
  EXPECT_EQ(suf, S({I("foobar")}));
}

TEST(Extract, Prefixes) {
  struct Case {
    std::string_view pattern;
    std::string_view want;
  } cases[] = {
      {"foo", "Seq[E(\"foo\")]"},
      {"foo|bar", "Seq[E(\"foo\"), E(\"bar\")]"},
      {"[ab]c", "Seq[E(\"ac\"), E(\"bc\")]"},
      {"[a-z]x", "Seq[inf]"},
      {"a{3}", "Seq[E(\"aaa\")]"},
      {"a{12}", "Seq[I(\"aaaaaaaaaa\")]"},
      {"(?:ab){2,5}", "Seq[I(\"abab\")]"},
      {"a*b", "Seq[I(\"a\"), E(\"b\")]"},
      {"a*?b", "Seq[E(\"b\"), I(\"a\")]"},
      {"ab+c", "Seq[I(\"ab\")]"},
      {"\\bfoo\\b", "Seq[E(\"foo\")]"},
      {"(foo)(bar)?", "Seq[E(\"foobar\"), E(\"foo\")]"},
      {"(?i)ab", "Seq[E(\"AB\"), E(\"Ab\"), E(\"aB\"), E(\"ab\")]"},
      {"é|ü", "Seq[E(\"\\xC3\\xA9\"), E(\"\\xC3\\xBC\")]"},
      {"[^\\x{0}-\\x{10FFFF}]x", "Seq[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(prefixes(hir(c.pattern)).debug(), c.want) << c.pattern;
}

TEST(Extract, SuffixesAndLimits) {
  EXPECT_EQ(suffixes(hir("[a-z]+foo")).debug(), "Seq[I(\"foo\")]");
  EXPECT_EQ(suffixes(hir("foo")).debug(), "Seq[E(\"foo\")]");
  EXPECT_EQ(suffixes(hir("(?:a|b)c")).debug(), "Seq[E(\"ac\"), E(\"bc\")]");
  EXPECT_EQ(suffixes(hir("foo\\d+")).debug(), "Seq[inf]");
  // A literal longer than the limit is cut and made inexact.
  std::string long_lit(150, 'q');
  auto s = prefixes(hir(long_lit));
  ASSERT_EQ(s.len(), 1u);
  EXPECT_EQ(s.literals()[0].len(), 100u);
  EXPECT_FALSE(s.literals()[0].is_exact());
  // Products beyond the total limit give up on the rest of the concatenation.
  auto big = Extractor().limit_total(8).extract(hir("[a-c][d-f][g-i]"));
  EXPECT_EQ(big.debug(), "Seq[I(\"a\"), I(\"b\"), I(\"c\")]");
  // Alternations beyond the limit are shortened before they are given up.
  std::string alts;
  for (int i = 0; i < 300; ++i) alts += (i ? "|" : "") + std::string("abcd") + std::to_string(i);
  auto cut = prefixes(hir(alts));
  ASSERT_TRUE(cut.is_finite());
  EXPECT_LE(*cut.len(), 250u);
  for (int i = 0; i < 300; ++i) {
    std::string w = "abcd" + std::to_string(i);
    bool found = false;
    for (const auto& l : cut.literals()) found = found || w.starts_with(l.bytes());
    EXPECT_TRUE(found) << w;
  }
}

}  // namespace
}  // namespace rx
