// Search for one substring: a vectorised scan for its two rarest bytes, confirmed with
// memcmp, or glibc memmem where that is faster or no vector unit is present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rx::prefilter {

using ByteRanks = std::array<uint8_t, 256>;
// A neutral ranking (every byte alike) for callers without a corpus.
const ByteRanks& flat_ranks();

class SubstringSearcher {
 public:
  enum class Method { Memchr, PackedPair, Memmem };
  SubstringSearcher() = default;
  SubstringSearcher(std::string_view needle, const ByteRanks& ranks, Method forced = Method::PackedPair);

  // Offset of the first occurrence at or after `from` that ends by `to`, or npos.
  size_t find(std::string_view hay, size_t from, size_t to) const;
  size_t find(std::string_view hay) const { return find(hay, 0, hay.size()); }
  std::string_view needle() const { return needle_; }
  Method method() const { return method_; }

 private:
  std::string needle_;
  Method method_ = Method::Memmem;
  size_t i1_ = 0, i2_ = 0;  // offsets of the two rare bytes, i1_ < i2_ never required
};

}  // namespace rx::prefilter
