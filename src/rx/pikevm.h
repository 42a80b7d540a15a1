// The PikeVM: simulates the NFA with one thread per state, ordered by priority, so matches
// are leftmost-first with captures, in time linear in haystack times program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "rx/nfa.h"
#include "rx/nfa_sparse_set.h"
#include "rx/prefilter/literal_searcher.h"
#include "rx/regex.h"

namespace rx {

struct HalfMatch {
  uint32_t pattern = 0;
  size_t end = 0;
};

class PikeVm {
 public:
  struct Cache {
    SparseSet curr, next;
    std::vector<size_t> curr_slots, next_slots;  // state id * stride
    std::vector<size_t> scratch;
    struct Frame {
      StateId sid;
      uint32_t slot;  // restore frame when != UINT32_MAX
      size_t value;
    };
    std::vector<Frame> stack;
  };

  explicit PikeVm(const Nfa* nfa) : nfa_(nfa) {}
  void init_cache(Cache& cache) const;
  // Leftmost-first search. The first `nslots` slots (up to the program's) are written
  // when a match is found; with none, only the end is known.
  // A prefilter, when given, finds the next place a match can start whenever no thread is alive.
  std::optional<HalfMatch> search(Cache& cache, const Input& input, size_t* slots, size_t nslots,
                                  const prefilter::LiteralSearcher* pre = nullptr) const;

 private:
  void closure(Cache& cache, SparseSet& set, std::vector<size_t>& table, StateId sid, std::string_view hay,
               size_t at, size_t* curr, size_t stride) const;
  const Nfa* nfa_;
};

}  // namespace rx
