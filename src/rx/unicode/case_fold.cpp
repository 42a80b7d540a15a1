// Simple case folding over the generated orbit table.
#include "rx/unicode/case_fold.h"

#include <algorithm>

#include "rx/unicode/tables.h"

namespace rx::unicode {

namespace {

// Binary search, so the table must stay sorted by `from`. Gives the table's end when no entry is
// at or after c.
const data::CaseFoldOrbit* first_at_or_after(char32_t c) {
  return std::lower_bound(data::kCaseFold, data::kCaseFold + data::kCaseFoldLen, c,
                          [](const data::CaseFoldOrbit& o, char32_t v) { return o.from < v; });
}

}  // namespace

void add_simple_case_folds(char32_t lo, char32_t hi, std::vector<CodepointRange>& out) {
  const auto* end = data::kCaseFold + data::kCaseFoldLen;
  for (const auto* o = first_at_or_after(lo); o != end && o->from <= hi; ++o) {
    for (char32_t c : o->others) {
      // Equivalents inside lo..hi are already members. Others may be appended twice and out of
      // order: for A..z, both K and k add U+212A.
      if (c < lo || c > hi) out.push_back({c, c});
    }
  }
}

std::vector<char32_t> simple_case_folds(char32_t c) {
  const auto* o = first_at_or_after(c);
  // The search lands on the next folding character when c has no entry, so the match must be
  // exact.
  if (o == data::kCaseFold + data::kCaseFoldLen || o->from != c) return {};
  std::vector<char32_t> out(std::begin(o->others), std::end(o->others));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace rx::unicode
