// Similar-flag suggestions for an unknown long flag: candidates whose byte trigrams
// overlap the name's by a Jaccard index of at least 0.4.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlk::flags {

using Trigram = std::array<char, 3>;
// Sorted and without duplicates; names shorter than 3 bytes are padded with "!".
using TrigramSet = std::vector<Trigram>;

TrigramSet trigram_set(std::string_view name);
double jaccard_index(const TrigramSet& a, const TrigramSet& b);

// "similar flags that are available: --a, --b", or nothing when no candidate is close.
std::optional<std::string> suggest_similar_flags(std::string_view name);

}  // namespace vlk::flags
