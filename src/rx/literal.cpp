// Literal sequences, their operations and prefix/suffix extraction from trees.
#include "rx/literal.h"

#include <algorithm>
#include <map>

#include "rx/byte_ranks.h"
#include "rx/check.h"
#include "rx/utf8.h"

namespace rx {

// ---- Literal ----

void Literal::keep_first_bytes(size_t n) {
  // A literal that already fits keeps its exactness. Once bytes are cut it is only the start of a
  // match: "abcd" cut to 2 becomes an inexact "ab".
  if (bytes_.size() <= n) return;
  bytes_.resize(n);
  exact_ = false;
}

void Literal::keep_last_bytes(size_t n) {
  if (bytes_.size() <= n) return;
  bytes_.erase(0, bytes_.size() - n);
  exact_ = false;
}

bool Literal::is_poisonous() const {
  // An empty literal is found at every position, and a single very common byte at nearly as many,
  // so neither narrows a search.
  return bytes_.empty() || (bytes_.size() == 1 && byte_frequency_rank(uint8_t(bytes_[0])) >= 250);
}

// ---- Seq ----

Seq Seq::infinite() {
  Seq s;
  // An absent vector means "could be anything". That is the opposite of a present but empty
  // vector, which means "nothing can match".
  s.literals_.reset();
  return s;
}

Seq Seq::of(std::initializer_list<std::string_view> exact) {
  Seq s;
  for (auto e : exact) s.literals_->push_back(Literal::exact(std::string(e)));
  return s;
}

std::optional<size_t> Seq::len() const {
  if (!literals_) return std::nullopt;
  return literals_->size();
}

std::span<const Literal> Seq::literals() const {
  if (!literals_) return {};
  return *literals_;
}

bool Seq::is_exact() const {
  // An empty finite sequence satisfies both this test and `is_inexact`, since neither finds a
  // counterexample. An infinite one is inexact only.
  return literals_ && std::all_of(literals_->begin(), literals_->end(),
                                  [](const Literal& l) { return l.is_exact(); });
}

bool Seq::is_inexact() const {
  return !literals_ || std::none_of(literals_->begin(), literals_->end(),
                                    [](const Literal& l) { return l.is_exact(); });
}

std::optional<size_t> Seq::min_literal_len() const {
  // There is no shortest literal in an infinite or an empty sequence, so callers must rule out
  // both before dereferencing the result.
  if (!literals_ || literals_->empty()) return std::nullopt;
  size_t m = SIZE_MAX;
  for (const auto& l : *literals_) m = std::min(m, l.len());
  return m;
}

std::optional<size_t> Seq::max_literal_len() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  size_t m = 0;
  for (const auto& l : *literals_) m = std::max(m, l.len());
  return m;
}

void Seq::make_inexact() {
  if (!literals_) return;
  for (auto& l : *literals_) l.make_inexact();
}

void Seq::push(Literal lit) {
  if (!literals_) return;
  // Only the last literal is compared, because order expresses preference and distant duplicates
  // are left in place. If either copy is inexact the survivor must be too, or a partial match
  // would pass for a whole one.
  if (!literals_->empty() && literals_->back().bytes() == lit.bytes()) {
    if (!lit.is_exact()) literals_->back().make_inexact();
    return;
  }
  literals_->push_back(std::move(lit));
}

void Seq::dedup() {
  if (!literals_) return;
  auto& v = *literals_;
  // Compacts in place: `r` reads, `w` is the next free slot, and v[w - 1] is the last literal
  // kept. Only neighbours collapse, so a, a, b, a becomes a, b, a.
  size_t w = 0;
  for (size_t r = 0; r < v.size(); ++r) {
    if (w > 0 && v[w - 1].bytes() == v[r].bytes()) {
      if (!v[r].is_exact()) v[w - 1].make_inexact();
    } else {
      if (w != r) v[w] = std::move(v[r]);
      ++w;
    }
  }
  v.resize(w);
}

void Seq::union_with(Seq& other) {
  // A union with "anything" is "anything". The other sequence is left finite and empty on both
  // paths, so callers must not expect to use it again.
  if (!literals_ || !other.literals_) {
    make_infinite();
    other.literals_ = std::vector<Literal>{};
    return;
  }
  // The other's literals go behind this sequence's own, which keeps the earlier alternative
  // preferred.
  for (auto& l : *other.literals_) literals_->push_back(std::move(l));
  other.literals_->clear();
  dedup();
}

