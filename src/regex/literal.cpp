// Inner-literal extraction over the final tree and the fast line regex.
#include "regex/literal.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/log.h"
#include "rx/byte_ranks.h"
#include "rx/print.h"
#include "rx/utf8.h"

namespace quenn_regex {

namespace {

// Finds strings that every match must contain and compiles them into a second regex that picks out
// candidate lines. The extractor walks the tree recursively: concatenations cross the sequences of
// their parts, alternations unite them, and whatever grows too large is shortened or becomes
// infinite, meaning nothing is known. make_fast_line_regex drives this, first deciding whether the
// main regex needs help and finally discarding poor literals.
constexpr std::string_view kTarget = "quenn_regex::literal";

std::string utf8_of(char32_t c) {
  std::string out;
  rx::append_utf8(out, c);
  return out;
}

// The sum estimates how often a search for the whole set would stop. Callers check is_good first,
// so the sequence is finite and non-empty.
double frequency(const InnerSeq& s) {
  double f = 0;
  for (const rx::Literal& lit : s.seq.literals()) f += rx::literal_frequency(lit.bytes());
  return f;
}

}  // namespace

// Suffix literals qualify as well, since every match ends with one. With a prefilter frequency of
// 0.8, the winner must stay below 0.1 to be returned.
std::optional<InnerSeq> rarer_than_prefilter(const InnerLiteralExtractor& extractor, const rx::Hir& tree,
                                             double prefilter_frequency) {
  InnerSeq inner = extractor.extract(tree);
  inner.seq.optimize_for_prefix_by_preference();
  InnerSeq suffix{rx::suffixes(tree), false};
  suffix.seq.optimize_for_suffix_by_preference();
  std::optional<InnerSeq> best;
  // The strict comparison keeps the inner literals on a tie.
  for (InnerSeq* s : {&inner, &suffix})
    if (s->is_good() && (!best || frequency(*s) < frequency(*best))) best = std::move(*s);
  // Only a clear gain pays for the line check the fast line regex adds.
  if (best && 8 * frequency(*best) < prefilter_frequency) return best;
  return std::nullopt;
}

bool InnerSeq::has_poisonous() const {
  auto lits = seq.literals();
  return std::any_of(lits.begin(), lits.end(), [](const rx::Literal& l) { return l.is_poisonous(); });
}

bool InnerSeq::is_good() const {
  if (!seq.is_finite() || seq.is_empty() || has_poisonous()) return false;
  // The lengths can be dereferenced because infinite and empty sequences have returned above.
  std::size_t m = *seq.min_literal_len();
  return m == 1 ? *seq.len() <= 3 : *seq.len() <= 64;
}

bool InnerSeq::is_really_good() const {
  if (!seq.is_finite() || seq.is_empty() || has_poisonous()) return false;
  return *seq.min_literal_len() >= 3 && *seq.len() <= 8;
}

// Both become inexact because the winner stands for only a piece of the match and must not be
// extended further. The finiteness tests come first, as the lengths read below exist only for
// finite sequences. For {foo} against {quux, xyz12} the second wins, 4 bytes against 3.
InnerSeq InnerSeq::choose(InnerSeq a, InnerSeq b) {
  a.seq.make_inexact();
  b.seq.make_inexact();
  if (!b.seq.is_finite()) return a;
  if (!a.seq.is_finite()) return b;
  if (a.has_poisonous()) return b;
  if (b.has_poisonous()) return a;
  if (a.seq.is_empty()) return b;
  if (b.seq.is_empty()) return a;
  std::size_t ma = *a.seq.min_literal_len(), mb = *b.seq.min_literal_len();
  if (ma != mb) return ma > mb ? a : b;
  if (*a.seq.len() != *b.seq.len()) return *a.seq.len() > *b.seq.len() ? a : b;
  return a;
}

// Cutting is sound: text that contains the whole literal also contains its first bytes.
void InnerLiteralExtractor::enforce_literal_len(InnerSeq& s) const {
  s.seq.keep_first_bytes(static_cast<std::size_t>(limit_literal_len));
}

InnerSeq InnerLiteralExtractor::union_(InnerSeq a, InnerSeq b) const {
  const bool prefix = a.prefix && b.prefix;
  if (!a.seq.is_finite() || !b.seq.is_finite()) {
    InnerSeq out = InnerSeq::infinite();
    out.prefix = prefix;
    return out;
  }
  // Two sets of 40 literals exceed the limit of 64, so both are cut to 4 bytes and duplicates
  // dropped. If more than 64 remain, the result is infinite.
  if (*a.seq.len() + *b.seq.len() > limit_total) {
    a.seq.keep_first_bytes(4);
    b.seq.keep_first_bytes(4);
    a.seq.dedup();
    b.seq.dedup();
    if (*a.seq.len() + *b.seq.len() > limit_total) {
      InnerSeq out = InnerSeq::infinite();
      out.prefix = prefix;
      return out;
    }
  }
  a.seq.union_with(b.seq);
  VLK_ASSERT(*a.seq.len() <= limit_total, "union of inner literals exceeds the total limit");
  a.prefix = prefix;
  return a;
}

InnerSeq InnerLiteralExtractor::cross(InnerSeq a, InnerSeq b) const {
  // A sequence from the middle of a nested concatenation does not start where a ends, so joining
  // the two would invent strings that no match need contain.
  if (!b.prefix) return InnerSeq::choose(std::move(a), std::move(b));
  if (a.seq.is_finite() && b.seq.is_finite()) {
    std::uint64_t product = 0;
    // Checked before crossing, so an oversized product is never built: 10 times 10 literals would
    // give 100, above 64.
    if (__builtin_mul_overflow(std::uint64_t{*a.seq.len()}, std::uint64_t{*b.seq.len()}, &product) ||
        product > limit_total) {
      VLK_ASSERT(b.prefix, "assertion failed: other.prefix");
      b.seq.make_infinite();
    }
  }
  a.seq.cross_forward(b.seq);
  VLK_ASSERT(!a.seq.is_finite() || *a.seq.len() <= limit_total,
             "cross product of inner literals exceeds the total limit");
  enforce_literal_len(a);
  return a;
}

InnerSeq InnerLiteralExtractor::extract(const rx::Hir& tree) const {
  switch (tree.kind()) {
    case rx::HirKind::Capture:
      return extract(tree.capture().sub);
    case rx::HirKind::Empty:
    case rx::HirKind::Look:
      // These consume no text, so the exact empty string lets the literals on either side of them
      // join up.
      return InnerSeq::exact_empty();
    case rx::HirKind::Literal: {
      InnerSeq s{rx::Seq::singleton(rx::Literal::exact(std::string(tree.literal()))), true};
      enforce_literal_len(s);
      return s;
    }
    case rx::HirKind::Bytes:
    case rx::HirKind::Codepoints:
      return extract_class(tree);
    case rx::HirKind::Repetition:
      return extract_repetition(tree.repetition());
    case rx::HirKind::Alternation: {
      InnerSeq acc = InnerSeq::empty();
      for (const rx::Hir& alt : tree.children()) {
        // Once one branch is infinite, the others cannot make the union finite again.
        if (!acc.seq.is_finite()) break;
        acc = union_(std::move(acc), extract(alt));
      }
      return acc;
    }
    case rx::HirKind::Concat:
      return extract_concat(tree);
  }
  return InnerSeq::infinite();
}

InnerSeq InnerLiteralExtractor::extract_class(const rx::Hir& tree) const {
  std::vector<rx::Literal> lits;
  if (tree.kind() == rx::HirKind::Bytes) {
    const rx::ByteClass& cls = tree.bytes();
    // Counted before listing, so a large class is never expanded. [0-9] with its 10 members just
    // fits.
    if (cls.member_count() > limit_class) return InnerSeq::infinite();
    for (const auto& r : cls.ranges())
      for (unsigned b = r.lo; b <= r.hi; ++b) lits.push_back(rx::Literal::exact(std::string(1, char(b))));
  } else {
    const rx::CodepointClass& cls = tree.codepoints();
    if (cls.member_count() > limit_class) return InnerSeq::infinite();
    for (const auto& r : cls.ranges()) {
      for (char32_t c = r.lo; c <= r.hi; ++c) {
        // Surrogates have no UTF-8 encoding.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        lits.push_back(rx::Literal::exact(utf8_of(c)));
      }
    }
  }
  return InnerSeq{rx::Seq(std::move(lits)), true};
}

InnerSeq InnerLiteralExtractor::extract_repetition(const rx::Repetition& rep) const {
  if (rep.min == 0) {
    InnerSeq s = extract(rep.sub);
    // More copies may follow unless the maximum is 1; an absent maximum also counts as different
    // from 1.
    if (rep.max != 1u) s.seq.make_inexact();
    InnerSeq e = InnerSeq::exact_empty();
    return rep.greedy ? union_(std::move(s), std::move(e)) : union_(std::move(e), std::move(s));
  }
  InnerSeq sub = extract(rep.sub);
  // One copy is certain, but what follows it is not, so x{3,} yields just an inexact x.
  if (!rep.max) {
    sub.seq.make_inexact();
    return sub;
  }
  const std::uint64_t limit = std::min<std::uint64_t>(limit_repeat, std::numeric_limits<std::uint32_t>::max());
  const std::uint64_t times = std::min<std::uint64_t>(rep.min, limit);
  InnerSeq acc = InnerSeq::exact_empty();
  for (std::uint64_t i = 0; i < times; ++i) {
    if (acc.seq.is_inexact()) break;
    acc = cross(std::move(acc), sub);
  }
  // The copies are the full text only when the count is fixed and within the limit: a{3} gives
  // exact aaa, a{2,5} gives inexact aa, and a{20} gives ten a's, inexact.
  if (*rep.max != rep.min || rep.min > limit_repeat) acc.seq.make_inexact();
  return acc;
}

InnerSeq InnerLiteralExtractor::extract_concat(const rx::Hir& tree) const {
  InnerSeq seq = InnerSeq::exact_empty();
  std::optional<InnerSeq> prev;
  for (const rx::Hir& element : tree.children()) {
    // An inexact run cannot be extended, so it is set aside and a new one starts with prefix
    // false. For a+foo the inexact a goes to prev, foo is collected afresh, and choose picks foo
    // for its length.
    if (seq.is_inexact()) {
      if (seq.seq.is_empty()) return seq;
      if (seq.is_really_good()) return seq;
      prev = prev ? InnerSeq::choose(std::move(*prev), std::move(seq)) : std::move(seq);
      seq = InnerSeq::exact_empty(false);
    }
    seq = cross(std::move(seq), extract(element));
  }
  // Without a restart the sequence may still be exact, so an enclosing concatenation can go on
  // extending it.
  if (!prev) return seq;
  return InnerSeq::choose(std::move(*prev), std::move(seq));
}

// An empty optional means that no fast regex is worthwhile, which is no failure; an error comes
// back only when compiling the literals fails.
std::expected<std::optional<rx::Regex>, BuiltinRegexError> make_fast_line_regex(
    const rx::Hir& tree, const rx::Regex& regex,
    const std::optional<quenn_matcher::LineTerminator>& line_terminator) {
  using None = std::optional<rx::Regex>;
  if (!line_terminator) {
    VLK_TRACE(kTarget, "skipping inner literal extraction, no line terminator is set");
    return None();
  }
  InnerLiteralExtractor extractor;
  std::optional<InnerSeq> chosen;
  // A Unicode word boundary makes the lazy DFA give up next to non-ASCII text and fall
  // back to slower engines, so inner literals pay off even when a prefilter exists; so do
  // literals far rarer than those the prefilter looks for, such as the suffix baz of
  // (foo|bar).*baz, whose inner literals are the prefix itself.
  if (regex.is_accelerated() && !tree.properties().look_set.contains_word_unicode()) {
    // A regex that is a literal search already finds lines as fast as any literals could.
    if (regex.strategy_name() != "literals")
      chosen = rarer_than_prefilter(extractor, tree, regex.prefilter_frequency());
    if (!chosen) {
      VLK_TRACE(kTarget,
                "skipping inner literal extraction, existing regex is believed to already be "
                "accelerated");
      return None();
    }
  }
  if (tree.properties().alternation_literal) {
    VLK_TRACE(kTarget,
              "skipping inner literal extraction, found alternation of literals, deferring to "
              "regex engine");
    return None();
  }
  InnerSeq inner = chosen ? std::move(*chosen) : extractor.extract(tree);
  VLK_TRACE(kTarget, "extracted inner literals: ", inner.seq.debug());
  // Literals from rarer_than_prefilter were already optimized there, the suffixes by a different
  // method.
  if (!chosen) inner.seq.optimize_for_prefix_by_preference();
  VLK_TRACE(kTarget, "extracted inner literals after optimization: ", inner.seq.debug());
  if (!inner.is_good()) {
    VLK_TRACE(kTarget, "throwing away inner literals because they might be slow");
    return None();
  }
  std::vector<rx::Hir> alts;
  // Only the bytes are kept, not whether a literal was exact, so a hit marks a candidate and does
  // not prove a match.
  for (const rx::Literal& lit : inner.seq.literals()) alts.push_back(rx::Hir::literal(std::string(lit.bytes())));
  rx::Hir fast = rx::Hir::alternation(std::move(alts));
  VLK_DEBUG(kTarget, "extracted fast line regex: ", base::debug_bytes(rx::print(fast)));
  auto compiled = rx::Regex::compile(fast);
  if (!compiled) return std::unexpected(size_limit_message(std::move(compiled.error())));
  return None(std::move(*compiled));
}

}  // namespace quenn_regex
