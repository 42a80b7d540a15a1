// Searching for any of a set of literals, leftmost-first, by the cheapest method the set
// allows: a byte scan, a single-substring search, vector fingerprints, or Aho-Corasick.
// Literals may be plain bytes or units with several encodings (the cases of letters), and
// occurrences may have to satisfy assertions at their ends. Globs use it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rx/prefilter/aho_corasick.h"
#include "rx/prefilter/class_run.h"
#include "rx/prefilter/literal_set.h"
#include "rx/prefilter/pair_set.h"
#include "rx/prefilter/substring.h"
#include "rx/prefilter/teddy.h"

namespace rx::prefilter {

class LiteralSearcher {
 public:
  enum class Kind { Never, Empty, Bytes, Substring, PairSet, Teddy, AhoCorasick, ClassRun };

  LiteralSearcher() = default;
  // Bounds may not be combined with an empty literal.
  LiteralSearcher(std::span<const std::string_view> literals, const ByteRanks& ranks = flat_ranks(),
                  const Bounds& bounds = {});
  LiteralSearcher(const std::vector<std::string>& literals, const ByteRanks& ranks = flat_ranks(),
                  const Bounds& bounds = {})
      : LiteralSearcher(views_of(literals), ranks, bounds) {}
  LiteralSearcher(const LiteralSet& set, const Bounds& bounds, const ByteRanks& ranks = flat_ranks());
  // The one literal whose bytes may each be any of a set: a run of classes.
  LiteralSearcher(const std::vector<ByteClass>& run, const Bounds& bounds);

  // The leftmost occurrence in [from, to) that satisfies the bounds; among those starting
  // at one place, the literal that comes first in the list.
  std::optional<LiteralMatch> find(std::string_view hay, size_t from, size_t to) const;
  std::optional<LiteralMatch> find(std::string_view hay, size_t from = 0) const {
    return find(hay, from, hay.size());
  }
  // The winning literal that starts exactly at `at`.
  std::optional<LiteralMatch> find_anchored(std::string_view hay, size_t at, size_t to) const;

  // Calls f(literal index, start, end) for every occurrence of every literal, overlapping
  // ones and duplicate literals included. Plain literals without bounds only.
  template <class F>
  void for_each_overlapping(std::string_view hay, F&& f) const {
    if (kind_ == Kind::Never) return;
    ac_.for_each_overlapping(reinterpret_cast<const uint8_t*>(hay.data()), hay.size(), f);
  }

  Kind kind() const { return kind_; }
  size_t literal_count() const { return count_; }
  // The shortest literal, in bytes of its shortest writing.
  size_t min_length() const { return min_len_; }
  size_t heap_bytes() const;
  const AhoCorasick& automaton() const { return ac_; }

 private:
  // One-byte literals: their bytes, and for each byte the first literal it writes.
  void use_bytes(const std::vector<std::pair<uint8_t, uint32_t>>& bytes);
  bool bytes_fit(const LiteralSet& set, std::vector<std::pair<uint8_t, uint32_t>>& bytes) const;

  Kind kind_ = Kind::Never;
  size_t count_ = 0;
  size_t min_len_ = 0;
  bool units_ = false;  // candidates are confirmed by the automaton, which knows the units
  Bounds bounds_;
  uint8_t bytes_[3] = {};
  int byte_count_ = 0;
  uint32_t byte_index_[256] = {};  // literal index of each byte (Bytes kind)
  SubstringSearcher substring_;
  AhoCorasick ac_;
  Teddy teddy_;
  PairSet pair_;
  ClassRun run_;
};

}  // namespace rx::prefilter
