// Character classes of the tree: sorted, non-overlapping, non-adjacent inclusive ranges of
// bytes or of code points, with the set operations the parser and translator need.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rx {

// An inclusive range lo..hi (lo <= hi always holds once stored in a class).
template <class T>
struct Range {
  T lo;
  T hi;
  friend bool operator==(const Range&, const Range&) = default;
};

using ByteRange = Range<uint8_t>;
using CodepointRange = Range<char32_t>;

// A set of values of T in 0..Max kept in canonical form: ranges sorted by lo, neither
// overlapping nor adjacent. Every operation is linear in the number of ranges (the
// constructor from arbitrary ranges sorts once), so class building stays linear in the
// pattern. Two sets are equal exactly when their range lists are.
template <class T, uint32_t Max>
class RangeSet {
 public:
  using RangeType = Range<T>;
  static constexpr uint32_t kMax = Max;

  RangeSet() = default;
  // Any ranges, in any order, overlapping or not; a range with lo > hi is swapped.
  explicit RangeSet(std::vector<RangeType> ranges) : ranges_(std::move(ranges)) {
    for (auto& r : ranges_) {
      if (r.lo > r.hi) std::swap(r.lo, r.hi);
    }
    canonicalize();
  }
  static RangeSet of(T lo, T hi) { return RangeSet(std::vector<RangeType>{{lo, hi}}); }
  static RangeSet full() { return of(T(0), T(Max)); }

  std::span<const RangeType> ranges() const { return ranges_; }
  bool empty() const { return ranges_.empty(); }
  bool is_full() const { return ranges_.size() == 1 && ranges_[0].lo == 0 && ranges_[0].hi == Max; }
  // Number of members (not of ranges).
  uint64_t member_count() const {
    uint64_t n = 0;
    for (const auto& r : ranges_) n += uint64_t(r.hi) - uint64_t(r.lo) + 1;
    return n;
  }
  bool contains(T v) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), v,
                               [](T x, const RangeType& r) { return x < r.lo; });
    return it != ranges_.begin() && std::prev(it)->hi >= v;
  }
  // Whether every member is below 0x80.
  bool is_ascii() const { return ranges_.empty() || uint32_t(ranges_.back().hi) < 0x80; }

  // Adds one range; cheap when ranges arrive in ascending order, as the translator's do.
  void push(T lo, T hi) {
    if (lo > hi) std::swap(lo, hi);
    if (ranges_.empty() || uint32_t(ranges_.back().hi) + 1 < uint32_t(lo)) {
      ranges_.push_back({lo, hi});
      return;
    }
    if (ranges_.back().lo <= lo) {
      ranges_.back().hi = std::max(ranges_.back().hi, hi);
      return;
    }
    ranges_.push_back({lo, hi});
    canonicalize();
  }

  void union_with(const RangeSet& other) {
    std::vector<RangeType> merged;
    merged.reserve(ranges_.size() + other.ranges_.size());
    std::merge(ranges_.begin(), ranges_.end(), other.ranges_.begin(), other.ranges_.end(),
               std::back_inserter(merged),
               [](const RangeType& a, const RangeType& b) { return a.lo < b.lo; });
    ranges_ = std::move(merged);
    coalesce();
  }

  void negate() {
    std::vector<RangeType> out;
    out.reserve(ranges_.size() + 1);
    uint32_t next = 0;
    for (const auto& r : ranges_) {
      if (uint32_t(r.lo) > next) out.push_back({T(next), T(uint32_t(r.lo) - 1)});
      next = uint32_t(r.hi) + 1;
    }
    if (next <= Max) out.push_back({T(next), T(Max)});
    ranges_ = std::move(out);
  }

  void intersect_with(const RangeSet& other) {
    std::vector<RangeType> out;
    size_t i = 0, j = 0;
    while (i < ranges_.size() && j < other.ranges_.size()) {
      const auto& a = ranges_[i];
      const auto& b = other.ranges_[j];
      T lo = std::max(a.lo, b.lo), hi = std::min(a.hi, b.hi);
      if (lo <= hi) out.push_back({lo, hi});
      if (a.hi < b.hi) ++i; else ++j;
    }
    ranges_ = std::move(out);
  }

  void subtract(const RangeSet& other) {
    RangeSet neg = other;
    neg.negate();
    intersect_with(neg);
  }

  void symmetric_difference_with(const RangeSet& other) {
    RangeSet both = *this;
    both.intersect_with(other);
    union_with(other);
    subtract(both);
  }

  // Difference with a single value.
  void remove(T v) { subtract(of(v, v)); }

  friend bool operator==(const RangeSet&, const RangeSet&) = default;

 private:
  void canonicalize() {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const RangeType& a, const RangeType& b) { return a.lo < b.lo; });
    coalesce();
  }
  // Merges overlapping or adjacent neighbours of a list sorted by lo.
  void coalesce() {
    size_t w = 0;
    for (size_t r = 0; r < ranges_.size(); ++r) {
      if (w > 0 && uint32_t(ranges_[w - 1].hi) + 1 >= uint32_t(ranges_[r].lo)) {
        ranges_[w - 1].hi = std::max(ranges_[w - 1].hi, ranges_[r].hi);
      } else {
        ranges_[w++] = ranges_[r];
      }
    }
    ranges_.resize(w);
  }

  std::vector<RangeType> ranges_;
};

// A class of bytes: matches one byte of the haystack.
class ByteClass : public RangeSet<uint8_t, 0xFF> {
 public:
  using RangeSet::RangeSet;
  ByteClass() = default;
  ByteClass(RangeSet base) : RangeSet(std::move(base)) {}  // NOLINT: a set is a class
  // Adds the other ASCII case of every ASCII letter.
  void case_fold_ascii();
};

// A class of Unicode scalar values: matches the UTF-8 encoding of one of them. The
// surrogates D800-DFFF are never encoded, so a member among them matches nothing.
class CodepointClass : public RangeSet<char32_t, 0x10FFFF> {
 public:
  using RangeSet::RangeSet;
  CodepointClass() = default;
  CodepointClass(RangeSet base) : RangeSet(std::move(base)) {}  // NOLINT: a set is a class
  // Closes the class under Unicode simple case folding.
  void case_fold_simple();
  // Adds the other ASCII case of every ASCII letter only.
  void case_fold_ascii();
  // The byte class of the same members when every member is ASCII.
  bool to_byte_class(ByteClass& out) const;
};

}  // namespace rx
