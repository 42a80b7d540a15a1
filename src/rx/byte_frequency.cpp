// Expected frequencies of literals, estimated from the byte ranks.
#include <algorithm>
#include <array>
#include <cmath>

#include "rx/byte_ranks.h"

namespace rx {

// Multiplies the estimated shares of the three lowest-ranked bytes, or of fewer in a shorter
// literal; an empty one gives 1.0.
double literal_frequency(std::string_view literal) {
  std::array<uint8_t, 3> rarest = {255, 255, 255};
  size_t n = 0;
  for (char c : literal) {
    const uint8_t r = byte_frequency_rank(static_cast<uint8_t>(c));
    if (n < rarest.size()) {
      rarest[n++] = r;
    } else if (auto top = std::max_element(rarest.begin(), rarest.end()); r < *top) {
      *top = r;
    }
  }
  static const std::array<double, 256> share = [] {
    std::array<double, 256> t{};
    // Rank 255 gives 1/16, and every 15 ranks below halve it: 240 gives 1/32.
    for (int r = 0; r < 256; ++r) t[r] = std::exp2((r - 255.0) / 15.0 - 4.0);
    return t;
  }();
  if (n == 0) return 1.0;
  double f = 1.0;
  for (size_t k = 0; k < n; ++k) f *= share[rarest[k]];
  return f;
}

}  // namespace rx
