// Declarations of the generated Unicode tables (tables_data.cpp, written by
// tools/gen_unicode_tables.py). Every table is a slice of kRanges: sorted, non-overlapping,
// non-adjacent ranges, so lookups are binary searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "rx/char_class.h"

namespace rx::unicode::data {

// A named slice of kRanges. Names are loosely normalised: lower case, without spaces,
// underscores and hyphens.
struct Entry {
  std::string_view name;
  uint32_t offset;
  uint32_t len;
};

struct CaseFoldOrbit {
  char32_t from;
  char32_t others[3];  // the rest of the orbit; unused slots repeat others[0]
};

extern const CodepointRange kRanges[];

// Sorted by name; aliases are separate entries sharing a slice.
extern const Entry kGeneralCategory[];
extern const size_t kGeneralCategoryLen;
extern const Entry kScript[];
extern const size_t kScriptLen;
extern const Entry kScriptExtension[];
extern const size_t kScriptExtensionLen;
extern const Entry kBinaryProperty[];
extern const size_t kBinaryPropertyLen;

extern const Entry kPerlWord;
extern const Entry kPerlDigit;
extern const Entry kPerlSpace;
extern const Entry kUppercase;

// Sorted by `from`.
extern const CaseFoldOrbit kCaseFold[];
extern const size_t kCaseFoldLen;

inline std::span<const CodepointRange> ranges_of(const Entry& e) {
  return {kRanges + e.offset, e.len};
}

}  // namespace rx::unicode::data