namespace {

// Shared body of both crosses: `before` says whether the other's literals go first.
void cross(std::optional<std::vector<Literal>>& self, std::optional<std::vector<Literal>>& other,
           bool before) {
  // What follows is unknown, so existing literals can only stay as inexact ones. If one of them is
  // empty, a match could begin with any byte at all, and the whole sequence turns infinite.
  if (!other) {
    if (self) {
      bool has_empty = std::any_of(self->begin(), self->end(), [](const Literal& l) { return l.is_empty(); });
      if (has_empty) {
        self.reset();
      } else {
        for (auto& l : *self) l.make_inexact();
      }
    }
    other = std::vector<Literal>{};
    return;
  }
  // An infinite sequence stays infinite whatever is joined to it. The other is still drained, as
  // on the other paths.
  if (!self) {
    other->clear();
    return;
  }
  std::vector<Literal> out;
  out.reserve(self->size() * std::max<size_t>(1, other->size()));
  for (auto& x : *self) {
    // An inexact literal already stops short of the full match, so bytes from the next part cannot
    // be attached to it. It passes through once, unchanged.
    if (!x.is_exact()) {
      out.push_back(std::move(x));
      continue;
    }
    // An empty `other` yields nothing for an exact literal, so it disappears: that path can never
    // complete a match.
    for (const auto& y : *other) {
      if (before) {
        std::string bytes(y.bytes());
        bytes.append(x.bytes());
        // `x` is known to be exact here, so the joined literal is exact just when `y` is.
        out.emplace_back(std::move(bytes), y.is_exact());
      } else {
        Literal z = x;
        z.extend(y);
        out.push_back(std::move(z));
      }
    }
  }
  *self = std::move(out);
  other->clear();
}

}  // namespace

void Seq::cross_forward(Seq& other) {
  cross(literals_, other.literals_, false);
  dedup();
}

void Seq::cross_reverse(Seq& other) {
  cross(literals_, other.literals_, true);
  dedup();
}

void Seq::keep_first_bytes(size_t n) {
  if (!literals_) return;
  for (auto& l : *literals_) l.keep_first_bytes(n);
}

void Seq::keep_last_bytes(size_t n) {
  if (!literals_) return;
  for (auto& l : *literals_) l.keep_last_bytes(n);
}

std::optional<std::string> Seq::longest_common_prefix() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  // `p` is a view into the first literal and only ever shrinks. It is copied into a string on
  // return, so the result does not depend on the sequence staying alive.
  std::string_view p = (*literals_)[0].bytes();
  for (const auto& l : *literals_) {
    size_t n = 0;
    while (n < p.size() && n < l.len() && p[n] == l.bytes()[n]) ++n;
    p = p.substr(0, n);
  }
  return std::string(p);
}

std::optional<std::string> Seq::longest_common_suffix() const {
  if (!literals_ || literals_->empty()) return std::nullopt;
  std::string_view p = (*literals_)[0].bytes();
  for (const auto& l : *literals_) {
    size_t n = 0;
    while (n < p.size() && n < l.len() && p[p.size() - 1 - n] == l.bytes()[l.len() - 1 - n]) ++n;
    // Keeps the last `n` bytes. The loop bounds `n` by p.size(), so the subtraction cannot wrap.
    p = p.substr(p.size() - n);
  }
  return std::string(p);
}

