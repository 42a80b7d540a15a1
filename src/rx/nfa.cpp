// NFA building: empty states are bypassed at the end so the engines never walk them, and
// byte classes are derived from every boundary a transition or an assertion needs.
#include "rx/nfa.h"

#include <cstdio>

namespace rx {

// Takes id 0 for the Fail state before anything else can be added. kDeadState relies on this, and
// a `next` left at its default of 0 therefore leads to a dead end.
NfaBuilder::NfaBuilder() { add_fail(); }

StateId NfaBuilder::add_range(uint8_t lo, uint8_t hi, StateId next) {
  states_.push_back({.kind = NfaState::Kind::Range, .lo = lo, .hi = hi, .next = next});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_sparse(const std::vector<Transition>& ts) {
  // One transition needs no side array, so it becomes a Range state, and patch() then rewrites its
  // `next` like that of other plain states.
  if (ts.size() == 1) return add_range(ts[0].lo, ts[0].hi, ts[0].next);
  // `begin` must be read from ts_ before the insert below grows it; the state then owns the run
  // [begin, begin + count).
  states_.push_back({.kind = NfaState::Kind::Sparse,
                     .begin = static_cast<uint32_t>(ts_.size()),
                     .count = static_cast<uint32_t>(ts.size())});
  ts_.insert(ts_.end(), ts.begin(), ts.end());
  memory_ += sizeof(NfaState) + ts.size() * sizeof(Transition);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_union() {
  states_.push_back({.kind = NfaState::Kind::Union, .begin = kNoAlt, .count = kNoAlt});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_look(Look look, StateId next) {
  states_.push_back({.kind = NfaState::Kind::Look, .look = look, .next = next});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_capture(uint32_t slot, StateId next) {
  states_.push_back({.kind = NfaState::Kind::Capture, .next = next, .slot = slot});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_match(uint32_t pattern) {
  states_.push_back({.kind = NfaState::Kind::Match, .slot = pattern});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_empty(StateId next) {
  // The kind is only a placeholder: build() tests `empty` first and never copies this state, just
  // follows its `next`.
  states_.push_back({.kind = NfaState::Kind::Fail, .empty = true, .next = next});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

StateId NfaBuilder::add_fail() {
  states_.push_back({.kind = NfaState::Kind::Fail});
  memory_ += sizeof(NfaState);
  return static_cast<StateId>(states_.size() - 1);
}

// The effect depends on the kind: a Union gains one more branch at lowest priority, a Sparse state
// has all its transitions redirected to `to`, and other states have `next` overwritten. Patching
// twice thus accumulates only on a Union.
void NfaBuilder::patch(StateId from, StateId to) {
  BState& s = states_[from];
  if (s.kind == NfaState::Kind::Union) {
    const auto id = static_cast<uint32_t>(alts_.size());
    alts_.push_back({to, kNoAlt});
    // While building, `count` is the index of the last branch, not a number of branches. Patching
    // a fresh union to 5 and then 9 stores alts_[0] = {5, 1} and alts_[1] = {9, kNoAlt}, with
    // begin 0 and count 1.
    if (s.count == kNoAlt) s.begin = id;
    else alts_[s.count].next = id;
    s.count = id;
    // Charges what the branch takes in the finished program, a bare StateId, without the link.
    memory_ += sizeof(StateId);
  } else if (s.kind == NfaState::Kind::Sparse) {
    for (uint32_t k = 0; k < s.count; ++k) ts_[s.begin + k].next = to;
  } else {
    s.next = to;
  }
}

Nfa NfaBuilder::build(StateId start, uint32_t slot_count, bool reverse, uint8_t line_terminator) {
  Nfa nfa;
  nfa.reverse = reverse;
  nfa.slot_count = slot_count;
  nfa.line_terminator = line_terminator;
  // The unanchored start: a lazy loop over any byte in front of the program.
  StateId loop = add_union();
  StateId any = add_range(0, 255, loop);
  // `start` is patched before `any`, so beginning a match here takes priority over skipping a
  // byte.
  patch(loop, start);
  patch(loop, any);

  // Empty states are left out of the program (the engines would only skip them) and the
  // others numbered densely; state 0, the Fail state, keeps its number.
  std::vector<StateId> renumbered(states_.size(), kDeadState);
  StateId count = 0;
  for (size_t i = 0; i < states_.size(); ++i)
    if (!states_[i].empty) renumbered[i] = count++;
  // Each empty state forwards to the first non-empty one on its chain.
  auto resolve = [&](StateId id) {
    // The guard ends the walk when empty states form a cycle; such a chain resolves to kDeadState.
    for (size_t guard = 0; states_[id].empty && guard <= states_.size(); ++guard) id = states_[id].next;
    return states_[id].empty ? kDeadState : renumbered[id];
  };
  nfa.states.resize(count);
  nfa.transitions.reserve(ts_.size());
  nfa.alternatives.reserve(alts_.size());
  for (size_t i = 0; i < states_.size(); ++i) {
    const BState& b = states_[i];
    if (b.empty) continue;
    NfaState& s = nfa.states[renumbered[i]];
    s.kind = b.kind;
    s.lo = b.lo;
    s.hi = b.hi;
    s.look = b.look;
    s.slot = b.slot;
    s.next = resolve(b.next);
    if (b.kind == NfaState::Kind::Sparse) {
      s.begin = static_cast<uint32_t>(nfa.transitions.size());
      s.count = b.count;
      for (uint32_t k = 0; k < b.count; ++k) {
        Transition t = ts_[b.begin + k];
        t.next = resolve(t.next);
        nfa.transitions.push_back(t);
      }
    } else if (b.kind == NfaState::Kind::Union) {
      s.begin = static_cast<uint32_t>(nfa.alternatives.size());
      // Flattens the linked branches into one contiguous run in the same order, which keeps their
      // priority.
      for (uint32_t a = b.begin; a != kNoAlt; a = alts_[a].next) nfa.alternatives.push_back(resolve(alts_[a].to));
      // Counted afresh, since b.count holds the index of the last branch.
      s.count = static_cast<uint32_t>(nfa.alternatives.size()) - s.begin;
    } else if (b.kind == NfaState::Kind::Look) {
      nfa.looks.insert(b.look);
    }
  }
  nfa.start = resolve(start);
  nfa.start_unanchored = renumbered[loop];

  // split[b] means a new class starts at byte b. The extra entry takes the hi + 1 of ranges ending
  // at 255.
  bool split[257] = {};
  auto boundary = [&](unsigned lo, unsigned hi) {
    split[lo] = true;
    split[hi + 1] = true;
  };
  for (const auto& s : nfa.states)
    if (s.kind == NfaState::Kind::Range) boundary(s.lo, s.hi);
  for (const auto& t : nfa.transitions) boundary(t.lo, t.hi);
  if (nfa.looks.contains(Look::StartLF) || nfa.looks.contains(Look::EndLF))
    boundary(line_terminator, line_terminator);
  if (nfa.looks.contains_anchor_crlf()) {
    boundary('\n', '\n');
    boundary('\r', '\r');
  }
  if (nfa.looks.contains_word()) {
    // Word assertions look at neighbouring bytes, so word and non-word bytes must not share a
    // class even if no transition separates them.
    boundary('0', '9');
    boundary('A', 'Z');
    boundary('_', '_');
    boundary('a', 'z');
    boundary(0x80, 0xFF);
  }
  uint32_t cls = 0;
  for (int b = 0; b < 256; ++b) {
    // Byte 0 always opens class 0, so a split there adds nothing. With a-z as the only bounded
    // range, bytes below 'a' get class 0, a-z class 1 and the rest class 2, making class_count 3.
    if (b > 0 && split[b]) ++cls;
    nfa.byte_class[b] = static_cast<uint8_t>(cls);
  }
  nfa.class_count = cls + 1;

  return nfa;
}

std::string Nfa::debug() const {
  std::string out;
  char buf[96];
  for (size_t i = 0; i < states.size(); ++i) {
    const NfaState& s = states[i];
    switch (s.kind) {
      case NfaState::Kind::Fail: std::snprintf(buf, sizeof buf, "%zu: fail\n", i); break;
      case NfaState::Kind::Range:
        std::snprintf(buf, sizeof buf, "%zu: %02x-%02x => %u\n", i, s.lo, s.hi, s.next);
        break;
      case NfaState::Kind::Sparse: std::snprintf(buf, sizeof buf, "%zu: sparse(%u)\n", i, s.count); break;
      case NfaState::Kind::Union: std::snprintf(buf, sizeof buf, "%zu: union(%u)\n", i, s.count); break;
      case NfaState::Kind::Look:
        std::snprintf(buf, sizeof buf, "%zu: look %d => %u\n", i, static_cast<int>(s.look), s.next);
        break;
      case NfaState::Kind::Capture: std::snprintf(buf, sizeof buf, "%zu: slot %u => %u\n", i, s.slot, s.next); break;
      case NfaState::Kind::Match: std::snprintf(buf, sizeof buf, "%zu: match %u\n", i, s.slot); break;
    }
    out += buf;
  }
  return out;
}

}  // namespace rx
