// LiteralSeq: a finite or infinite sequence of literals with exact flags, the working
// value of inner-literal extraction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenn_regex {

// Exact: the bytes are a whole match of the part they came from; inexact: only a piece.
struct Literal {
  std::string bytes;
  bool exact = true;

  static Literal exact_of(std::string_view b) { return Literal{std::string(b), true}; }
  static Literal inexact_of(std::string_view b) { return Literal{std::string(b), false}; }
  std::size_t len() const { return bytes.size(); }
  friend bool operator==(const Literal&, const Literal&) = default;
};

// Infinite: any string may occur, nothing usable. Finite: an ordered list, possibly
// empty (the sequence of a part that matches nothing).
class LiteralSeq {
 public:
  static LiteralSeq infinite() { return LiteralSeq(std::nullopt); }
  static LiteralSeq empty() { return LiteralSeq(std::vector<Literal>{}); }
  static LiteralSeq singleton(Literal lit) { return LiteralSeq(std::vector<Literal>{std::move(lit)}); }
  explicit LiteralSeq(std::vector<Literal> lits) : lits_(std::move(lits)) {}

  bool is_finite() const { return lits_.has_value(); }
  bool is_empty() const { return lits_ && lits_->empty(); }
  // Number of literals; only for finite sequences.
  std::size_t len() const { return lits_ ? lits_->size() : 0; }
  const std::vector<Literal>* literals() const { return lits_ ? &*lits_ : nullptr; }
  std::vector<Literal>* literals() { return lits_ ? &*lits_ : nullptr; }
  // Shortest literal; absent for infinite and empty sequences.
  std::optional<std::size_t> min_literal_len() const;
  // Whether some literal is exact (false for infinite and empty sequences).
  bool has_exact() const;
  bool has_empty_literal() const;

  void make_infinite() { lits_.reset(); }
  void make_inexact();
  // Consecutive literals with equal bytes merge; the merged one is exact only if both were.
  void dedup();
  // Cuts every literal longer than `len` to its first `len` bytes, making it inexact.
  void keep_first_bytes(std::size_t len);
  // Appends other's literals (an infinite side makes the result infinite).
  void union_with(LiteralSeq other);
  // Every exact literal x is replaced by x followed by each literal y of `other` (exact
  // only when y is); inexact literals stay. An infinite `other` makes this infinite when
  // it holds the empty literal, else inexact.
  void cross_forward(const LiteralSeq& other);
  // Shapes the sequence for a leftmost-first set of literals searched as a prefilter: a
  // sequence that holds the empty literal matches everywhere and becomes infinite; a
  // literal that has an earlier one as a prefix can never be the one found and goes.
  void optimize_for_prefix_by_preference();

  // Seq[E("foo"), I("ba")] or Seq[∞].
  std::string debug_string() const;

  friend bool operator==(const LiteralSeq&, const LiteralSeq&) = default;

 private:
  explicit LiteralSeq(std::optional<std::vector<Literal>> lits) : lits_(std::move(lits)) {}
  std::optional<std::vector<Literal>> lits_;
};

}  // namespace quenn_regex