namespace {

// Drops every literal that an earlier one, or a shorter one, already finds as a prefix.
// A literal that was the prefix of an earlier, preferred literal stands in for it and
// becomes inexact, since at that position the preferred longer match could win.
// Linear in the total length with a byte trie.
void minimize_by_prefix(std::vector<Literal>& lits) {
  struct Node {
    std::map<uint8_t, uint32_t> next;
    int32_t literal = -1;  // index into kept, when a kept literal ends here
  };
  // Nodes refer to each other by index, since push_back may move the whole vector. Slots in `kept`
  // are fixed for the same reason: dropped literals are only marked in `alive` and filtered out at
  // the end.
  std::vector<Node> trie(1);
  std::vector<Literal> kept;
  std::vector<bool> alive;
  for (auto& lit : lits) {
    uint32_t n = 0;
    bool covered = false;
    for (char ch : lit.bytes()) {
      // Tested before each step, so this fires when an earlier literal ends strictly before the
      // current one does. With "sam" first, "samwise" could never be preferred and is dropped,
      // while "sam" stays exact.
      if (trie[n].literal >= 0) {
        covered = true;
        break;
      }
      auto b = uint8_t(ch);
      auto it = trie[n].next.find(b);
      if (it == trie[n].next.end()) {
        trie.push_back(Node{});
        auto id = uint32_t(trie.size() - 1);
        trie[n].next.emplace(b, id);
        n = id;
      } else {
        n = it->second;
      }
    }
    if (covered || trie[n].literal >= 0) {
      // An earlier literal is a prefix of this one (or equal): it already finds this.
      if (!covered && !lit.is_exact()) kept[size_t(trie[n].literal)].make_inexact();
      continue;
    }
    bool absorbed = false;
    // Earlier literals below this node are longer and found by this one: drop them.
    std::vector<uint32_t> stack;
    for (auto& [b, child] : trie[n].next) stack.push_back(child);
    while (!stack.empty()) {
      uint32_t m = stack.back();
      stack.pop_back();
      if (trie[m].literal >= 0) {
        alive[size_t(trie[m].literal)] = false;
        absorbed = true;
      }
      for (auto& [b, child] : trie[m].next) stack.push_back(child);
    }
    // Detaching the subtree makes the dropped literals unreachable, so a later walk cannot land on
    // a dead index. The surviving set is prefix-free: at one position at most one of its literals
    // can match.
    trie[n].next.clear();
    Literal k = std::move(lit);
    // For "samwise" then "sam", only "sam" remains, and it is inexact because the preferred
    // "samwise" may be the real match there.
    if (absorbed) k.make_inexact();
    trie[n].literal = int32_t(kept.size());
    kept.push_back(std::move(k));
    alive.push_back(true);
  }
  lits.clear();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (alive[i]) lits.push_back(std::move(kept[i]));
  }
}

bool any_poisonous(std::span<const Literal> lits) {
  return std::any_of(lits.begin(), lits.end(), [](const Literal& l) { return l.is_poisonous(); });
}

}  // namespace

void Seq::optimize_for_prefix_by_preference() {
  if (!literals_) return;
  if (literals_->empty()) return;
  // An empty literal occurs everywhere, so a search for this set would skip nothing.
  if (min_literal_len() == 0u) {
    make_infinite();
    return;
  }
  minimize_by_prefix(*literals_);
  // Counted after minimizing, so the thresholds below apply to literals that really differ.
  const size_t original = literals_->size();
  // A small exact set is already what a multi-literal searcher wants; remember it in case
  // shortening below only makes it worse.
  std::optional<std::vector<Literal>> exact;
  if (is_exact() && original <= 64 && !any_poisonous(*literals_)) exact = *literals_;

  // One long common prefix is the fastest prefilter there is: a single substring search.
  if (original > 1) {
    std::string lcp = *longest_common_prefix();
    // A small exact set gives way only to a common prefix of at least 4 bytes, while other sets
    // accept 2. "foobar" and "foobaz" become an inexact "fooba"; "foo" and "fob" stay as they are.
    bool small_exact = exact && original <= 16;
    if (lcp.size() >= 4 || (lcp.size() >= 2 && !small_exact)) {
      literals_ = std::vector<Literal>{Literal::inexact(std::move(lcp))};
    }
  }
  // Too many literals: shorten them, keeping leading bytes, until the set is small.
  static constexpr std::pair<size_t, size_t> kAttempts[] = {{8, 64}, {4, 64}, {3, 64}, {2, 64}};
  // Stops at the first length that brings the set within the limit, so no more bytes are lost than
  // necessary. Cutting creates duplicates and new prefixes, which is why each round minimizes
  // again.
  for (auto [keep, limit] : kAttempts) {
    if (literals_->size() <= limit) break;
    keep_first_bytes(keep);
    minimize_by_prefix(*literals_);
  }
  // One poisonous member is enough to give up, since its hits alone would swamp the search.
  if (literals_->size() > 64 || any_poisonous(*literals_)) make_infinite();
  if (exact) {
    // Prefer the exact set when shortening lost it, or left literals shorter than both
    // three bytes and the exact set's own shortest.
    size_t had = SIZE_MAX;
    for (const auto& l : *exact) had = std::min(had, l.len());
    // Infinity is tested first because it has no minimum length. For 20 exact literals of 5 bytes
    // sharing just 2, the 2-byte prefix chosen above is undone here; had they shared 3, it would
    // stay.
    if (!literals_ || (*min_literal_len() < 3 && *min_literal_len() < had)) literals_ = std::move(exact);
  }
}

