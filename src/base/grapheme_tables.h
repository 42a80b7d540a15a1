// The generated grapheme-break property table (grapheme_tables.cpp).
#pragma once

#include <cstddef>

#include "base/grapheme.h"

namespace base::detail {

struct GraphemeRange {
  char32_t lo;
  char32_t hi;
  GraphemeBreak prop;
};

extern const GraphemeRange kGraphemeRanges[];
extern const std::size_t kGraphemeRangeCount;

}  // namespace base::detail
