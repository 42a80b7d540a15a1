// Trigram similarity over the flag table's long, negated and alias names.
#include "core/flags/suggest.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/fatal.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

// Finds flag names close to an unknown one by comparing sets of three-byte windows.
// suggest_similar_flags builds the wanted name's set once, then one for each candidate in the flag
// table, and keeps candidates that score at least 0.4. Both sets must be sorted and free of
// duplicates, because jaccard_index counts common entries in a single merge pass.
TrigramSet trigram_set(std::string_view name) {
  TrigramSet set;
  if (name.size() < 3) {
    Trigram t{'!', '!', '!'};
    for (std::size_t i = 0; i < name.size(); i++) t[i] = name[i];
    set.push_back(t);
    return set;
  }
  for (std::size_t i = 0; i + 3 <= name.size(); i++) set.push_back(Trigram{name[i], name[i + 1], name[i + 2]});
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

double jaccard_index(const TrigramSet& a, const TrigramSet& b) {
  std::size_t both = 0;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      i++;
    } else if (b[j] < a[i]) {
      j++;
    } else {
      both++;
      i++;
      j++;
    }
  }
  // Common trigrams are counted once: "colour" has 4, "color" has 3 and 2 are common, so 4 + 3 - 2
  // = 5 and the score is 2 / 5 = 0.4. A set from trigram_set holds at least one entry, so the
  // divisor is not zero.
  std::size_t either = a.size() + b.size() - both;
  VLK_ASSERT(either <= std::numeric_limits<uint32_t>::max(), "trigram count does not fit in 32 bits");
  return static_cast<double>(static_cast<uint32_t>(both)) / static_cast<double>(static_cast<uint32_t>(either));
}

std::optional<std::string> suggest_similar_flags(std::string_view name) {
  const TrigramSet wanted = trigram_set(name);
  std::string found;
  auto consider = [&](std::string_view candidate) {
    if (jaccard_index(wanted, trigram_set(candidate)) < 0.4) return;
    if (!found.empty()) found += ", ";
    found += "--";
    found += candidate;
  };
  // Suggestions come out in table order, not by score.
  for (const Flag* flag : flag_table()) {
    consider(flag->long_name());
    if (auto neg = flag->negated_name()) consider(*neg);
    for (std::string_view alias : flag->alias_names()) consider(alias);
  }
  if (found.empty()) return std::nullopt;
  return "similar flags that are available: " + found;
}

}  // namespace vlk::flags
