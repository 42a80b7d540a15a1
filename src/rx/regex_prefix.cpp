// Chooses the prefilter literals from the front end's prefix sequence: only a set that
// stops rarely is worth the detour (no empty or very common one-byte literals, few
// literals when they are short).
#include "rx/regex_prefix.h"

#include <algorithm>

#include "rx/byte_ranks.h"
#include "rx/literal.h"

namespace rx {

std::optional<std::vector<std::string>> prefix_literals(const Hir& tree) {
  Seq seq = Extractor().kind(Extractor::Kind::Prefix).extract(tree);
  seq.optimize_for_prefix_by_preference();
  if (!seq.is_finite() || seq.is_empty()) return std::nullopt;
  std::vector<std::string> out;
  size_t min_len = SIZE_MAX;
  for (const Literal& l : seq.literals()) {
    if (l.is_empty() || l.is_poisonous()) return std::nullopt;
    min_len = std::min(min_len, l.len());
    out.emplace_back(l.bytes());
  }
  if (min_len == 1 && out.size() > 3) return std::nullopt;
  if (min_len == 2 && out.size() > 64) return std::nullopt;
  return out;
}

}  // namespace rx
