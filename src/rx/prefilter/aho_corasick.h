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

 private:
  uint32_t classes_ = 1;
  uint32_t shift_ = 1;
  uint8_t class_of_[256] = {};
  std::vector<uint32_t> trans_;     // (state << shift_) + class -> tagged next row
  std::vector<uint32_t> depth_;     // by state number
  std::vector<uint32_t> out_len_;   // longest literal ending here (0 when none)
  std::vector<uint32_t> out_idx_;   // its index
  std::vector<uint8_t> has_out_;
  std::optional<uint32_t> empty_index_;  // the first empty literal
  uint8_t first_bytes_[3] = {};
  int first_count_ = 0;  // distinct first bytes when at most 3, else 0
};

}  // namespace rx::prefilter
