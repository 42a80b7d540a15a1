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

// The capture slots of the live threads. Threads that have passed the same captures share
// one block of slots, and a thread copies its block only when it passes a capture; so the
// space is that of the distinct slot values alive at once, not states times slots, which
// for a list of patterns with groups of their own would be the product of its size and
// its group count.
class SlotBlocks {
 public:
  static constexpr uint32_t kNoBlock = UINT32_MAX;
  // Drops every block; the slots per block become `stride`.
  void reset(size_t stride) {
    stride_ = stride;
    data_.clear();
    refs_.clear();
    free_.clear();
  }
  // A new block, held once, with every slot unset.
  uint32_t fresh() {
    const uint32_t b = take();
    std::fill_n(at(b), stride_, Captures::kNone);
    return b;
  }
  // Block `b` with `slot` set to `value`, for one holder of `b` (whose hold it takes over):
  // written in place when that holder is alone, else a copy.
  uint32_t write(uint32_t b, uint32_t slot, size_t value) {
    if (refs_[b] != 1) {
      const uint32_t copy = take();
      std::copy_n(at(b), stride_, at(copy));
      release(b);
      b = copy;
    }
    at(b)[slot] = value;
    return b;
  }
  void hold(uint32_t b) { ++refs_[b]; }
  void release(uint32_t b) {
    if (--refs_[b] == 0) free_.push_back(b);
  }
  size_t* at(uint32_t b) { return data_.data() + size_t{b} * stride_; }
  size_t capacity_bytes() const {
    return data_.capacity() * sizeof(size_t) + (refs_.capacity() + free_.capacity()) * sizeof(uint32_t);
  }

 private:
  uint32_t take() {
    uint32_t b;
    if (!free_.empty()) {
      b = free_.back();
      free_.pop_back();
    } else {
      b = static_cast<uint32_t>(refs_.size());
      refs_.push_back(0);
      data_.resize(data_.size() + stride_);
    }
    refs_[b] = 1;
    return b;
  }
  size_t stride_ = 0;
  std::vector<size_t> data_;
  std::vector<uint32_t> refs_;
  std::vector<uint32_t> free_;
};

class PikeVm {
 public:
  struct Cache {
    SparseSet curr, next;
    // The slot block of each thread, by state id; only with slots asked for.
    std::vector<uint32_t> curr_block, next_block;
    // The blocks a set's threads hold, released when the set is cleared.
    std::vector<uint32_t> curr_held, next_held;
    SlotBlocks blocks;
    struct Frame {
      StateId sid;
      uint32_t block;
    };
    std::vector<Frame> stack;
  };

  explicit PikeVm(const Nfa* nfa) : nfa_(nfa) {}
  // Space for the threads; the slots are sized by each search, as it needs them.
  void init_cache(Cache& cache) const;
  // Leftmost-first search. The first `nslots` slots (up to the program's) are written
  // when a match is found; with none, only the end is known.
  // A prefilter, when given, finds the next place a match can start whenever no thread is alive.
  std::optional<HalfMatch> search(Cache& cache, const Input& input, size_t* slots, size_t nslots,
                                  const prefilter::LiteralSearcher* pre = nullptr) const;

 private:
  // Adds the threads reachable from `sid` without reading a byte, which start with the
  // slots of `block` (a hold the closure takes over; kNoBlock without slots).
  void closure(Cache& cache, SparseSet& set, std::vector<uint32_t>& table, std::vector<uint32_t>& held,
               StateId sid, uint32_t block, std::string_view hay, size_t at, size_t stride) const;
  const Nfa* nfa_;
};

}  // namespace rx
