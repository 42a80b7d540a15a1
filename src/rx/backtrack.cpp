// A (state, position) pair that failed once fails again from any later start, so the
// visited set is kept across start positions of an unanchored search.
#include "rx/backtrack.h"

#include <algorithm>

namespace rx {

// The budget divided by the state count gives the positions each state may have, and a span of n
// bytes has n + 1 of them. With 1000 states, 2097152 / 1000 = 2097 columns, so 2096 bytes.
size_t Backtracker::max_haystack_len() const {
  size_t states = std::max<size_t>(nfa_->states.size(), 1);
  size_t cols = kVisitedBits / states;
  return cols == 0 ? 0 : cols - 1;
}

std::optional<HalfMatch> Backtracker::search(Cache& cache, const Input& input, size_t* slots,
                                             size_t nslots) const {
  // The order matters: can_search subtracts start from end unsigned, so start > end must be ruled
  // out first.
  if (input.start > input.end || input.end > input.haystack.size() || !can_search(input)) return std::nullopt;
  const size_t stride = std::min<size_t>(nslots, nfa_->slot_count);
  const size_t width = input.end - input.start + 1;
  const size_t bits = nfa_->states.size() * width;
  // Rounds up to whole words, so 70 bits take two. Clearing happens here, once per search, not in
  // the loop over starts.
  cache.visited.assign((bits + 63) / 64, 0);
  auto& stack = cache.stack;
  const auto& states = nfa_->states;
  const auto* hay = reinterpret_cast<const uint8_t*>(input.haystack.data());
  for (size_t i = 0; i < stride; ++i) slots[i] = Captures::kNone;
  // The end itself is a start too, so an empty match there is found.
  for (size_t start = input.start; start <= input.end; ++start) {
    stack.clear();
    stack.push_back({nfa_->start, UINT32_MAX, start});
    while (!stack.empty()) {
      auto f = stack.back();
      stack.pop_back();
      if (f.slot != UINT32_MAX) {
        slots[f.slot] = f.at;
        continue;
      }
      StateId sid = f.sid;
      size_t at = f.at;
      while (true) {
        // One row per state, one column per position in the span: with width 11, state 2 at offset
        // 3 is bit 25.
        size_t bit = size_t{sid} * width + (at - input.start);
        uint64_t& word = cache.visited[bit / 64];
        if (word & (uint64_t{1} << (bit % 64))) break;
        word |= uint64_t{1} << (bit % 64);
        const NfaState& s = states[sid];
        bool go = false;
        switch (s.kind) {
          case NfaState::Kind::Fail: break;
          case NfaState::Kind::Range:
            if (at < input.end && s.lo <= hay[at] && hay[at] <= s.hi) {
              sid = s.next;
              ++at;
              go = true;
            }
            break;
          case NfaState::Kind::Sparse:
            if (at < input.end) {
              const Transition* t = &nfa_->transitions[s.begin];
              for (uint32_t k = 0; k < s.count; ++k) {
                if (hay[at] < t[k].lo) break;
                if (hay[at] <= t[k].hi) {
                  sid = t[k].next;
                  ++at;
                  go = true;
                  break;
                }
              }
            }
            break;
          case NfaState::Kind::Union:
            if (s.count == 0) break;
            // Pushed last to first, so that alternative 1 is popped before alternative 2;
            // alternative 0 is followed at once without a frame.
            for (uint32_t k = s.count; k-- > 1;) stack.push_back({nfa_->alternatives[s.begin + k], UINT32_MAX, at});
            sid = nfa_->alternatives[s.begin];
            go = true;
            break;
          case NfaState::Kind::Look:
            if (look_matches(s.look, input.haystack, at, nfa_->line_terminator)) {
              sid = s.next;
              go = true;
            }
            break;
          case NfaState::Kind::Capture:
            if (s.slot < stride) {
              // The old value lies beneath whatever this path pushes later. Those branches still
              // see the new position, and older alternatives further down run only after the slot
              // is restored.
              stack.push_back({0, s.slot, slots[s.slot]});
              slots[s.slot] = at;
            }
            sid = s.next;
            go = true;
            break;
          case NfaState::Kind::Match:
            // Branches are tried in priority order, so the first match reached wins and the slots
            // hold its path.
            return HalfMatch{s.slot, at};
        }
        if (!go) break;
      }
    }
    if (input.anchored) break;
  }
  return std::nullopt;
}

}  // namespace rx
