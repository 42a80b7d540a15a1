// Simple case folding, for now limited to ASCII until the generated tables land.
#include "rx/unicode/case_fold.h"

namespace rx::unicode {

void add_simple_case_folds(char32_t lo, char32_t hi, std::vector<CodepointRange>& out) {
  for (char32_t c = lo; c <= hi && c < 0x80; ++c) {
    for (char32_t f : simple_case_folds(c)) out.push_back({f, f});
  }
}

std::vector<char32_t> simple_case_folds(char32_t c) {
  if (c >= 'A' && c <= 'Z') return {c + 32};
  if (c >= 'a' && c <= 'z') return {c - 32};
  return {};
}

}  // namespace rx::unicode
