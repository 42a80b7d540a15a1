// Picks the method from the shape of the literal set; bounds are checked at each candidate.
#include "rx/prefilter/literal_searcher.h"

#include <algorithm>

#include "rx/check.h"
#include "simd/byte_search.h"

namespace rx::prefilter {

using simd::find_byte;
using simd::find_byte2;
using simd::find_byte3;

// Each constructor settles on one Kind, and find() and find_anchored() dispatch on it. A nonempty
// literal set also gets an automaton, which finishes the tail of the vector searches, confirms
// unit candidates and answers anchored queries for the multi-literal kinds. The byte, substring
// and class-run searches only propose places; the bounds are checked afterwards, and a refused
// place resumes the search one byte later.
void LiteralSearcher::use_bytes(const std::vector<std::pair<uint8_t, uint32_t>>& bytes) {
  kind_ = Kind::Bytes;
  byte_count_ = static_cast<int>(bytes.size());
  // bytes_ has three slots, so callers pass at most three distinct bytes, each paired with the
  // literal index to report.
  for (size_t k = 0; k < bytes.size(); ++k) {
    bytes_[k] = bytes[k].first;
    byte_index_[bytes[k].first] = bytes[k].second;
  }
}

LiteralSearcher::LiteralSearcher(std::span<const std::string_view> literals, const ByteRanks& ranks,
                                 const Bounds& bounds)
    : count_(literals.size()), bounds_(bounds) {
  if (literals.empty()) {
    kind_ = Kind::Never;
    return;
  }
  min_len_ = SIZE_MAX;
  for (const auto& l : literals) min_len_ = std::min(min_len_, l.size());
  RX_CHECK(min_len_ > 0 || bounds.empty(), "bounded literal set with an empty literal");
  // The automaton serves overlapping searches whatever the leftmost search uses.
  ac_ = AhoCorasick(literals, bounds);
  // An empty literal in first position wins at every place. One further down does not qualify,
  // since an earlier literal may still match at the same place.
  if (literals[0].empty()) {
    kind_ = Kind::Empty;
    return;
  }
  // Literals after an exact duplicate can never win; a single distinct literal is a substring.
  bool all_same = std::all_of(literals.begin(), literals.end(), [&](std::string_view l) {
    return l == literals[0];
  });
  if (all_same) {
    kind_ = Kind::Substring;
    substring_ = SubstringSearcher(literals[0], ranks);
    return;
  }
  if (min_len_ == 1 && std::all_of(literals.begin(), literals.end(), [](auto& l) { return l.size() == 1; })) {
    std::vector<std::pair<uint8_t, uint32_t>> bytes;
    for (uint32_t i = 0; i < literals.size(); ++i) {
      const auto b = static_cast<uint8_t>(literals[i][0]);
      // Only the first index of a repeated byte is kept: a, b, a yields (a, 0) and (b, 1), as the
      // earlier literal must win.
      if (std::none_of(bytes.begin(), bytes.end(), [&](auto& x) { return x.first == b; })) bytes.emplace_back(b, i);
    }
    if (bytes.size() <= 3) {
      use_bytes(bytes);
      return;
    }
  }
  // The automaton is the fallback; the pair search is tried first, and Teddy only when no pair set
  // could be built.
  kind_ = Kind::AhoCorasick;
  if (auto pair = PairSet::build(literals, ranks)) {
    kind_ = Kind::PairSet;
    pair_ = std::move(*pair);
  } else if (Teddy::usable(literals)) {
    kind_ = Kind::Teddy;
    teddy_ = Teddy(literals, ranks);
  }
}

// Collects every one-byte writing of the literals, so a unit of k and K adds two bytes with one
// index. `bytes` may be partly filled when this returns false, so use it only on true.
bool LiteralSearcher::bytes_fit(const LiteralSet& set, std::vector<std::pair<uint8_t, uint32_t>>& bytes) const {
  for (uint32_t i = 0; i < set.size(); ++i) {
    const auto& lit = set.literals()[i];
    if (lit.size() != 1) return false;
    for (const std::string& e : set.units()[lit[0]]) {
      if (e.size() != 1) return false;
      const auto b = static_cast<uint8_t>(e[0]);
      if (std::none_of(bytes.begin(), bytes.end(), [&](auto& x) { return x.first == b; })) bytes.emplace_back(b, i);
    }
  }
  return bytes.size() <= 3;
}

LiteralSearcher::LiteralSearcher(const LiteralSet& set, const Bounds& bounds, const ByteRanks& /*ranks*/)
    : count_(set.size()), units_(true), bounds_(bounds) {
  if (set.size() == 0) {
    kind_ = Kind::Never;
    return;
  }
  min_len_ = SIZE_MAX;
  for (const auto& lit : set.literals()) {
    size_t n = 0;
    for (uint32_t u : lit) {
      // A unit counts with its shortest encoding: one written as k, K or the three-byte Kelvin
      // sign adds 1.
      size_t m = SIZE_MAX;
      for (const auto& e : set.units()[u]) m = std::min(m, e.size());
      n += m;
    }
    min_len_ = std::min(min_len_, n);
  }
  ac_ = AhoCorasick(set, bounds);
  if (set.literals()[0].empty()) {
    RX_CHECK(bounds.empty(), "bounded literal set with an empty literal");
    kind_ = Kind::Empty;
    return;
  }
  std::vector<std::pair<uint8_t, uint32_t>> bytes;
  if (bytes_fit(set, bytes)) {
    use_bytes(bytes);
    return;
  }
  kind_ = Kind::AhoCorasick;
  if (Teddy::usable(set)) {
    kind_ = Kind::Teddy;
    teddy_ = Teddy(set);
  }
}

// Each class consumes exactly one byte, so the number of classes is the minimum length. ac_ stays
// default-constructed here, so both searches must answer this kind without it.
LiteralSearcher::LiteralSearcher(const std::vector<ByteClass>& run, const Bounds& bounds)
    : kind_(Kind::ClassRun), count_(1), min_len_(run.size()), bounds_(bounds), run_(run) {}

size_t LiteralSearcher::heap_bytes() const { return ac_.heap_bytes() + substring_.needle().size(); }

std::optional<LiteralMatch> LiteralSearcher::find(std::string_view hay, size_t from, size_t to) const {
  if (to > hay.size()) to = hay.size();
  // This guards the unsigned subtractions below. from == to passes, because an empty literal can
  // still match there.
  if (from > to) return std::nullopt;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  auto end_ok = [&](size_t e) { return bounds_.end_ok(hay, e); };
  switch (kind_) {
    case Kind::Never:
      return std::nullopt;
    case Kind::Empty:
      return LiteralMatch{from, from, 0};
    case Kind::Bytes:
      // A candidate the bounds refuse leaves the next search one byte on: linear.
      for (size_t at = from; at < to; ++at) {
        // r is relative to `at`, and r == n means no byte was found. Adding r makes the place
        // absolute before the bounds see it.
        size_t n = to - at, r;
        if (byte_count_ == 1) r = find_byte(h + at, n, bytes_[0]);
        else if (byte_count_ == 2) r = find_byte2(h + at, n, bytes_[0], bytes_[1]);
        else r = find_byte3(h + at, n, bytes_[0], bytes_[1], bytes_[2]);
        if (r == n) return std::nullopt;
        at += r;
        if (bounds_.start_ok(hay, at) && end_ok(at + 1)) return LiteralMatch{at, at + 1, byte_index_[h[at]]};
      }
      return std::nullopt;
    case Kind::Substring:
      for (size_t at = from; at <= to; ++at) {
        const size_t r = substring_.find(hay, at, to);
        if (r == std::string_view::npos) return std::nullopt;
        const size_t e = r + substring_.needle().size();
        if (bounds_.start_ok(hay, r) && end_ok(e)) return LiteralMatch{r, e, 0};
        // Resuming at r + 1 rather than at e keeps overlapping occurrences: if "aa" is refused at
        // 0 in "aaa", the one at 1 is still tried.
        at = r;
      }
      return std::nullopt;
    case Kind::PairSet: {
      // The automaton takes over from `tail` when the pair search finds nothing. Any place before
      // `tail` is not looked at again, so it must already have been ruled out.
      size_t tail = from;
      auto m = pair_.find(h, from, to, tail, [&](size_t at) -> std::optional<LiteralMatch> {
        if (!bounds_.start_ok(hay, at)) return std::nullopt;
        return pair_.verify(h, at, to, end_ok);
      });
      return m ? m : ac_.find(hay, tail, to);
    }
    case Kind::Teddy: {
      size_t tail = from;
      auto m = teddy_.find(h, from, to, tail, [&](size_t at, uint32_t buckets) -> std::optional<LiteralMatch> {
        // Units go to the automaton, which was built with the bounds, so no separate start or end
        // check is made on this path.
        if (units_) return ac_.find_anchored(hay, at, to);
        if (!bounds_.start_ok(hay, at)) return std::nullopt;
        return teddy_.verify(h, at, to, buckets, end_ok);
      });
      return m ? m : ac_.find(hay, tail, to);
    }
    case Kind::AhoCorasick:
      // The bounds were given to the automaton when it was built, so its result is returned as it
      // is.
      return ac_.find(hay, from, to);
    case Kind::ClassRun:
      for (size_t at = from; at <= to; ++at) {
        const size_t r = run_.find(h, at, to);
        if (r == std::string_view::npos) return std::nullopt;
        const size_t e = r + run_.length();
        if (bounds_.start_ok(hay, r) && end_ok(e)) return LiteralMatch{r, e, 0};
        at = r;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<LiteralMatch> LiteralSearcher::find_anchored(std::string_view hay, size_t at, size_t to) const {
  if (to > hay.size()) to = hay.size();
  if (at > to) return std::nullopt;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  switch (kind_) {
    case Kind::Never:
      return std::nullopt;
    case Kind::Empty:
      return LiteralMatch{at, at, 0};
    case Kind::Bytes:
      // The byte_count_ tests keep unused slots out of the comparison: they hold 0 and would
      // otherwise match a NUL byte in the haystack.
      if (at < to && (h[at] == bytes_[0] || (byte_count_ > 1 && h[at] == bytes_[1]) ||
                      (byte_count_ > 2 && h[at] == bytes_[2])) &&
          bounds_.start_ok(hay, at) && bounds_.end_ok(hay, at + 1))
        return LiteralMatch{at, at + 1, byte_index_[h[at]]};
      return std::nullopt;
    case Kind::Substring: {
      auto nd = substring_.needle();
      // The length is measured against `to`, not the end of hay: "abc" at 1 in "xabc" with to = 3
      // has only 2 bytes left and is refused, though substr would find it.
      if (to - at >= nd.size() && hay.substr(at, nd.size()) == nd && bounds_.start_ok(hay, at) &&
          bounds_.end_ok(hay, at + nd.size()))
        return LiteralMatch{at, at + nd.size(), 0};
      return std::nullopt;
    }
    case Kind::PairSet:
    case Kind::Teddy:
    case Kind::AhoCorasick:
      // A single fixed place leaves nothing to scan for, so the vector kinds use the automaton
      // directly, bounds included.
      return ac_.find_anchored(hay, at, to);
    case Kind::ClassRun:
      // matches_at comes first because it also rejects a run that would cross `to`, so the end
      // passed to the bounds lies within the range.
      if (run_.matches_at(h, at, to) && bounds_.start_ok(hay, at) && bounds_.end_ok(hay, at + run_.length()))
        return LiteralMatch{at, at + run_.length(), 0};
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace rx::prefilter
