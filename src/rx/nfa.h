// Thompson NFA over bytes: the program every search engine of rx runs. States live in one
// array; byte transitions and union alternatives live in shared side arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rx/nfa_look.h"

namespace rx {

using StateId = uint32_t;
inline constexpr StateId kDeadState = 0;  // state 0 is always Fail

struct Transition {
  uint8_t lo = 0, hi = 0;
  StateId next = 0;
};

struct NfaState {
  enum class Kind : uint8_t { Fail, Range, Sparse, Union, Look, Capture, Match };
  Kind kind = Kind::Fail;
  uint8_t lo = 0, hi = 0;  // Range
  Look look = Look::Start;
  StateId next = 0;    // Range, Look, Capture
  uint32_t slot = 0;   // Capture: slot; Match: pattern id
  uint32_t begin = 0;  // Sparse: into transitions; Union: into alternatives
  uint32_t count = 0;
};

struct Nfa {
  std::vector<NfaState> states;
  std::vector<Transition> transitions;
  std::vector<StateId> alternatives;  // union branches, highest priority first
  StateId start = 0;                  // anchored start
  StateId start_unanchored = 0;       // start behind a lazy any-byte loop
  bool reverse = false;
  uint32_t slot_count = 0;  // two per group, group 0 included
  uint8_t line_terminator = '\n';
  LookSet looks;            // every assertion kind the program holds
  // Byte classes: bytes that no transition or assertion tells apart share a class.
  uint8_t byte_class[256] = {};
  uint32_t class_count = 1;

  size_t heap_bytes() const {
    return states.capacity() * sizeof(NfaState) + transitions.capacity() * sizeof(Transition) +
           alternatives.capacity() * sizeof(StateId);
  }
  std::string debug() const;
};

// Builds an Nfa state by state. Holes (`next` still 0) are filled with patch(); union
// alternatives are appended in priority order.
class NfaBuilder {
 public:
  NfaBuilder();
  StateId add_range(uint8_t lo, uint8_t hi, StateId next = 0);
  StateId add_sparse(const std::vector<Transition>& ts);
  StateId add_union();  // alternatives added with patch, in priority order
  StateId add_look(Look look, StateId next = 0);
  StateId add_capture(uint32_t slot, StateId next = 0);
  StateId add_match(uint32_t pattern = 0);
  StateId add_empty(StateId next = 0);  // removed when building
  StateId add_fail();
  void patch(StateId from, StateId to);
  size_t state_count() const { return states_.size(); }
  size_t heap_estimate() const { return memory_; }

  // Finishes the program; `slot_count` is twice the group count.
  Nfa build(StateId start, uint32_t slot_count, bool reverse, uint8_t line_terminator = '\n');

 private:
  // Transitions and union branches live in shared arrays, so that a state is a few words:
  // a list of thousands of patterns makes millions of states.
  struct BState {
    NfaState::Kind kind;
    bool empty = false;
    uint8_t lo = 0, hi = 0;
    Look look = Look::Start;
    StateId next = 0;
    uint32_t slot = 0;
    // Sparse: its transitions in ts_. Union: the first and last of its branches in alts_,
    // linked in order (kNoAlt without any).
    uint32_t begin = 0, count = 0;
  };
  struct Alt {
    StateId to;
    uint32_t next;
  };
  static constexpr uint32_t kNoAlt = UINT32_MAX;
  std::vector<BState> states_;
  std::vector<Transition> ts_;
  std::vector<Alt> alts_;
  size_t memory_ = 0;
};

}  // namespace rx
