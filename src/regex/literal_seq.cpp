// Operations of literal sequences.
#include "regex/literal_seq.h"

#include <algorithm>

#include "base/bytes.h"

namespace quenn_regex {

// Edits an ordered list of literals in place, where an absent list stands for the infinite
// sequence and an empty one for a part that matches nothing. An infinite sequence stays infinite
// through these operations, so they return early on an absent list. Order carries preference, and
// merging or pruning keeps the survivors in their original order. cross_forward leans on
// has_empty_literal, make_inexact and dedup to settle its result.
std::optional<std::size_t> LiteralSeq::min_literal_len() const {
  if (!lits_ || lits_->empty()) return std::nullopt;
  std::size_t m = (*lits_)[0].len();
  for (const Literal& l : *lits_) m = std::min(m, l.len());
  return m;
}

bool LiteralSeq::has_exact() const {
  return lits_ && std::any_of(lits_->begin(), lits_->end(), [](const Literal& l) { return l.exact; });
}

bool LiteralSeq::has_empty_literal() const {
  return lits_ && std::any_of(lits_->begin(), lits_->end(), [](const Literal& l) { return l.bytes.empty(); });
}

void LiteralSeq::make_inexact() {
  if (!lits_) return;
  for (Literal& l : *lits_) l.exact = false;
}

void LiteralSeq::dedup() {
  if (!lits_ || lits_->empty()) return;
  std::vector<Literal>& v = *lits_;
  std::size_t w = 0;
  // w is the last literal kept and r the next one read. Only neighbours are compared: a, a, b
  // becomes two literals, while a, b, a stays three.
  for (std::size_t r = 1; r < v.size(); ++r) {
    if (v[r].bytes == v[w].bytes) {
      v[w].exact = v[w].exact && v[r].exact;
    } else if (++w != r) {
      // Reached only once a merge has left a gap, so a literal is never moved onto itself.
      v[w] = std::move(v[r]);
    }
  }
  v.resize(w + 1);
}

void LiteralSeq::keep_first_bytes(std::size_t len) {
  if (!lits_) return;
  for (Literal& l : *lits_) {
    if (l.bytes.size() > len) {
      l.bytes.resize(len);
      l.exact = false;
    }
  }
}

void LiteralSeq::union_with(LiteralSeq other) {
  if (!lits_) return;
  if (!other.lits_) {
    lits_.reset();
    return;
  }
  for (Literal& l : *other.lits_) lits_->push_back(std::move(l));
}

void LiteralSeq::cross_forward(const LiteralSeq& other) {
  if (!lits_) return;
  if (!other.lits_) {
    if (has_empty_literal()) {
      lits_.reset();
    } else {
      make_inexact();
    }
    return;
  }
  std::vector<Literal> out;
  out.reserve(lits_->size() * std::max<std::size_t>(1, other.lits_->size()));
  for (Literal& x : *lits_) {
    if (!x.exact) {
      out.push_back(std::move(x));
      continue;
    }
    // An empty other adds nothing here, so exact literals vanish and inexact ones stay: E(a), I(b)
    // becomes I(b).
    for (const Literal& y : *other.lits_) out.push_back(Literal{x.bytes + y.bytes, y.exact});
  }
  lits_ = std::move(out);
  dedup();
}

void LiteralSeq::optimize_for_prefix_by_preference() {
  if (!lits_) return;
  if (has_empty_literal()) {
    lits_.reset();
    return;
  }
  std::vector<Literal> kept;
  for (Literal& l : *lits_) {
    // After a, the literal ab goes; after ab, the literal a stays.
    bool shadowed = std::any_of(kept.begin(), kept.end(), [&](const Literal& k) {
      return std::string_view(l.bytes).starts_with(k.bytes);
    });
    if (!shadowed) kept.push_back(std::move(l));
  }
  lits_ = std::move(kept);
}

std::string LiteralSeq::debug_string() const {
  if (!lits_) return "Seq[∞]";
  std::string out = "Seq[";
  for (std::size_t i = 0; i < lits_->size(); ++i) {
    if (i > 0) out.append(", ");
    const Literal& l = (*lits_)[i];
    out.append(l.exact ? "E(" : "I(");
    out.append(base::debug_bytes(l.bytes));
    out.push_back(')');
  }
  out.push_back(']');
  return out;
}

}  // namespace quenn_regex