void Seq::optimize_for_suffix_by_preference() {
  if (!literals_) return;
  // Reversing the bytes turns suffixes into prefixes, so the prefix rules can be reused. "station"
  // and "nation" become "noitats" and "noitan", shrink to "noita", and come back as an inexact
  // "ation".
  auto flip = [](std::vector<Literal>& v) {
    for (auto& l : v) {
      std::string b(l.bytes());
      std::reverse(b.begin(), b.end());
      l = Literal(std::move(b), l.is_exact());
    }
  };
  flip(*literals_);
  optimize_for_prefix_by_preference();
  // The prefix pass may have made the sequence infinite, leaving nothing to turn back.
  if (literals_) flip(*literals_);
}

std::string Seq::debug() const {
  if (!literals_) return "Seq[inf]";
  std::string out = "Seq[";
  for (size_t i = 0; i < literals_->size(); ++i) {
    const auto& l = (*literals_)[i];
    if (i) out += ", ";
    out += l.is_exact() ? "E(\"" : "I(\"";
    for (char ch : l.bytes()) {
      // The unsigned copy matters: a plain char may be negative from 80 upwards, and the shift
      // below would then index outside `hex`.
      auto b = uint8_t(ch);
      if (b == '"' || b == '\\') {
        out += '\\';
        out += ch;
      } else if (b >= 0x20 && b < 0x7F) {
        out += ch;
      } else if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\t') {
        out += "\\t";
      } else {
        static const char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[b >> 4];
        out += hex[b & 15];
      }
    }
    out += "\")";
  }
  out += ']';
  return out;
}

// ---- Extractor ----

void Extractor::enforce_literal_len(Seq& s) const {
  // The cut must fall on the side away from the anchor: a prefix has to keep the start of the
  // match and a suffix its end.
  if (kind_ == Kind::Prefix) {
    s.keep_first_bytes(limit_literal_len_);
  } else {
    s.keep_last_bytes(limit_literal_len_);
  }
}

Seq Extractor::unite(Seq a, Seq b) const {
  if (!a.is_finite() || !b.is_finite()) return Seq::infinite();
  // The lengths are added before duplicates across the two sides are known, so this is an upper
  // bound on the size of the union.
  if (*a.len() + *b.len() > limit_total_) {
    // Shorter literals collapse into fewer distinct ones; try before giving up.
    for (Seq* s : {&a, &b}) {
      kind_ == Kind::Prefix ? s->keep_first_bytes(4) : s->keep_last_bytes(4);
      s->dedup();
    }
    if (*a.len() + *b.len() > limit_total_) return Seq::infinite();
  }
  a.union_with(b);
  return a;
}

Seq Extractor::cross(Seq a, Seq b) const {
  if (a.is_finite() && b.is_finite()) {
    size_t prod;
    if (__builtin_mul_overflow(*a.len(), *b.len(), &prod) || prod > limit_total_) {
      // Declaring `b` unknown preserves what `a` has gathered: its literals survive as inexact
      // ones. Only if `a` holds an empty literal does the result become infinite.
      b.make_infinite();
    }
  }
  kind_ == Kind::Prefix ? a.cross_forward(b) : a.cross_reverse(b);
  enforce_literal_len(a);
  return a;
}

