// Random trees and haystacks over a small alphabet, for tests that compare engines.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rx/hir.h"

namespace rx::testing {

// Generates random expression trees and matching haystacks from one seeded generator, so a seed
// and the same sequence of calls reproduce a run. `tree` recurses with a falling depth until only
// leaves can be picked, and `zero_width_loop` builds the repetitions whose iterations may consume
// nothing. Both number their capture groups from a shared counter, which runs on from tree to tree
// until `reset_groups` is called.
class RandomTrees {
 public:
  explicit RandomTrees(uint32_t seed) : rng_(seed) {}

  Hir tree(int depth = 4) {
    // At depth 0 or below only picks 0 to 3 remain, all of them leaves, which ends the recursion.
    int pick = static_cast<int>(rng_() % (depth <= 0 ? 4 : 11));
    switch (pick) {
      case 0: return Hir::literal(std::string(1, "abc"[rng_() % 3]));
      case 1: return Hir::literal(std::string("ab").substr(0, 1 + rng_() % 2));
      case 2: {
        ByteClass cls;
        uint8_t lo = static_cast<uint8_t>("a`b\n"[rng_() % 4]);
        // The range spans one to three bytes, so it can cross the edge of the alphabet: '`' with 2
        // added covers '`', 'a' and 'b'.
        cls.push(lo, static_cast<uint8_t>(lo + rng_() % 3));
        return Hir::bytes(cls);
      }
      case 3: {
        static const Look looks[] = {Look::Start, Look::End, Look::StartLF, Look::EndLF, Look::StartCRLF,
                                     Look::EndCRLF, Look::WordAscii, Look::WordAsciiNegate, Look::WordUnicode,
                                     Look::WordStartUnicode, Look::WordEndHalfUnicode, Look::WordStartHalfAscii};
        // Two times in three this is a plain letter, which keeps assertions from crowding out
        // trees that consume input.
        if (rng_() % 3) return Hir::literal(std::string(1, "abc"[rng_() % 3]));
        return Hir::look(looks[rng_() % std::size(looks)]);
      }
      case 4: {
        CodepointClass cls;
        cls.push(U'a', U'b');
        // These ranges take two bytes in UTF-8 and the next pair three, so encodings of different
        // lengths meet in one class.
        cls.push(U'\u00e9', U'\u00ea');
        if (rng_() % 2) cls.push(U'\u4e00', U'\u4e01');
        return Hir::codepoints(cls);
      }
      case 5:
      case 6: {
        std::vector<Hir> kids;
        for (int i = 0, n = 2 + static_cast<int>(rng_() % 2); i < n; ++i) kids.push_back(tree(depth - 1));
        return Hir::concat(std::move(kids));
      }
      case 7: {
        std::vector<Hir> kids;
        for (int i = 0, n = 2 + static_cast<int>(rng_() % 2); i < n; ++i) kids.push_back(tree(depth - 1));
        return Hir::alternation(std::move(kids));
      }
      case 8: {
        Repetition rep;
        rep.min = rng_() % 3;
        // An upper bound is built on `min`, so it can never fall below it.
        if (rng_() % 2) rep.max = rep.min + rng_() % 3;
        rep.greedy = rng_() % 3 != 0;
        rep.sub = tree(depth - 1);
        return Hir::repetition(std::move(rep));
      }
      case 9: return zero_width_loop(depth);
      default: {
        Capture cap;
        // The number is taken before the body is generated, so an outer group has a lower index
        // than the groups inside it.
        cap.index = ++groups_;
        cap.sub = tree(depth - 1);
        return Hir::capture(std::move(cap));
      }
    }
  }

  std::string haystack(size_t max_len = 12) {
    // Line endings, multi-byte characters and the invalid byte 0xff are here to exercise the
    // assertions. Whole pieces are appended, so the result can pass `max_len` by up to two bytes.
    static const char* pieces[] = {"a", "b", "c", "ab", " ", "\n", "\r\n", "\r", "\xc3\xa9", "\xe4\xb8\x80", "\xff", "`"};
    std::string h;
    size_t n = rng_() % (max_len + 1);
    while (h.size() < n) h += pieces[rng_() % std::size(pieces)];
    return h;
  }

  // A repetition over alternatives of which at least one is zero-width, in any place: an
  // iteration may end where it began, and leftmost-first priority then decides between
  // ending the match there and going on.
  Hir zero_width_loop(int depth) {
    Repetition rep;
    rep.min = rng_() % 3;
    if (rng_() % 3 == 0) rep.max = rep.min + rng_() % 3;
    rep.greedy = rng_() % 4 != 0;
    std::optional<Capture> cap;
    if (rng_() % 3 == 0) cap.emplace().index = ++groups_;
    std::vector<Hir> alts;
    for (int i = 0, n = 2 + static_cast<int>(rng_() % 2); i < n; ++i)
      alts.push_back(i == 0 || rng_() % 3 == 0 ? zero_width() : tree(depth - 1));
    // The first alternative was forced to be zero-width; the swap moves it to a random place.
    std::swap(alts[0], alts[rng_() % alts.size()]);
    rep.sub = Hir::alternation(std::move(alts));
    if (cap) {
      cap->sub = std::move(rep.sub);
      rep.sub = Hir::capture(std::move(*cap));
    }
    return Hir::repetition(std::move(rep));
  }

  // Any assertion, or the empty string.
  Hir zero_width() {
    static const Look looks[] = {
        Look::Start,          Look::End,           Look::StartLF,           Look::EndLF,
        Look::StartCRLF,      Look::EndCRLF,       Look::WordAscii,         Look::WordAsciiNegate,
        Look::WordUnicode,    Look::WordUnicodeNegate, Look::WordStartAscii, Look::WordEndAscii,
        Look::WordStartUnicode, Look::WordEndUnicode, Look::WordStartHalfAscii, Look::WordEndHalfAscii,
        Look::WordStartHalfUnicode, Look::WordEndHalfUnicode,
    };
    // The one extra value past the table stands for the empty expression.
    const size_t pick = rng_() % (std::size(looks) + 1);
    return pick == std::size(looks) ? Hir::empty() : Hir::look(looks[pick]);
  }

  void reset_groups() { groups_ = 0; }
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
  uint32_t groups_ = 0;
};

}  // namespace rx::testing
