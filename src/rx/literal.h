// Literal sequences: what a tree's matches must start (or end) with, for prefilters.
//
// A `Literal` is a byte string with an exact flag: exact means it is a whole match of the
// part of the pattern it came from, inexact that it is only a piece of such a match. A
// `Seq` is infinite (no usable literals: anything may occur) or a finite, ordered list of
// literals, possibly empty (the part matches nothing). Order is preference order: earlier
// literals are preferred by leftmost-first matching.
//
// The extractor walks a tree and builds the sequence of its prefixes or suffixes within
// limits (class size, repetition count, literal length, sequence size); going over a
// limit turns a part infinite or its literals inexact, never wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rx/hir.h"

namespace rx {

class Literal {
 public:
  Literal() = default;
  Literal(std::string bytes, bool exact) : bytes_(std::move(bytes)), exact_(exact) {}
  static Literal exact(std::string bytes) { return Literal(std::move(bytes), true); }
  static Literal inexact(std::string bytes) { return Literal(std::move(bytes), false); }

  std::string_view bytes() const { return bytes_; }
  size_t len() const { return bytes_.size(); }
  bool is_empty() const { return bytes_.empty(); }
  bool is_exact() const { return exact_; }
  void make_inexact() { exact_ = false; }
  // Appends the other's bytes; the result is exact only if the other is.
  void extend(const Literal& other) {
    bytes_.append(other.bytes_);
    exact_ = other.exact_;
  }
  // Cuts to the first (last) n bytes; a literal that loses bytes becomes inexact.
  void keep_first_bytes(size_t n);
  void keep_last_bytes(size_t n);
  // Empty, or one byte whose frequency rank is 250 or more: a prefilter on it would stop
  // almost everywhere.
  bool is_poisonous() const;

  friend bool operator==(const Literal&, const Literal&) = default;

 private:
  std::string bytes_;
  bool exact_ = true;
};

class Seq {
 public:
  // A finite sequence of no literals: matches nothing.
  Seq() = default;
  explicit Seq(std::vector<Literal> literals) : literals_(std::move(literals)) {}
  static Seq infinite();
  static Seq singleton(Literal lit) { return Seq(std::vector<Literal>{std::move(lit)}); }
  // Exact literals of the given strings, in order.
  static Seq of(std::initializer_list<std::string_view> exact);

  bool is_finite() const { return literals_.has_value(); }
  // Finite with no literals.
  bool is_empty() const { return literals_ && literals_->empty(); }
  // Number of literals; none when infinite.
  std::optional<size_t> len() const;
  // The literals; empty when infinite.
  std::span<const Literal> literals() const;
  // Finite and every literal exact.
  bool is_exact() const;
  // Infinite, or finite with no exact literal (the empty sequence included).
  bool is_inexact() const;
  // Shortest and longest literal; none when infinite or empty.
  std::optional<size_t> min_literal_len() const;
  std::optional<size_t> max_literal_len() const;

  void make_infinite() { literals_.reset(); }
  void make_inexact();
  void push(Literal lit);
  // Consecutive literals with equal bytes merge into one, exact only if both were.
  void dedup();
  // Appends the other's literals, then dedups; infinite if either is. `other` is emptied.
  void union_with(Seq& other);
  // Each exact literal x of this is replaced by x followed by each literal y of `other`,
  // in order, exact only when y is; inexact literals stay as they are. When `other` is
  // infinite, this becomes infinite if it holds an empty literal, else all inexact.
  // The result is deduped; `other` is emptied.
  void cross_forward(Seq& other);
  // The same with literals of `other` placed before those of this (for suffixes).
  void cross_reverse(Seq& other);
  void keep_first_bytes(size_t n);
  void keep_last_bytes(size_t n);
  // Shapes the sequence for a prefix prefilter, preferring to keep leading bytes: an empty
  // literal makes it infinite; literals that an earlier (or shorter) one already finds are
  // dropped; a long common prefix may replace the set; big sets are cut to short prefixes;
  // a poisonous result becomes infinite. Never adds a literal a match need not contain.
  void optimize_for_prefix_by_preference();
  // The same for a suffix prefilter, preferring to keep trailing bytes.
  void optimize_for_suffix_by_preference();
  // The longest prefix (suffix) common to every literal; none when infinite or empty.
  std::optional<std::string> longest_common_prefix() const;
  std::optional<std::string> longest_common_suffix() const;

  // For logs: Seq[E("foo"), I("ba")] with E exact and I inexact, or Seq[inf].
  std::string debug() const;

  friend bool operator==(const Seq&, const Seq&) = default;

 private:
  std::optional<std::vector<Literal>> literals_ = std::vector<Literal>{};
};

// The sequence of literals that every match of a tree starts with (Prefix) or ends with
// (Suffix).
class Extractor {
 public:
  enum class Kind { Prefix, Suffix };

  Extractor() = default;
  Extractor& kind(Kind k) { kind_ = k; return *this; }
  // A class with more members than this is infinite.
  Extractor& limit_class(size_t n) { limit_class_ = n; return *this; }
  // A repetition is crossed with itself at most this many times.
  Extractor& limit_repeat(size_t n) { limit_repeat_ = n; return *this; }
  // Longer literals are cut to this many bytes and made inexact.
  Extractor& limit_literal_len(size_t n) { limit_literal_len_ = n; return *this; }
  // A sequence holds at most this many literals; beyond, literals are shortened, then the
  // sequence becomes infinite.
  Extractor& limit_total(size_t n) { limit_total_ = n; return *this; }

  Seq extract(const Hir& tree) const;

 private:
  Seq cross(Seq a, Seq b) const;
  Seq unite(Seq a, Seq b) const;
  void enforce_literal_len(Seq& s) const;

  Kind kind_ = Kind::Prefix;
  size_t limit_class_ = 10;
  size_t limit_repeat_ = 10;
  size_t limit_literal_len_ = 100;
  size_t limit_total_ = 250;
};

// Shorthands with the default limits.
Seq prefixes(const Hir& tree);
Seq suffixes(const Hir& tree);

}  // namespace rx
