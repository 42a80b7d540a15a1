// Unicode simple case folding over ranges of code points.
#pragma once

#include <vector>

#include "rx/char_class.h"

namespace rx::unicode {

// Appends to `out` every code point that is simple-case-fold equivalent to a member of
// lo..hi (members themselves may be appended too). Time is linear in the number of
// folding code points inside lo..hi.
void add_simple_case_folds(char32_t lo, char32_t hi, std::vector<CodepointRange>& out);

// The code points simple-case-fold equivalent to c, c excluded, in ascending order.
std::vector<char32_t> simple_case_folds(char32_t c);

}  // namespace rx::unicode
