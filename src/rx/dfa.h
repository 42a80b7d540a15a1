// Lazy DFA: determinizes the NFA one transition at a time into a bounded cache. Forward it
// finds where the leftmost-first match ends; reversed (over a reversed NFA) where a match
// that ends at a known place starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rx/nfa.h"
#include "rx/nfa_sparse_set.h"
#include "rx/prefilter/byte_set.h"
#include "rx/prefilter/literal_searcher.h"
#include "rx/regex.h"

namespace rx {

class LazyDfa {
 public:
  enum class Semantics { LeftmostFirst, All };
  enum class Outcome { Match, NoMatch, Quit };
  struct Result {
    Outcome outcome = Outcome::NoMatch;
    size_t pos = 0;  // forward: match end; reverse: match start
  };

  struct Cache {
    std::vector<uint32_t> trans;        // premultiplied state ids, tagged, by row (see LazyDfa::row) + class
    std::vector<uint32_t> state_list;   // per state: offset into lists
    std::vector<uint32_t> state_len;
    std::vector<uint8_t> state_bits;    // context of the last byte, when it matters
    std::vector<uint8_t> state_match;  // flags
    std::vector<uint8_t> state_start;  // the unanchored start state
    std::vector<StateId> lists;
    std::unordered_map<std::string, uint32_t> index;
    std::unordered_map<uint64_t, uint32_t> decoded;  // see decoded_step
    uint32_t starts[2][64] = {};  // [anchored][context bits] -> tagged id, 0 when unknown
    size_t memory = 0;
    size_t clears = 0;
    size_t bytes_since_clear = 0;
    // Scratch for building states.
    SparseSet set;
    std::vector<StateId> stack, resolved, next, roots;
    std::string key;
    bool unicode_blocked = false, unicode_hit = false;
    // The unanchored start state when few bytes leave it, and those bytes.
    uint32_t accel_state = 0xFFFFFFFF;
    bool accel_tried = false;
    prefilter::ByteSet accel;
  };

  // `tag_starts`: searches will pass a prefilter, to be run whenever the unanchored start
  // state comes back.
  LazyDfa(const Nfa* nfa, Semantics semantics, uint64_t cache_limit, bool tag_starts = false);
  void init_cache(Cache& cache) const;

  // Forward over input's span; look-ahead past the span end sees the haystack.
  Result search_forward(Cache& cache, const Input& input, const prefilter::LiteralSearcher* pre) const;
  // Backwards from input.end (where the match is known to end) to input.start; the program
  // must be reversed and the semantics All, so the smallest start is found.
  Result search_reverse(Cache& cache, const Input& input) const;

  // Context bits of a byte, or of a haystack edge.
  static constexpr uint8_t kEdge = 1, kLt = 2, kCr = 4, kLf = 8, kWord = 16, kNonAscii = 32;

 private:
  uint8_t context(int byte) const;
  uint32_t start_state(Cache& cache, bool anchored, uint8_t bits) const;
  // Computes the transition of state `from` (untagged id) on `byte` (-1: the edge).
  // `word_before`/`word_after` (when not -1) give the Unicode word sides of the boundary,
  // decoded from the haystack; such a transition is not stored in the table.
  uint32_t compute(Cache& cache, uint32_t from, int byte, uint32_t cls, int word_before = -1,
                   int word_after = -1) const;
  uint32_t decoded_step(Cache& cache, uint32_t from, std::string_view hay, size_t at, int byte, uint32_t cls) const;
  static uint32_t unicode_looks(bool word_before, bool word_after);
  // The state of a closure that stopped at `frontier`, having started at `roots`.
  uint32_t intern(Cache& cache, uint8_t bits, bool match, const std::vector<StateId>& frontier,
                  const std::vector<StateId>& roots) const;
  void closure(Cache& cache, StateId sid, uint32_t satisfied, std::vector<StateId>& out) const;
  uint32_t satisfied_looks(uint8_t before, uint8_t after) const;
  void clear_cache(Cache& cache) const;
  void try_accelerate(Cache& cache, uint32_t start) const;
  // Where state `id`'s transitions start in the table.
  size_t row(const Cache& cache, uint32_t id) const;
  bool cache_full(const Cache& cache) const { return cache.memory > limit_; }

  const Nfa* nfa_;
  Semantics semantics_;
  uint64_t limit_;
  uint32_t stride_ = 0;
  uint32_t shift_ = 0;
  uint32_t edge_class_ = 0;
  bool unicode_word_ = false;
  bool tag_starts_ = false;
  uint8_t class_rep_[257] = {};  // a byte of each class
};

}  // namespace rx
