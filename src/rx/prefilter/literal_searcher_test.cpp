// Literal searchers against a brute-force leftmost-first reference.
#include "rx/prefilter/literal_searcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "base/testing/need.h"
#include "rx/byte_ranks.h"
#include "rx/nfa_look.h"
#include "rx/prefilter/byte_set.h"
#include "rx/utf8.h"
#include "simd/cpu_features.h"

namespace rx::prefilter {

using simd::cpu_has_avx2;

// Stays outside the unnamed namespace so that gtest finds it by argument-dependent lookup; a
// failed comparison then shows a match as, say, [1,4)#0 rather than as raw bytes.
void PrintTo(const LiteralMatch& m, std::ostream* os) { *os << "[" << m.start << "," << m.end << ")#" << m.index; }

namespace {

// The outer loop walks starts and the inner one walks the list, which is leftmost-first by
// construction. For "bc" and "abcd" in "abcd", start 0 takes literal 1 before start 1 is ever
// tried, giving [0,4)#1.
std::optional<LiteralMatch> reference(const std::vector<std::string>& lits, std::string_view hay, size_t from,
                                      size_t to) {
  // `to` itself is tried as a start, since an empty literal can still occur at the very end of the
  // span.
  for (size_t s = from; s <= to; ++s)
    for (uint32_t i = 0; i < lits.size(); ++i)
      if (lits[i].size() <= to - s && hay.substr(s, lits[i].size()) == lits[i])
        return LiteralMatch{s, s + lits[i].size(), i};
  return std::nullopt;
}

// Where literal `lit` of units ends when it occurs at `at`: the encodings of one unit are
// distinct characters (or bytes), so at most one way of writing it fits.
std::optional<size_t> unit_end(const LiteralSet& set, const std::vector<uint32_t>& lit, std::string_view hay, size_t at,
                               size_t to) {
  // Each step takes only an encoding that fits in `to - at`, so `at` never passes `to` and the
  // subtraction cannot wrap. A literal without units ends where it starts.
  for (uint32_t u : lit) {
    bool fit = false;
    for (const std::string& e : set.units()[u])
      if (e.size() <= to - at && hay.substr(at, e.size()) == e) {
        at += e.size();
        fit = true;
        break;
      }
    if (!fit) return std::nullopt;
  }
  return at;
}

// The bounds are tested on the whole haystack and the text on the span, so an assertion may see
// bytes at or after `to`. A literal refused by its end does not end the search at `s`: later
// literals in the list still get their turn there.
std::optional<LiteralMatch> unit_reference(const LiteralSet& set, const Bounds& bounds, std::string_view hay,
                                           size_t from, size_t to) {
  for (size_t s = from; s <= to; ++s) {
    if (!bounds.start_ok(hay, s)) continue;
    for (uint32_t i = 0; i < set.size(); ++i)
      if (auto e = unit_end(set, set.literals()[i], hay, s, to); e && bounds.end_ok(hay, *e))
        return LiteralMatch{s, *e, i};
  }
  return std::nullopt;
}

// Units with the cases of letters, some written in several bytes (the Kelvin sign for k,
// the long s for s), among plain bytes; haystacks of the same pieces, cut ones included.
struct RandomUnits {
  // The tests draw from this generator too, so one more or one fewer draw anywhere changes every
  // later round of a seed.
  std::mt19937 rng;
  // No piece begins with a UTF-8 continuation byte, so the cut pieces "\xE2\x84" and "\xC3" are
  // never completed by what follows them and remain invalid text.
  static constexpr const char* kPieces[] = {"a", "b", "k", "K", "\xE2\x84\xAA", "s", "S", "\xC5\xBF",
                                            "\xC3\xA9", "\xC3\x89", " ", "\n", "\r", "_", "\xE2\x84",
                                            "\xff", "x", "X", "\xC3"};
  // The first five must stay units of one plain byte, because set() draws from just those when
  // `bytes` is asked for.
  const std::vector<Unit> units = {{"a"}, {"b"}, {" "}, {"_"}, {"\n"},
                                   {"k", "K", "\xE2\x84\xAA"}, {"s", "S", "\xC5\xBF"},
                                   {"\xC3\xA9", "\xC3\x89"}, {"x", "X"}};

