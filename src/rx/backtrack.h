// Bounded backtracker: depth-first search of the NFA in priority order with a visited set
// of (state, position) pairs, so it never does more than states x positions steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "rx/nfa.h"
#include "rx/pikevm.h"
#include "rx/regex.h"

namespace rx {

class Backtracker {
 public:
  // The visited set may hold this many bits.
  static constexpr size_t kVisitedBits = 256 * 1024 * 8;

  struct Cache {
    std::vector<uint64_t> visited;
    struct Frame {
      StateId sid;
      uint32_t slot;  // a restore frame when != UINT32_MAX
      size_t at;      // position, or the value to restore
    };
    std::vector<Frame> stack;
  };

  explicit Backtracker(const Nfa* nfa) : nfa_(nfa) {}
  // The longest span this program can search.
  size_t max_haystack_len() const;
  bool can_search(const Input& input) const { return input.end - input.start <= max_haystack_len(); }
  // Same results as the PikeVM; the caller checks can_search first.
  std::optional<HalfMatch> search(Cache& cache, const Input& input, size_t* slots, size_t nslots) const;

 private:
  const Nfa* nfa_;
};

}  // namespace rx
