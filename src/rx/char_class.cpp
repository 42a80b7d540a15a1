// Case folding and conversion of character classes.
#include "rx/char_class.h"

#include "rx/unicode/case_fold.h"

namespace rx {

namespace {

template <class Set>
void fold_ascii(Set& set) {
  using V = decltype(Set::RangeType::lo);
  // Collected apart, because pushing into the set would change the ranges being walked.
  Set extra;
  for (const auto& r : set.ranges()) {
    // Each range is clipped to the letters of one case, then shifted by 32: X..c yields x..z here
    // and A..C below.
    uint32_t lo = std::max<uint32_t>(r.lo, 'A'), hi = std::min<uint32_t>(r.hi, 'Z');
    if (lo <= hi) extra.push(V(lo + 32), V(hi + 32));
    lo = std::max<uint32_t>(r.lo, 'a'), hi = std::min<uint32_t>(r.hi, 'z');
    if (lo <= hi) extra.push(V(lo - 32), V(hi - 32));
  }
  set.union_with(extra);
}

}  // namespace

void ByteClass::case_fold_ascii() { fold_ascii(*this); }

void CodepointClass::case_fold_ascii() { fold_ascii(*this); }

void CodepointClass::case_fold_simple() {
  std::vector<CodepointRange> extra;
  for (const auto& r : ranges()) unicode::add_simple_case_folds(r.lo, r.hi, extra);
  if (!extra.empty()) union_with(CodepointClass(std::move(extra)));
}

// On failure out is left as it was. The ASCII check also ensures that the casts to uint8_t lose
// nothing.
bool CodepointClass::to_byte_class(ByteClass& out) const {
  if (!is_ascii()) return false;
  out = ByteClass();
  for (const auto& r : ranges()) out.push(uint8_t(r.lo), uint8_t(r.hi));
  return true;
}

}  // namespace rx
