// Aho-Corasick automaton over byte classes, searching with leftmost-first semantics: the
// leftmost starting occurrence wins, and among those starting there the earliest literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rx::prefilter {

struct LiteralMatch {
  size_t start = 0;
  size_t end = 0;
  uint32_t index = 0;  // which literal, in the order given
  bool operator==(const LiteralMatch&) const = default;
};

class AhoCorasick {
 public:
  AhoCorasick() = default;
  explicit AhoCorasick(const std::vector<std::string>& literals);

  std::optional<LiteralMatch> find(const uint8_t* hay, size_t from, size_t to) const;
  // The literal that occurs at exactly `at` and wins there, if any.
  std::optional<LiteralMatch> find_anchored(const uint8_t* hay, size_t at, size_t to) const;
  size_t heap_bytes() const;

  // Calls f(literal index, start, end) for every occurrence of every literal, overlapping
  // ones and duplicates included, in order of end, longest first.
  template <class F>
  void for_each_overlapping(const uint8_t* hay, size_t n, F&& f) const {
    for (uint32_t e : empty_all_)
      for (size_t at = 0; at <= n; ++at) f(e, at, at);
    uint32_t s = 0;
    for (size_t pos = 0; pos < n; ++pos) {
      s = trans_[s + class_of_[hay[pos]]];
      if (!(s & 1)) continue;
      s &= ~1u;
      uint32_t st = s >> shift_;
      if (own_begin_[st] == own_begin_[st + 1]) st = out_link_[st];
      for (; st != kNone; st = out_link_[st])
        for (uint32_t k = own_begin_[st]; k < own_begin_[st + 1]; ++k) f(own_idx_[k], pos + 1 - depth_[st], pos + 1);
    }
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t classes_ = 1;
  uint32_t shift_ = 1;
  uint8_t class_of_[256] = {};
  std::vector<uint32_t> trans_;     // (state << shift_) + class -> tagged next row
  std::vector<uint32_t> depth_;     // by state number
  std::vector<uint32_t> out_len_;   // longest literal ending here (0 when none)
  std::vector<uint32_t> out_idx_;   // its index
  std::vector<uint8_t> has_out_;
  std::optional<uint32_t> empty_index_;  // the first empty literal
  std::vector<uint32_t> empty_all_;      // every empty literal
  // Every literal ending exactly at a state (own_idx_[own_begin_[s]..own_begin_[s+1]]),
  // and the nearest shorter suffix state that has such literals.
  std::vector<uint32_t> own_begin_, own_idx_, out_link_;
  uint8_t first_bytes_[3] = {};
  int first_count_ = 0;  // distinct first bytes when at most 3, else 0
};

}  // namespace rx::prefilter