Seq Extractor::extract(const Hir& h) const {
  switch (h.kind()) {
    case HirKind::Empty:
    // Assertions consume no bytes, so they act as the neutral element of a cross. The sequence
    // keeps no trace of them, and an exact literal says nothing about whether they hold.
    case HirKind::Look: return Seq::singleton(Literal::exact(""));
    case HirKind::Literal: {
      Seq s = Seq::singleton(Literal::exact(std::string(h.literal())));
      enforce_literal_len(s);
      return s;
    }
    case HirKind::Bytes: {
      const auto& c = h.bytes();
      // An empty class passes this test and yields an empty finite sequence, which correctly says
      // that nothing can match.
      if (c.member_count() > limit_class_) return Seq::infinite();
      Seq s;
      for (auto r : c.ranges()) {
        // The counter is wider than a byte so that a range ending at FF terminates instead of
        // wrapping to 0.
        for (uint32_t b = r.lo; b <= r.hi; ++b) s.push(Literal::exact(std::string(1, char(b))));
      }
      return s;
    }
    case HirKind::Codepoints: {
      const auto& c = h.codepoints();
      // The limit counts code points, whatever the length of their encodings.
      if (c.member_count() > limit_class_) return Seq::infinite();
      Seq s;
      for (auto r : c.ranges()) {
        for (char32_t cp = r.lo; cp <= r.hi; ++cp) {
          if (is_surrogate(cp)) continue;
          std::string enc;
          append_utf8(enc, cp);
          s.push(Literal::exact(std::move(enc)));
        }
      }
      return s;
    }
    case HirKind::Capture: return extract(h.capture().sub);
    case HirKind::Repetition: {
      const auto& r = h.repetition();
      Seq sub = extract(r.sub);
      if (r.min == 0) {
        // More copies may follow unless the maximum is one, so a* gives an inexact "a" and an
        // exact "", while a? keeps both exact.
        if (r.max != 1u) sub.make_inexact();
        Seq empty = Seq::singleton(Literal::exact(""));
        // Order carries greediness: a greedy repetition prefers taking a copy, a lazy one prefers
        // the empty match.
        return r.greedy ? unite(std::move(sub), std::move(empty)) : unite(std::move(empty), std::move(sub));
      }
      // One copy is used however large the minimum is: (ab){2,} gives an inexact "ab", shorter
      // than it could be but still true of every match.
      if (!r.max) {
        // At least one copy, then anything: the sub-sequence starts (ends) every match.
        sub.make_inexact();
        return sub;
      }
      Seq acc = Seq::singleton(Literal::exact(""));
      size_t times = std::min<size_t>(r.min, limit_repeat_);
      for (size_t i = 0; i < times; ++i) {
        // Without an exact literal left, further copies could not extend anything.
        if (!acc.is_finite() || acc.is_inexact()) break;
        // `sub` is passed by copy because a cross empties its second operand and the next round
        // needs it again.
        acc = cross(std::move(acc), sub);
      }
      // a{3} can stay exact as "aaa" if the limits allow it, but a{2,5} gives an inexact "aa",
      // since up to three more copies may follow.
      if (r.min > limit_repeat_ || r.max != r.min) acc.make_inexact();
      return acc;
    }
    case HirKind::Concat: {
      auto kids = h.children();
      Seq acc = Seq::singleton(Literal::exact(""));
      for (size_t k = 0; k < kids.size(); ++k) {
        // Also stops for an infinite or an empty sequence, as both count as inexact.
        if (acc.is_inexact()) break;
        // Suffixes grow from the last child backwards. For x*ab the walk starts with "ab" and then
        // puts x* in front, giving an inexact "xab" and an exact "ab".
        const Hir& kid = kind_ == Kind::Prefix ? kids[k] : kids[kids.size() - 1 - k];
        acc = cross(std::move(acc), extract(kid));
      }
      return acc;
    }
    case HirKind::Alternation: {
      // Starts as the empty finite sequence, the neutral element of a union, so an alternative
      // that never matches adds nothing.
      Seq acc;
      for (const auto& kid : h.children()) {
        if (!acc.is_finite()) break;
        acc = unite(std::move(acc), extract(kid));
      }
      return acc;
    }
  }
  // "Anything" is a correct answer for every tree, which makes it the right fallback.
  return Seq::infinite();
}

// Both helpers use the extractor's default limits and return the raw sequence. Shaping it for a
// search is a separate step, done by the matching optimize method.
Seq prefixes(const Hir& tree) { return Extractor().kind(Extractor::Kind::Prefix).extract(tree); }
Seq suffixes(const Hir& tree) { return Extractor().kind(Extractor::Kind::Suffix).extract(tree); }

}  // namespace rx