  explicit RandomUnits(uint32_t seed) : rng(seed) {}
  // Single-byte units only when `bytes`.
  LiteralSet set(size_t count, size_t max_len, bool bytes, bool allow_empty) {
    LiteralSet out;
    for (size_t i = 0; i < count; ++i) {
      std::vector<uint32_t> lit;
      // Lengths run from 1 to max_len, or from 0 to max_len - 1 when empty literals are allowed:
      // with max_len 3 that is 1 to 3 or 0 to 2.
      for (size_t n = (allow_empty ? 0 : 1) + rng() % max_len; n > 0; --n) {
        const Unit& u = units[rng() % (bytes ? 5 : units.size())];
        // Interning hands back the same id when a unit is drawn again, so the set holds only the
        // units in use, each once.
        lit.push_back(out.unit(u));
      }
      out.add_literal(std::move(lit));
    }
    return out;
  }
  std::string hay(size_t pieces) {
    std::string h;
    for (size_t n = rng() % (pieces + 1); n > 0; --n) h += kPieces[rng() % std::size(kPieces)];
    return h;
  }
  // The first pair is the only one that gives empty bounds, hence the only one under which a
  // caller may ask for empty literals. The last two pairs leave one end free, to test each side by
  // itself.
  Bounds bounds() {
    static const std::pair<std::optional<Look>, std::optional<Look>> kinds[] = {
        {std::nullopt, std::nullopt},
        {Look::WordStartHalfUnicode, Look::WordEndHalfUnicode},
        {Look::WordStartHalfAscii, Look::WordEndHalfAscii},
        {Look::StartLF, Look::EndLF},
        {Look::StartCRLF, Look::EndCRLF},
        {Look::WordUnicode, Look::WordUnicode},
        {Look::WordStartUnicode, std::nullopt},
        {std::nullopt, Look::EndLF},
    };
    auto [a, b] = kinds[rng() % std::size(kinds)];
    return Bounds{a, b, '\n'};
  }
};

TEST(LiteralSearcher, UnitsAndBoundsAgainstReference) {
  RandomUnits r(23);
  for (int round = 0; round < 3000; ++round) {
    const bool bytes = round % 4 == 0;
    // Small sets go to the vector searcher, large ones to the automaton.
    const size_t count = round % 5 == 0 ? 60 + r.rng() % 40 : 1 + r.rng() % 6;
    // Drawn before the set, because whether empty literals are allowed depends on it: a searcher
    // does not take them together with bounds.
    Bounds bounds = r.bounds();
    LiteralSet set = r.set(count, round % 3 == 0 ? 6 : 3, bytes, bounds.empty());
    // ASCII word assertions see the Kelvin sign as a non-word byte and k as a word byte.
    if (!bounds.fits(set)) {
      // Sets that fail fits() cannot be searched and are skipped. The assertion admits one start
      // kind as the cause, so a fits() that wrongly refused others would fail here instead of
      // quietly shrinking the test.
      ASSERT_EQ(bounds.start, Look::WordStartHalfAscii);
      continue;
    }
    const std::string hay = r.hay(40);
    LiteralSearcher s(set, bounds, kByteFrequencyRank);
    // A budget of a few rows makes the other states follow failure links.
    AhoCorasick sparse(set, bounds, 1 + r.rng() % 3);
    // Starting at hay.size() is included, which searches an empty span.
    for (size_t from = 0; from <= hay.size(); ++from) {
      // Somewhere from `from` to the end of the haystack, both included. Cutting here, perhaps
      // inside a character, checks that text stops at `to` while assertions look beyond it.
      const size_t to = from + r.rng() % (hay.size() - from + 1);
      auto want = unit_reference(set, bounds, hay, from, hay.size());
      ASSERT_EQ(s.find(hay, from, hay.size()), want)
          << round << " from " << from << " " << ::testing::PrintToString(hay) << " kind " << int(s.kind())
          << " bounds " << (bounds.start ? look_name(*bounds.start) : "-") << " "
          << (bounds.end ? look_name(*bounds.end) : "-");
      ASSERT_EQ(sparse.find(hay, from, hay.size()), want) << round << " from " << from;
      ASSERT_EQ(s.find(hay, from, to), unit_reference(set, bounds, hay, from, to)) << round << " to " << to;
      auto at = unit_reference(set, bounds, hay, from, to);
      // The reference returns the leftmost occurrence, so one that starts later proves that
      // nothing starts at `from`, and the anchored search must then find nothing.
      if (at && at->start != from) at.reset();
      ASSERT_EQ(s.find_anchored(hay, from, to), at) << round << " at " << from;
    }
  }
}

TEST(LiteralSearcher, PlainBoundsAgainstReference) {
  // Words that are prefixes and suffixes of one another, in text where most occurrences
  // sit inside longer words: the searcher must go on past a refused candidate.
  std::mt19937 rng(29);
  RandomUnits r(31);
  for (int round = 0; round < 2000; ++round) {
    // One to five literals, or 70 in every fourth round. With four letters and lengths of 1 to 4,
    // duplicates and shared prefixes are frequent.
    std::vector<std::string> lits(round % 4 == 0 ? 70 : 1 + rng() % 5);
    for (auto& l : lits) {
      l.resize(1 + rng() % 4);
      for (auto& ch : l) ch = "ab_ "[rng() % 4];
    }
    Bounds bounds = r.bounds();
    // The same literals again as units of one byte, in the same order, so that unit_reference can
    // judge the bounds and its indexes agree with the searcher's. Single-byte units also satisfy
    // fits(), which is why no round is skipped.
    LiteralSet set;
    for (const auto& l : lits) {
      std::vector<uint32_t> units;
      for (char c : l) units.push_back(set.unit({std::string(1, c)}));
      set.add_literal(std::move(units));
    }
    std::string hay(rng() % 60, ' ');
    // The line ends occur in the haystack only, where they give the line assertions places to
    // hold.
    for (auto& ch : hay) ch = "ab_ \n\r"[rng() % 6];
    LiteralSearcher s(lits, kByteFrequencyRank, bounds);
    AhoCorasick sparse(lits, bounds, 2);
    for (size_t from = 0; from <= hay.size(); ++from) {
      auto want = unit_reference(set, bounds, hay, from, hay.size());
      ASSERT_EQ(s.find(hay, from, hay.size()), want) << round << " from " << from;
      ASSERT_EQ(sparse.find(hay, from, hay.size()), want) << round << " from " << from;
    }
  }
}

TEST(LiteralSearcher, ChoosesMethodByShape) {
  // The vector methods need AVX2; without it the same sets are expected to go to the automaton, so
  // the table holds on either kind of CPU.
  const auto multi = cpu_has_avx2() ? LiteralSearcher::Kind::Teddy : LiteralSearcher::Kind::AhoCorasick;
  const auto pair = cpu_has_avx2() ? LiteralSearcher::Kind::PairSet : LiteralSearcher::Kind::AhoCorasick;
  struct Case {
    std::vector<std::string> lits;
    LiteralSearcher::Kind kind;
  } cases[] = {
      {{}, LiteralSearcher::Kind::Never},
      {{""}, LiteralSearcher::Kind::Empty},
      {{"a", "b"}, LiteralSearcher::Kind::Bytes},
      {{"a", "b", "c", "d"}, multi},
      {{"needle"}, LiteralSearcher::Kind::Substring},
      {{"foo", "bar"}, pair},  // three columns of letters
      {{"the", "ten"}, multi},  // 't' and 'e' are too common for any column
      {{"Q#x", "V#y"}, pair},
      {{"foo", "bar", "baz", "qux", "zap"}, multi},
      {std::vector<std::string>(65, "ab"), LiteralSearcher::Kind::Substring},
  };
  // The last row has 65 copies of "ab" and still expects a substring search: what counts is the
  // number of distinct literals.
  for (const auto& c : cases) EXPECT_EQ(LiteralSearcher(c.lits, kByteFrequencyRank).kind(), c.kind) << c.lits.size();
  // Sixty-five different literals, unlike the copies above, must go to the automaton whatever the
  // CPU offers.
  std::vector<std::string> many;
  for (int i = 0; i < 65; ++i) many.push_back("w" + std::to_string(i));
  EXPECT_EQ(LiteralSearcher(many).kind(), LiteralSearcher::Kind::AhoCorasick);
}

TEST(LiteralSearcher, LeftmostFirstTable) {
  // The two rows with an empty literal differ only in what precedes it. In "zzx", "x" does not
  // occur at 0, so the empty literal wins there although "x" comes later; "zz" does occur at 0 and
  // is listed first, so it wins with [0,2).
  struct Case {
    std::vector<std::string> lits;
    std::string hay;
    std::optional<LiteralMatch> want;
  } cases[] = {
      {{"foo", "foobar"}, "xfoobar", LiteralMatch{1, 4, 0}},
      {{"foobar", "foo"}, "xfoobar", LiteralMatch{1, 7, 0}},
      {{"foobar", "foo"}, "xfoobaz", LiteralMatch{1, 4, 1}},
      {{"bc", "abcd"}, "abcd", LiteralMatch{0, 4, 1}},
      {{"b", "ab"}, "ab", LiteralMatch{0, 2, 1}},
      {{"x", "", "y"}, "zzx", LiteralMatch{0, 0, 1}},
      {{"zz", "", "y"}, "zzx", LiteralMatch{0, 2, 0}},
      {{"needle"}, "hay needle hay", LiteralMatch{4, 10, 0}},
      {{"abc", "bcd", "cde"}, "xxcdebcd", LiteralMatch{2, 5, 2}},
      {{"abc", "abc"}, "abc", LiteralMatch{0, 3, 0}},
      {{"q"}, "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    LiteralSearcher s(c.lits);
    EXPECT_EQ(s.find(c.hay), c.want) << c.hay;
  }
}

TEST(LiteralSearcher, SpanEndCutsOccurrences) {
  LiteralSearcher s({"abc", "ab"});
  // "abc" would end at 4, past the span's end at 3, so the second literal wins with [1,3) although
  // it is listed later.
  EXPECT_EQ(s.find("xabc", 0, 3), (LiteralMatch{1, 3, 1}));
  // Both literals start at 1, before the span, and may not be found by their remainders.
  EXPECT_EQ(s.find("xabc", 2, 4), std::nullopt);
}

TEST(LiteralSearcher, RandomAgainstReference) {
  std::mt19937 rng(7);
  // The same, with the automaton's dense rows limited to the states nearest the root.
  auto sparse_find = [](const std::vector<std::string>& lits, std::string_view hay, size_t from, size_t to) {
    return AhoCorasick(lits, {}, 1 + static_cast<uint32_t>(hay.size() % 3)).find(hay, from, to);
  };
  // Small sets use only the first three letters, so that they match often; large sets and the
  // haystacks use all six, among them a line end and a byte with the top bit set.
  const std::string alphabet = "abcx\n\xff";
  for (int round = 0; round < 3000; ++round) {
    // Small sets go to the vector searcher, large ones to the automaton.
    std::vector<std::string> lits(round % 5 == 0 ? 60 + rng() % 20 : 1 + rng() % 6);
    for (auto& l : lits) {
      l.resize(1 + rng() % (lits.size() > 10 ? 6 : 4));
      for (auto& ch : l) ch = alphabet[rng() % (lits.size() > 10 ? alphabet.size() : 3)];
    }
    std::string hay(rng() % 200, ' ');
    for (auto& ch : hay) ch = alphabet[rng() % alphabet.size()];
    // Uneven ranks move the vector searcher's fingerprint inside the literals.
    ByteRanks ranks = flat_ranks();
    if (round % 2)
      for (auto& r : ranks) r = static_cast<uint8_t>(rng());
    LiteralSearcher s(lits, ranks);
    // The test for an empty haystack avoids a remainder by zero.
    size_t from = hay.empty() ? 0 : rng() % hay.size();
    // Half of what is left plus at most another half, so `to` never passes the end: with 10 bytes
    // left the span is 5 to 10 bytes long.
    size_t to = from + (hay.size() - from) / 2 + rng() % (hay.size() - from + 1) / 2;
    ASSERT_EQ(s.find(hay, from, to), reference(lits, hay, from, to)) << round;
    ASSERT_EQ(sparse_find(lits, hay, from, to), reference(lits, hay, from, to)) << round;
    for (size_t at = from; at <= to; ++at) {
      auto want = reference(lits, hay, at, to);
      if (want && want->start != at) want.reset();
      ASSERT_EQ(s.find_anchored(hay, at, to), want) << round << " at " << at;
    }
  }
}

TEST(LiteralSearcher, LongSharedPrefixesAgainstReference) {
  // Literals alike in their first 8 and 16 bytes, which the automaton sorts by later
  // bytes, duplicates and literals that end inside another among them. An end bound
  // makes the longer literals win where a shorter one, listed first, is cut off.
  std::mt19937 rng(19);
  // Odd rounds use the 16-byte stem and even rounds the 8-byte one.
  for (int round = 0; round < 300; ++round) {
    // Stems end at and around 8 and 16 bytes, where the sort's keys end.
    const std::string stem = round % 2 ? "abababababababab" : "aaaaaaaa";
    std::vector<std::string> lits(1 + rng() % 150);
    for (auto& l : lits) {
      // Drops up to two bytes from the end, giving lengths of 6 to 8 or 14 to 16; a tail of up to
      // three letters may then carry the literal across the 8 or 16 byte mark.
      l = stem.substr(0, stem.size() - rng() % 3);
      // Tails of many letters give a stem more children than a scan of them covers.
      for (size_t n = rng() % 4; n > 0; --n) l += "abcdefghijklmnop"[rng() % 16];
    }
    std::string hay;
    while (hay.size() < 120) {
      // Dropping bytes from the front shifts the stem, so literals also meet text that agrees with
      // them for a while and then breaks off.
      hay += stem.substr(rng() % 3);
      for (size_t n = rng() % 4; n > 0; --n) hay += "abcdefghijklmnop"[rng() % 16];
      hay += ' ';
    }
    // Two rounds in three have the end bound. With "aaaaaaaa" listed before "aaaaaaaab", the text
    // "aaaaaaaab " refuses the first, as a word byte follows it, and the second must win.
    const Bounds bounds{std::nullopt, round % 3 ? std::optional<Look>(Look::WordEndHalfAscii) : std::nullopt, '\n'};
    LiteralSet set;
    for (const auto& l : lits) {
      std::vector<uint32_t> units;
      for (char c : l) units.push_back(set.unit({std::string(1, c)}));
      set.add_literal(std::move(units));
    }
    LiteralSearcher s(lits, flat_ranks(), bounds);
    for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 5)
      ASSERT_EQ(s.find(hay, from, hay.size()), unit_reference(set, bounds, hay, from, hay.size()))
          << round << " from " << from;
  }
}

TEST(LiteralSearcher, ColumnSearchAgainstReference) {
  // Common letters make the column search take three columns; the haystacks are full of
  // near misses that pass one or two of them.
  VLK_NEED(cpu_has_avx2(), "AVX2");
  std::mt19937 rng(11);
  const std::vector<std::vector<std::string>> sets = {
      {"malloc", "calloc", "realloc"}, {"foo", "bar"}, {"abc", "abd", "acc"}, {"xyzzy", "xyz"}};
  for (const auto& lits : sets) {
    LiteralSearcher s(lits, kByteFrequencyRank);
    ASSERT_EQ(s.kind(), LiteralSearcher::Kind::PairSet) << lits[0];
    std::string alphabet;
    for (const auto& l : lits) alphabet += l;
    for (int round = 0; round < 300; ++round) {
      std::string hay(rng() % 300, ' ');
      for (auto& ch : hay) ch = alphabet[rng() % alphabet.size()];
      size_t to = hay.size() - std::min<size_t>(hay.size(), rng() % 3);
      size_t from = rng() % (to + 1);
      for (size_t at = from; at <= to;) {
        auto want = reference(lits, hay, at, to);
        ASSERT_EQ(s.find(hay, at, to), want) << lits[0] << " round " << round << " from " << at;
        if (!want) break;
        at = want->start + 1;
      }
    }
  }
}

TEST(LiteralSearcher, OverlappingOccurrencesAgainstReference) {
  std::mt19937 rng(5);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> lits(1 + rng() % 8);
    for (auto& l : lits) {
      l.resize(rng() % 4);  // empty ones too
      for (auto& ch : l) ch = "ab"[rng() % 2];
    }
    std::string hay(rng() % 30, ' ');
    for (auto& ch : hay) ch = "abc"[rng() % 3];
    std::vector<std::tuple<uint32_t, size_t, size_t>> want, got;
    for (uint32_t i = 0; i < lits.size(); ++i)
      for (size_t at = 0; at + lits[i].size() <= hay.size(); ++at)
        if (hay.compare(at, lits[i].size(), lits[i]) == 0) want.emplace_back(i, at, at + lits[i].size());
    LiteralSearcher(lits).for_each_overlapping(hay, [&](uint32_t i, size_t s, size_t e) { got.emplace_back(i, s, e); });
    // Both sides are sorted because only the set of occurrences is compared, not the order of the
    // calls. Duplicate literals keep separate entries, as the index is part of the tuple.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << round;
  }
}

TEST(LiteralSearcher, AlphabetsBeyondSixteenBitsAgainstReference) {
  // Tens of thousands of distinct characters (a case-folded list of ideographs) make as
  // many units; class numbers past 2^15 and 2^16 must neither collide with the flag bits
  // of a state nor fall out of the sorting keys. Literals share their first units, so the
  // trie depends on sorting by the high class numbers.
  std::mt19937 rng(41);
  for (uint32_t unit_count : {40'000u, 70'000u}) {
    LiteralSet set;
    std::vector<uint32_t> ids;
    std::vector<std::string> enc;
    const uint32_t kelvin = set.unit({"k", "K", "\xE2\x84\xAA"});
    for (uint32_t k = 0; k < unit_count; ++k) {
      char buf[4];
      const int n = encode_utf8(static_cast<char32_t>(0x10000 + k), buf);
      enc.emplace_back(buf, static_cast<size_t>(n));
      ids.push_back(set.unit({enc.back()}));
    }
    ASSERT_GT(set.units().size(), unit_count);
    // Every unit alone, then pairs and triples whose heads are the highest classes.
    for (uint32_t id : ids) set.add_literal({id});
    std::vector<std::vector<uint32_t>> longer;
    for (int i = 0; i < 300; ++i) {
      const uint32_t head = ids[unit_count - 1 - rng() % 40];
      std::vector<uint32_t> lit{head, ids[rng() % unit_count]};
      if (rng() % 2) lit.push_back(rng() % 3 ? ids[rng() % unit_count] : kelvin);
      longer.push_back(lit);
    }
    // Listed first, they win over the single units where they start at the same place.
    LiteralSet ordered;
    for (const auto& u : set.units()) ordered.unit(u);
    for (const auto& l : longer) ordered.add_literal(l);
    for (const auto& l : set.literals()) ordered.add_literal(l);
    AhoCorasick ac(ordered, Bounds{});
    for (int round = 0; round < 20; ++round) {
      std::string hay;
      for (int p = 0; p < 12; ++p) {
        const auto& l = longer[rng() % longer.size()];
        for (size_t k = 0; k < l.size() && (k < 1 || rng() % 4); ++k)
          hay += l[k] == kelvin ? std::string("K") : enc[l[k] - ids[0]];
        if (rng() % 3 == 0) hay += ' ';
      }
      for (size_t from = 0; from <= hay.size(); from += 1 + rng() % 9)
        ASSERT_EQ(ac.find(hay, from, hay.size()), unit_reference(ordered, Bounds{}, hay, from, hay.size()))
            << unit_count << " round " << round << " from " << from;
    }
  }
}

TEST(SubstringSearcher, MethodsAgreeAtEveryAlignment) {
  std::string hay(300, 'a');
  // The single 'z' and 'q' are decoys for "zqzq" at 200: they match some bytes of the needle but
  // not the rest.
  hay[137] = 'z';
  hay[250] = 'q';
  hay.replace(200, 4, "zqzq");
  for (auto method : {SubstringSearcher::Method::PackedPair, SubstringSearcher::Method::Memmem}) {
    for (std::string needle : {"zqzq", "az", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaz", "q", "zqzqa", "nope"}) {
      SubstringSearcher s(needle, flat_ranks(), method);
      // Seven shares no factor with 32, and the 43 starts are more than 32, so every offset within
      // a 32-byte block comes up.
      for (size_t from = 0; from < hay.size(); from += 7) {
        size_t want = hay.find(needle, from);
        if (want != std::string::npos && want + needle.size() > hay.size()) want = std::string::npos;
        EXPECT_EQ(s.find(hay, from, hay.size()), want) << needle << " from " << from;
      }
    }
  }
}

TEST(ByteSet, FindAgainstLoop) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> buf(rng() % 700);
    for (auto& b : buf) b = static_cast<uint8_t>(rng() % 8 + (rng() % 5 == 0 ? 0x80 : 0));
    size_t off = buf.empty() ? 0 : rng() % (buf.size() / 4 + 1);
    const uint8_t* p = buf.data() + off;
    size_t n = buf.size() - off;
    size_t want = n;
    for (size_t i = 0; i < n && want == n; ++i)
      if (p[i] == 4 || p[i] == 7 || p[i] == 0x85) want = i;
    ByteSet set;
    for (uint8_t b : {uint8_t{4}, uint8_t{7}, uint8_t{0x85}}) set.insert(b);
    EXPECT_EQ(set.find(p, n), want);
  }
}

}  // namespace
}  // namespace rx::prefilter
