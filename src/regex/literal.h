// Inner literals: a small set of uncommon strings of which every match must contain one,
// and the fast line regex built from them to jump between candidate lines.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "matcher/line_terminator.h"
#include "regex/error.h"
#include "rx/literal.h"
#include "rx/hir.h"
#include "rx/regex.h"

namespace quenn_regex {

struct InnerSeq {
  rx::Seq seq = rx::Seq::singleton(rx::Literal::exact(""));
  // The literals describe the start of what the part matches, so crossing them with what
  // follows extends them. False once extraction restarted in the middle of a concatenation.
  bool prefix = true;

  static InnerSeq exact_empty(bool prefix = true) {
    return InnerSeq{rx::Seq::singleton(rx::Literal::exact("")), prefix};
  }
  static InnerSeq infinite() { return InnerSeq{rx::Seq::infinite(), true}; }
  static InnerSeq empty() { return InnerSeq{rx::Seq(), true}; }

  // Infinite, or no literal exact (an empty finite sequence counts).
  bool is_inexact() const { return seq.is_inexact(); }
  bool has_poisonous() const;
  // Worth a fast line regex: finite, non-empty, nothing poisonous, and at most 3 literals
  // when the shortest is one byte, at most 64 otherwise.
  bool is_good() const;
  // Good enough to stop looking: finite, nothing poisonous, shortest at least 3 bytes, at
  // most 8 literals.
  bool is_really_good() const;
  // The better of two, made inexact: a finite, harmless, non-empty one over the others,
  // then the longer shortest literal, then more literals, then a.
  static InnerSeq choose(InnerSeq a, InnerSeq b);
};

class InnerLiteralExtractor {
 public:
  std::uint64_t limit_class = 10;
  std::uint64_t limit_repeat = 10;
  std::uint64_t limit_literal_len = 100;
  std::uint64_t limit_total = 64;

  InnerSeq extract(const rx::Hir& tree) const;
  // a's literals followed by b's; cut to 4-byte prefixes, or infinite, when too many.
  InnerSeq union_(InnerSeq a, InnerSeq b) const;
  // a's exact literals extended by b's.
  InnerSeq cross(InnerSeq a, InnerSeq b) const;

 private:
  InnerSeq extract_class(const rx::Hir& tree) const;
  InnerSeq extract_repetition(const rx::Repetition& rep) const;
  InnerSeq extract_concat(const rx::Hir& tree) const;
  void enforce_literal_len(InnerSeq& s) const;
};

// The inner or the suffix literals of the tree, the rarer, when they occur far less often
// than the main regex's own prefilter stops (its expected frequency given).
std::optional<InnerSeq> rarer_than_prefilter(const InnerLiteralExtractor& extractor, const rx::Hir& tree,
                                             double prefilter_frequency);

// The fast line regex of a final tree, or none when the main regex searches fast enough
// on its own, when there is no line terminator, or when the inner literals are poor.
std::expected<std::optional<rx::Regex>, BuiltinRegexError> make_fast_line_regex(
    const rx::Hir& tree, const rx::Regex& regex,
    const std::optional<quenn_matcher::LineTerminator>& line_terminator);

}  // namespace quenn_regex
