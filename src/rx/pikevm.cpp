// Each step moves every live thread over one byte; a thread that reaches a state already
// taken by a higher-priority thread dies, which keeps the work per byte bounded.
#include "rx/pikevm.h"

#include <algorithm>

namespace rx {

// Must run before the first search with this cache: SparseSet indexes its arrays by state id
// without a bounds check.
void PikeVm::init_cache(Cache& cache) const {
  const size_t n = nfa_->states.size();
  cache.curr.resize(n);
  cache.next.resize(n);
  // A closure pushes at most one frame per union branch.
  cache.stack.reserve(n + nfa_->alternatives.size() + 8);
}

// Walks depth first on an explicit stack, so insertion order in `set` is thread priority. Every
// frame owns one hold on its block, which ends either in `held` or in a release.
void PikeVm::closure(Cache& cache, SparseSet& set, std::vector<uint32_t>& table, std::vector<uint32_t>& held,
                     StateId start, uint32_t block, std::string_view hay, size_t at, size_t stride) const {
  const auto& states = nfa_->states;
  auto& stack = cache.stack;
  auto& blocks = cache.blocks;
  stack.push_back({start, block});
  while (!stack.empty()) {
    StateId sid = stack.back().sid;
    uint32_t b = stack.back().block;
    stack.pop_back();
    bool handed = false;  // whether a thread took over the frame's hold of b
    // A state already in the set belongs to a higher-priority thread, so this path ends; that also
    // stops loops that read no byte.
    while (set.insert(sid)) {
      const NfaState& s = states[sid];
      switch (s.kind) {
        case NfaState::Kind::Fail: goto next_frame;
        case NfaState::Kind::Range:
        case NfaState::Kind::Sparse:
        case NfaState::Kind::Match:
          if (stride) {
            table[sid] = b;
            held.push_back(b);
            handed = true;
          }
          goto next_frame;
        case NfaState::Kind::Look:
          if (!look_matches(s.look, hay, at, nfa_->line_terminator)) goto next_frame;
          sid = s.next;
          break;
        case NfaState::Kind::Union:
          if (s.count == 0) goto next_frame;
          // Pushed last to first: with three branches, 2 then 1 go on the stack, 0 is followed at
          // once, and 1 pops before 2.
          for (uint32_t k = s.count; k-- > 1;) {
            if (stride) blocks.hold(b);
            stack.push_back({nfa_->alternatives[s.begin + k], b});
          }
          sid = nfa_->alternatives[s.begin];
          break;
        case NfaState::Kind::Capture:
          // The write may move to a copy, so `b` must be replaced; frames sharing the old block
          // keep their values.
          if (s.slot < stride) b = blocks.write(b, s.slot, at);
          sid = s.next;
          break;
      }
    }
  next_frame:
    if (stride && !handed) blocks.release(b);
  }
}

std::optional<HalfMatch> PikeVm::search(Cache& cache, const Input& input, size_t* slots, size_t nslots,
                                        const prefilter::LiteralSearcher* pre) const {
  if (input.start > input.end || input.end > input.haystack.size()) return std::nullopt;
  const size_t stride = std::min<size_t>(nslots, nfa_->slot_count);
  const auto& states = nfa_->states;
  const auto* hay = reinterpret_cast<const uint8_t*>(input.haystack.data());
  if (stride) {
    // Only a search that asks for slots pays for them.
    cache.blocks.reset(stride);
    // Stale entries do no harm: closure writes a state's entry on inserting it, before the loop
    // below reads it.
    if (cache.curr_block.size() < states.size()) {
      cache.curr_block.resize(states.size());
      cache.next_block.resize(states.size());
    }
  }
  SparseSet* curr = &cache.curr;
  SparseSet* next = &cache.next;
  std::vector<uint32_t>* curr_table = &cache.curr_block;
  std::vector<uint32_t>* next_table = &cache.next_block;
  std::vector<uint32_t>* curr_held = &cache.curr_held;
  std::vector<uint32_t>* next_held = &cache.next_held;
  curr->clear();
  next->clear();
  // Holds left by an early return are dropped without a release, as reset has already forgotten
  // their counts.
  curr_held->clear();
  next_held->clear();
  std::optional<HalfMatch> found;
  size_t candidates = 0;
  for (size_t at = input.start;; ++at) {
    if (pre && curr->empty() && !found && !input.anchored) {
      auto cand = pre->find(input.haystack, at, input.end);
      if (!cand) break;
      at = cand->start;
      // One that stops every few bytes costs more than it saves.
      if (++candidates > 64 && at - input.start < candidates * 16) pre = nullptr;
    }
    // Seeded after the survivors, a later start has lower priority, which makes the match
    // leftmost. Once a match is found, no new start can beat it.
    if (!found && (at == input.start || !input.anchored)) {
      const uint32_t b = stride ? cache.blocks.fresh() : SlotBlocks::kNoBlock;
      closure(cache, *curr, *curr_table, *curr_held, nfa_->start, b, input.haystack, at, stride);
    }
    // Closure inserts even states it only passes through, so a failed assertion at a new start
    // does not end the search here.
    if (curr->empty()) break;
    const bool has_byte = at < input.end;
    // The round at input.end reads no byte but still lets Match states report.
    const uint8_t b = has_byte ? hay[at] : 0;
    for (uint32_t i = 0; i < curr->size(); ++i) {
      StateId sid = (*curr)[i];
      const NfaState& s = states[sid];
      StateId to = kDeadState;
      if (s.kind == NfaState::Kind::Range) {
        if (has_byte && s.lo <= b && b <= s.hi) to = s.next;
      } else if (s.kind == NfaState::Kind::Sparse) {
        if (has_byte) {
          const Transition* t = &nfa_->transitions[s.begin];
          for (uint32_t k = 0; k < s.count; ++k) {
            // Relies on the transitions being in ascending byte order.
            if (b < t[k].lo) break;
            if (b <= t[k].hi) {
              to = t[k].next;
              break;
            }
          }
        }
      } else if (s.kind == NfaState::Kind::Match) {
        // May replace an earlier match: only threads of higher priority than that one were still
        // running.
        found = HalfMatch{s.slot, at};
        if (stride) std::copy_n(cache.blocks.at((*curr_table)[sid]), stride, slots);
        if (input.earliest) return found;
        break;  // lower-priority threads lose to this match
      }
      if (to != kDeadState) {
        uint32_t held = SlotBlocks::kNoBlock;
        if (stride) {
          // The next set needs its own hold, since the current set's holds are released after this
          // step.
          held = (*curr_table)[sid];
          cache.blocks.hold(held);
        }
        closure(cache, *next, *next_table, *next_held, to, held, input.haystack, at + 1, stride);
      }
    }
    for (uint32_t h : *curr_held) cache.blocks.release(h);
    curr_held->clear();
    std::swap(curr, next);
    std::swap(curr_table, next_table);
    std::swap(curr_held, next_held);
    next->clear();
    if (at >= input.end) break;
  }
  return found;
}

}  // namespace rx
