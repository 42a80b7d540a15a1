// Each step moves every live thread over one byte; a thread that reaches a state already
// taken by a higher-priority thread dies, which keeps the work per byte bounded.
#include "rx/pikevm.h"

#include <algorithm>
#include <cstring>

namespace rx {

// Must run before search, with a PikeVm over the same NFA, because closure and search index these
// buffers by state id without growing them.
void PikeVm::init_cache(Cache& cache) const {
  const size_t n = nfa_->states.size();
  cache.curr.resize(n);
  cache.next.resize(n);
  // search works with a stride of at most slot_count, so its narrower rows also fit in tables of
  // this size.
  const size_t stride = std::max<size_t>(nfa_->slot_count, 1);
  cache.curr_slots.assign(n * stride, Captures::kNone);
  cache.next_slots.assign(n * stride, Captures::kNone);
  cache.scratch.assign(stride, Captures::kNone);
  // A closure pushes at most one frame per union branch and one per capture state.
  cache.stack.reserve(2 * n + nfa_->alternatives.size() + 8);
}

// Follows every state reachable from `start` without consuming a byte, depth first, so the set's
// insertion order is thread priority. `curr` is edited along each path and restored by frames on
// the stack.
void PikeVm::closure(Cache& cache, SparseSet& set, std::vector<size_t>& table, StateId start,
                     std::string_view hay, size_t at, size_t* curr, size_t stride) const {
  const auto& states = nfa_->states;
  auto& stack = cache.stack;
  stack.push_back({start, UINT32_MAX, 0});
  while (!stack.empty()) {
    Cache::Frame f = stack.back();
    stack.pop_back();
    if (f.slot != UINT32_MAX) {
      curr[f.slot] = f.value;
      continue;
    }
    StateId sid = f.sid;
    // A state already in the set was reached by a higher-priority path, so this path ends here and
    // its slots are dropped.
    while (set.insert(sid)) {
      const NfaState& s = states[sid];
      switch (s.kind) {
        case NfaState::Kind::Fail: goto next_frame;
        case NfaState::Kind::Range:
        case NfaState::Kind::Sparse:
        case NfaState::Kind::Match:
          // Only these kinds get a slot row, as search reads rows for no others.
          if (stride) std::memcpy(&table[size_t{sid} * stride], curr, stride * sizeof(size_t));
          goto next_frame;
        case NfaState::Kind::Look:
          if (!look_matches(s.look, hay, at, nfa_->line_terminator)) goto next_frame;
          sid = s.next;
          break;
        case NfaState::Kind::Union:
          if (s.count == 0) goto next_frame;
          // Pushed in reverse: for alternatives A, B, C the stack gets C then B, the walk goes on
          // with A, and B is popped next.
          for (uint32_t k = s.count; k-- > 1;) stack.push_back({nfa_->alternatives[s.begin + k], UINT32_MAX, 0});
          sid = nfa_->alternatives[s.begin];
          break;
        case NfaState::Kind::Capture:
          // The restore frame lies below whatever this path pushes later, so the old value returns
          // before lower-priority siblings resume.
          if (s.slot < stride) {
            stack.push_back({0, s.slot, curr[s.slot]});
            curr[s.slot] = at;
          }
          sid = s.next;
          break;
      }
    }
  next_frame:;
  }
}

std::optional<HalfMatch> PikeVm::search(Cache& cache, const Input& input, size_t* slots, size_t nslots,
                                        const prefilter::LiteralSearcher* pre) const {
  if (input.start > input.end || input.end > input.haystack.size()) return std::nullopt;
  const size_t stride = std::min<size_t>(nslots, nfa_->slot_count);
  const auto& states = nfa_->states;
  const auto* hay = reinterpret_cast<const uint8_t*>(input.haystack.data());
  SparseSet* curr = &cache.curr;
  SparseSet* next = &cache.next;
  std::vector<size_t>* curr_table = &cache.curr_slots;
  std::vector<size_t>* next_table = &cache.next_slots;
  curr->clear();
  next->clear();
  std::optional<HalfMatch> found;
  size_t* scratch = cache.scratch.data();
  // From the 65th candidate on, the prefilter is dropped if they average under 16 bytes apart: at
  // the 65th, less than 1040 bytes past the start.
  size_t candidates = 0;
  for (size_t at = input.start;; ++at) {
    if (pre && curr->empty() && !found && !input.anchored) {
      auto cand = pre->find(input.haystack, at, input.end);
      if (!cand) break;
      at = cand->start;
      // One that stops every few bytes costs more than it saves.
      if (++candidates > 64 && at - input.start < candidates * 16) pre = nullptr;
    }
    // Seeding after the surviving threads gives a later start the lowest priority, which makes the
    // match leftmost.
    if (!found && (at == input.start || !input.anchored)) {
      std::fill(scratch, scratch + stride, Captures::kNone);
      closure(cache, *curr, *curr_table, nfa_->start, input.haystack, at, scratch, stride);
    }
    // closure inserts the start state even when its look-around fails, so the set is empty only if
    // nothing was seeded: after a match, or past the start when anchored.
    if (curr->empty()) break;
    // The round at input.end consumes no byte but still lets Match states report.
    const bool has_byte = at < input.end;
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
            // Stopping early relies on transitions sorted by range.
            if (b < t[k].lo) break;
            if (b <= t[k].hi) {
              to = t[k].next;
              break;
            }
          }
        }
      } else if (s.kind == NfaState::Kind::Match) {
        // Overwrites any earlier match: threads still alive after one had higher priority than it.
        found = HalfMatch{s.slot, at};
        if (stride) std::memcpy(slots, &(*curr_table)[size_t{sid} * stride], stride * sizeof(size_t));
        if (input.earliest) return found;
        break;  // lower-priority threads lose to this match
      }
      if (to != kDeadState) {
        // Copied because closure modifies the slots it is given.
        if (stride) std::memcpy(scratch, &(*curr_table)[size_t{sid} * stride], stride * sizeof(size_t));
        closure(cache, *next, *next_table, to, input.haystack, at + 1, scratch, stride);
      }
    }
    std::swap(curr, next);
    std::swap(curr_table, next_table);
    next->clear();
    if (at >= input.end) break;
  }
  return found;
}

}  // namespace rx
