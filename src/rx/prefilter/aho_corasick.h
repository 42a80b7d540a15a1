// Aho-Corasick automaton searching with leftmost-first semantics: the leftmost starting
// occurrence wins, and among those starting there the earliest literal. It reads bytes
// through an alphabet of classes, so letters may match in any case, and it may demand
// assertions at the ends of an occurrence (whole words, whole lines).
//
// Memory stays proportional to the literals' total length: states are numbered breadth
// first, so each state's children are one run of state numbers and need no edge list;
// only the states near the root, where a search spends most of its time, get a full row
// of transitions (a DFA), and the others follow their trie edges and failure links.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rx/prefilter/literal_set.h"

namespace rx::prefilter {

// Views of byte strings, for the constructors that take either.
inline std::vector<std::string_view> views_of(const std::vector<std::string>& strings) {
  return std::vector<std::string_view>(strings.begin(), strings.end());
}

struct LiteralMatch {
  size_t start = 0;
  size_t end = 0;
  uint32_t index = 0;  // which literal, in the order given
  bool operator==(const LiteralMatch&) const = default;
};

class AhoCorasick {
 public:
  AhoCorasick() = default;
  // Plain literals, matched byte for byte. An occurrence counts only where `bounds` hold;
  // bounds may not be combined with an empty literal. `dense_rows`, when not 0, caps the
  // states with a full row of transitions (a test aid: the default follows the size).
  explicit AhoCorasick(std::span<const std::string_view> literals, const Bounds& bounds = {}, uint32_t dense_rows = 0);
  explicit AhoCorasick(const std::vector<std::string>& literals, const Bounds& bounds = {}, uint32_t dense_rows = 0)
      : AhoCorasick(views_of(literals), bounds, dense_rows) {}
  // Literals of units, each unit matching any of its encodings.
  AhoCorasick(const LiteralSet& set, const Bounds& bounds, uint32_t dense_rows = 0);

  // The winning occurrence within [from, to) of `hay`.
  std::optional<LiteralMatch> find(std::string_view hay, size_t from, size_t to) const;
  // The winning occurrence that starts exactly at `at`, if any.
  std::optional<LiteralMatch> find_anchored(std::string_view hay, size_t at, size_t to) const;
  size_t heap_bytes() const;
  size_t state_count() const { return depth_.size(); }
  size_t dense_state_count() const { return dense_count_; }

  // Calls f(literal index, start, end) for every occurrence of every literal, overlapping
  // ones and duplicates included, in order of end. Plain literals only.
  template <class F>
  void for_each_overlapping(const uint8_t* hay, size_t n, F&& f) const {
    for (uint32_t e : empty_all_)
      for (size_t at = 0; at <= n; ++at) f(e, at, at);
    if (depth_.empty()) return;
    uint32_t s = 0;
    for (size_t pos = 0; pos < n; ++pos) {
      s = untag(step(s, byte_class_[hay[pos]]));
      for (uint32_t st = own_[s] != kNone ? s : chain_[s]; st != kNone; st = chain_[st]) {
        f(own_[st], pos + 1 - depth_[st], pos + 1);
        each_duplicate(st, [&](uint32_t i) { f(i, pos + 1 - depth_[st], pos + 1); });
      }
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The dense-row entry of the class after the units, which haystack bytes get that start
  // a character of several bytes that must be decoded.
  static constexpr uint32_t kDecodeMark = UINT32_MAX;

  template <class C>
  class Source;
  // C holds a class and the flag bit of an edge label: 16 bits while the classes allow.
  template <class C>
  void build(const Source<C>& src, const Bounds& bounds, uint32_t dense_rows);
  template <class C>
  std::vector<C>& labels();
  template <class L>
  uint32_t child_in(const L* labels, uint32_t id, uint32_t cls) const;
  void make_alphabet_plain(const bool* used, const bool* first);
  void make_alphabet_units(const LiteralSet& set);

  // Transitions, by state number: the next state of `id` on class `cls` (never the decode
  // class), following failure links down to the dense rows.
  uint32_t step(uint32_t id, uint32_t cls) const;
  uint32_t child(uint32_t id, uint32_t cls) const;
  // A dense-row entry: the state with its flags in the low bits (bit 0: an occurrence may
  // end here; bit 1: a sparse state, numbered in the bits above; else a dense state's row
  // offset).
  uint32_t tagged(uint32_t id) const;
  uint32_t untag(uint32_t t) const { return (t & 2) ? t >> 2 : t >> shift_; }
  // The class of the character at `pos` and its length in bytes (1 for class 0).
  uint32_t decode_class(const uint8_t* hay, size_t pos, size_t to, size_t& len) const;
  // Where the last `units` classes read before `end` began.
  size_t start_of(const uint8_t* hay, size_t end, uint32_t units, size_t multi_end) const;
  // The best occurrence ending at `end` in state `id`, under the bounds.
  std::optional<LiteralMatch> occurrence(std::string_view hay, uint32_t id, size_t end, size_t multi_end) const;
  template <class F>
  void each_duplicate(uint32_t st, F&& f) const {
    auto it = std::lower_bound(duplicates_.begin(), duplicates_.end(), std::make_pair(st, 0u));
    for (; it != duplicates_.end() && it->first == st; ++it) f(it->second);
  }

  // Alphabet: class 0 is no unit; classes 1.. are units (as many as a set holds).
  uint32_t byte_class_[256] = {};
  uint32_t classes_ = 1;
  bool decode_ = false;
  std::vector<std::pair<char32_t, uint32_t>> cp_class_;  // sorted, decode mode only
  Bounds bounds_;

  // States, breadth first; state 0 is the root. What a step reads of a state lies together.
  struct Node {
    uint32_t child_begin = 0;  // children of s: nodes_[s].child_begin .. nodes_[s + 1].child_begin
    uint32_t fail = 0;
  };
  std::vector<Node> nodes_;
  // The class on the edge into s, and in the top bit whether an occurrence may end at s:
  // 16 bits a state, or 32 for an alphabet of 2^15 classes or more (only one is used).
  std::vector<uint16_t> label16_;
  std::vector<uint32_t> label32_;
  bool wide_labels_ = false;
  std::vector<uint32_t> depth_;        // in classes read
  std::vector<uint32_t> own_;          // the first literal spelled exactly by s
  // The longest proper suffix state with a literal of its own whose occurrence, ending
  // where s ends, satisfies the start bound inside s's own text.
  std::vector<uint32_t> chain_;
  std::vector<uint32_t> min_sub_;  // the least literal below s (s itself excluded)
  std::vector<std::pair<uint32_t, uint32_t>> duplicates_;  // (state, later equal literal)
  uint32_t dense_count_ = 0;
  uint32_t shift_ = 2;
  std::unique_ptr<uint32_t[]> dense_;  // dense_count_ rows of 1 << shift_ tagged entries
  size_t dense_size_ = 0;

  std::optional<uint32_t> empty_index_;  // the first empty literal
  std::vector<uint32_t> empty_all_;      // every empty literal
  uint8_t first_bytes_[3] = {};
  int first_count_ = 0;  // distinct first bytes of occurrences when at most 3, else 0
};

}  // namespace rx::prefilter
