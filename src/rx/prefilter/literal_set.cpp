// Interning of units and the boundary tests of literal occurrences.
#include "rx/prefilter/literal_set.h"

#include <algorithm>

#include "rx/nfa_look.h"

namespace rx::prefilter {

// Sorting and removing duplicates make the list a canonical key: {"k", "K"} and {"K", "k", "k"}
// get the same id. Ids are positions in units_, given out in order of first use.
uint32_t LiteralSet::unit(Unit encodings) {
  std::sort(encodings.begin(), encodings.end());
  encodings.erase(std::unique(encodings.begin(), encodings.end()), encodings.end());
  auto [it, fresh] = index_.try_emplace(encodings, static_cast<uint32_t>(units_.size()));
  if (!fresh) return it->second;
  for (const auto& e : encodings)
    if (e.size() != 1) single_bytes_ = false;
  // The map made its own copy of the key, so the list can be moved from here.
  units_.push_back(std::move(encodings));
  return it->second;
}

void LiteralSet::add_literal(std::vector<uint32_t> units) {
  // Must come before the move, which empties `units`.
  total_units_ += units.size();
  literals_.push_back(std::move(units));
}

bool Bounds::start_ok(std::string_view hay, size_t at) const {
  return !start || look_matches(*start, hay, at, line_terminator);
}

bool Bounds::end_ok(std::string_view hay, size_t at) const {
  return !end || look_matches(*end, hay, at, line_terminator);
}

// Compares each encoding with the first, which is enough since equality carries over. Each probe
// stands once after and once before the encoding, and the assertion is judged where they meet. For
// WordStartHalfAscii, "K" before a line end is a word byte but the Kelvin sign is not, so that
// unit fails.
bool Bounds::fits(const LiteralSet& set) const {
  if (!start || set.single_bytes()) return true;
  // Neighbours of every kind an assertion tells apart: ASCII and non-ASCII word
  // characters, other characters, line ends, invalid bytes.
  static constexpr std::string_view kProbes[] = {"a", "_", " ", "\n", "\r", "\xC3\xA9", "\xE2\x80\x94", "\xFF"};
  const std::string terminator(1, static_cast<char>(line_terminator));
  const uint8_t lt = line_terminator;
  for (const Unit& u : set.units()) {
    for (size_t k = 1; k < u.size(); ++k) {
      auto same = [&](std::string_view p) {
        const std::string a0 = u[0] + std::string(p), a1 = u[k] + std::string(p);
        const std::string b0 = std::string(p) + u[0], b1 = std::string(p) + u[k];
        return look_matches(*start, a0, u[0].size(), lt) == look_matches(*start, a1, u[k].size(), lt) &&
               look_matches(*start, b0, p.size(), lt) == look_matches(*start, b1, p.size(), lt);
      };
      // Tested apart from the fixed probes because the terminator can be any byte.
      if (!same(terminator)) return false;
      for (std::string_view p : kProbes)
        if (!same(p)) return false;
    }
  }
  return true;
}

}  // namespace rx::prefilter
