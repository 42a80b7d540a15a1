// Picks the method from the shape of the literal set.
#include "rx/prefilter/literal_searcher.h"

#include <algorithm>

#include "rx/prefilter/byte_search.h"

namespace rx::prefilter {

LiteralSearcher::LiteralSearcher(const std::vector<std::string>& literals, const ByteRanks& ranks)
    : literals_(literals) {
  if (literals.empty()) {
    kind_ = Kind::Never;
    return;
  }
  min_len_ = SIZE_MAX;
  for (const auto& l : literals) min_len_ = std::min(min_len_, l.size());
  // The automaton serves overlapping searches whatever the leftmost search uses.
  ac_ = AhoCorasick(literals);
  if (literals[0].empty()) {
    kind_ = Kind::Empty;
    return;
  }
  // Literals after an exact duplicate can never win; a single distinct literal is a substring.
  bool all_same = std::all_of(literals.begin(), literals.end(), [&](const std::string& l) {
    return l == literals[0];
  });
  if (all_same) {
    kind_ = Kind::Substring;
    substring_ = SubstringSearcher(literals[0], ranks);
    return;
  }
  if (min_len_ == 1 && std::all_of(literals.begin(), literals.end(), [](auto& l) { return l.size() == 1; })) {
    bool seen[256] = {};
    int distinct = 0;
    for (uint32_t i = 0; i < literals.size(); ++i) {
      uint8_t b = static_cast<uint8_t>(literals[i][0]);
      if (seen[b]) continue;
      seen[b] = true;
      byte_index_[b] = i;
      if (distinct < 3) bytes_[distinct] = b;
      ++distinct;
    }
    if (distinct <= 3) {
      kind_ = Kind::Bytes;
      byte_count_ = distinct;
      return;
    }
  }
  kind_ = Kind::AhoCorasick;
  if (auto pair = PairSet::build(literals, ranks)) {
    kind_ = Kind::PairSet;
    pair_ = std::move(*pair);
  } else if (Teddy::usable(literals)) {
    kind_ = Kind::Teddy;
    teddy_ = Teddy(literals, ranks);
  }
}

size_t LiteralSearcher::heap_bytes() const {
  size_t n = ac_.heap_bytes();
  for (const auto& l : literals_) n += l.size() + sizeof(std::string);
  return n;
}

std::optional<LiteralMatch> LiteralSearcher::find(std::string_view hay, size_t from, size_t to) const {
  if (to > hay.size()) to = hay.size();
  if (from > to) return std::nullopt;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  switch (kind_) {
    case Kind::Never:
      return std::nullopt;
    case Kind::Empty:
      return LiteralMatch{from, from, 0};
    case Kind::Bytes: {
      size_t n = to - from, r;
      if (byte_count_ == 1) r = find_byte(h + from, n, bytes_[0]);
      else if (byte_count_ == 2) r = find_byte2(h + from, n, bytes_[0], bytes_[1]);
      else r = find_byte3(h + from, n, bytes_[0], bytes_[1], bytes_[2]);
      if (r == n) return std::nullopt;
      return LiteralMatch{from + r, from + r + 1, byte_index_[h[from + r]]};
    }
    case Kind::Substring: {
      size_t r = substring_.find(hay, from, to);
      if (r == std::string_view::npos) return std::nullopt;
      return LiteralMatch{r, r + substring_.needle().size(), 0};
    }
    case Kind::PairSet:
      return pair_.find(h, from, to, ac_);
    case Kind::Teddy:
      return teddy_.find(h, from, to, ac_);
    case Kind::AhoCorasick:
      return ac_.find(h, from, to);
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
      if (at < to && (h[at] == bytes_[0] || (byte_count_ > 1 && h[at] == bytes_[1]) ||
                      (byte_count_ > 2 && h[at] == bytes_[2])))
        return LiteralMatch{at, at + 1, byte_index_[h[at]]};
      return std::nullopt;
    case Kind::Substring: {
      auto nd = substring_.needle();
      if (to - at >= nd.size() && hay.substr(at, nd.size()) == nd) return LiteralMatch{at, at + nd.size(), 0};
      return std::nullopt;
    }
    case Kind::PairSet:
    case Kind::Teddy:
    case Kind::AhoCorasick:
      return ac_.find_anchored(h, at, to);
  }
  return std::nullopt;
}

}  // namespace rx::prefilter
