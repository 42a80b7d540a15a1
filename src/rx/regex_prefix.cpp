// Chooses the prefilter literals from the front end's prefix sequence: only a set that
// stops rarely is worth the detour (no empty or very common one-byte literals, few
// literals when they are short).
#include "rx/regex_prefix.h"

#include <algorithm>
#include <bitset>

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

namespace {

// Bytes every match of `h` contains. Giving up (the empty set) is always safe.
std::bitset<256> required_bytes(const Hir& h, int depth) {
  std::bitset<256> out;
  if (depth > 200) return out;
  switch (h.kind()) {
    case HirKind::Literal:
      for (char c : h.literal()) out.set(static_cast<uint8_t>(c));
      break;
    case HirKind::Repetition:
      if (h.repetition().min > 0) out = required_bytes(h.repetition().sub, depth + 1);
      break;
    case HirKind::Capture:
      out = required_bytes(h.capture().sub, depth + 1);
      break;
    case HirKind::Concat:
      for (const Hir& c : h.children()) out |= required_bytes(c, depth + 1);
      break;
    case HirKind::Alternation: {
      bool first = true;
      for (const Hir& c : h.children()) {
        out = first ? required_bytes(c, depth + 1) : out & required_bytes(c, depth + 1);
        first = false;
        if (out.none()) break;
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

std::optional<uint8_t> required_byte(const Hir& tree, uint8_t max_rank) {
  const std::bitset<256> bytes = required_bytes(tree, 0);
  std::optional<uint8_t> best;
  for (int b = 0; b < 256; ++b)
    if (bytes[b] && kByteFrequencyRank[b] < max_rank && (!best || kByteFrequencyRank[b] < kByteFrequencyRank[*best]))
      best = static_cast<uint8_t>(b);
  return best;
}

}  // namespace rx
