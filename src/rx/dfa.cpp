// A DFA state is the ordered list of NFA states the threads stand on (order is priority)
// plus, when the list still holds assertions, the context of the byte just read. Matches
// and assertions are settled one byte late: the transition on byte b first settles the
// assertions at the boundary before b (both neighbours are known then), then moves the
// threads over b. A state reached that way is a match state when a match ended at that
// boundary. A state with assertions pending keeps the roots of its closure (the NFA states
// its threads entered, in priority order) instead of the states the closure stopped at:
// settling runs the whole closure again. Resuming it at each assertion instead would
// re-enter states it had passed already, such as the loop of a repetition whose preferred
// branch is zero-width, ahead of threads that have priority over them.
// Unicode word assertions next to a non-ASCII byte cannot be settled from one byte: such
// a transition is stored as "quit", and the search settles it by decoding the characters
// around the boundary, keeping the result per state, class and word sides.
#include "rx/dfa.h"

#include <cstring>

namespace rx {

namespace {
constexpr uint32_t kUnknown = 0xFFFFFFFF;
constexpr uint32_t kDeadId = 0;
constexpr uint32_t kQuitId = 1;
// Transition values: the next state's row offset with two tag bits. kSpecial marks
// unknown, dead, quit and start states (the search must look), kMatch match states.
constexpr uint32_t kSpecial = 1;
constexpr uint32_t kMatchTag = 2;
constexpr uint32_t kTags = 3;
// A match state's row starts kMatchTag slots into its block of the table, so a tagged id
// indexes its row as it is: the scan loops need not mask the tag off between bytes.
constexpr uint8_t kFlagMatch = 1;
constexpr uint8_t kFlagUnicodeWord = 2;
constexpr uint8_t kFlagLooks = 4;
// Giving up: after this many clears in one search, if fewer than this many bytes per state
// were searched since the last clear.
constexpr size_t kMinClears = 3;
constexpr size_t kMinBytesPerState = 10;

bool is_unicode_word_look(Look l) { return LookSet::word_unicode_set().contains(l); }
}  // namespace

LazyDfa::LazyDfa(const Nfa* nfa, Semantics semantics, uint64_t cache_limit, bool tag_starts)
    : nfa_(nfa), semantics_(semantics), limit_(cache_limit), tag_starts_(tag_starts) {
  uint32_t need = nfa->class_count + 1 + kMatchTag;
  stride_ = 1;
  shift_ = 0;
  while (stride_ < need || stride_ < 4) {
    stride_ <<= 1;
    ++shift_;
  }
  edge_class_ = nfa->class_count;
  for (int b = 255; b >= 0; --b) class_rep_[nfa->byte_class[b]] = static_cast<uint8_t>(b);
  unicode_word_ = nfa->looks.contains_word_unicode();
}

uint8_t LazyDfa::context(int byte) const {
  if (byte < 0) return kEdge;
  uint8_t b = static_cast<uint8_t>(byte);
  uint8_t bits = 0;
  if (b == nfa_->line_terminator) bits |= kLt;
  if (b == '\r') bits |= kCr;
  if (b == '\n') bits |= kLf;
  if (is_word_byte(b)) bits |= kWord;
  if (b >= 0x80) bits |= kNonAscii;
  return bits;
}

uint32_t LazyDfa::unicode_looks(bool wb, bool wa) {
  uint32_t sat = 0;
  auto set = [&](Look l, bool yes) {
    if (yes) sat |= LookSet::of(l).bits();
  };
  set(Look::WordUnicode, wb != wa);
  set(Look::WordUnicodeNegate, wb == wa);
  set(Look::WordStartUnicode, !wb && wa);
  set(Look::WordEndUnicode, wb && !wa);
  set(Look::WordStartHalfUnicode, !wb);
  set(Look::WordEndHalfUnicode, !wa);
  return sat;
}

uint32_t LazyDfa::satisfied_looks(uint8_t before, uint8_t after) const {
  uint32_t sat = 0;
  auto set = [&](Look l, bool yes) {
    if (yes) sat |= LookSet::of(l).bits();
  };
  const bool wb = before & kWord, wa = after & kWord;
  set(Look::Start, before & kEdge);
  set(Look::End, after & kEdge);
  set(Look::StartLF, before & (kEdge | kLt));
  set(Look::EndLF, after & (kEdge | kLt));
  set(Look::StartCRLF, (before & (kEdge | kLf)) || ((before & kCr) && !(after & kLf)));
  set(Look::EndCRLF, (after & (kEdge | kCr)) || ((after & kLf) && !(before & kCr)));
  // Unicode forms reach here only next to ASCII bytes or edges, where they agree with ASCII.
  set(Look::WordAscii, wb != wa);
  set(Look::WordUnicode, wb != wa);
  set(Look::WordAsciiNegate, wb == wa);
  set(Look::WordUnicodeNegate, wb == wa);
  set(Look::WordStartAscii, !wb && wa);
  set(Look::WordStartUnicode, !wb && wa);
  set(Look::WordEndAscii, wb && !wa);
  set(Look::WordEndUnicode, wb && !wa);
  set(Look::WordStartHalfAscii, !wb);
  set(Look::WordStartHalfUnicode, !wb);
  set(Look::WordEndHalfAscii, !wa);
  set(Look::WordEndHalfUnicode, !wa);
  return sat;
}

void LazyDfa::init_cache(Cache& cache) const {
  cache.set.resize(nfa_->states.size());
  clear_cache(cache);
  cache.clears = 0;
}

void LazyDfa::clear_cache(Cache& cache) const {
  cache.trans.clear();
  cache.state_list.clear();
  cache.state_len.clear();
  cache.state_bits.clear();
  cache.state_match.clear();
  cache.state_start.clear();
  cache.lists.clear();
  cache.index.clear();
  cache.decoded.clear();
  std::memset(cache.starts, 0, sizeof cache.starts);
  cache.accel_state = kUnknown;
  cache.accel_tried = false;
  cache.memory = 0;
  // The dead and quit states: every transition leads back to them.
  for (uint32_t id : {kDeadId, kQuitId}) {
    cache.trans.insert(cache.trans.end(), stride_, (id << shift_) | kSpecial);
    cache.state_list.push_back(0);
    cache.state_len.push_back(0);
    cache.state_bits.push_back(0);
    cache.state_match.push_back(0);
    cache.state_start.push_back(0);
  }
  ++cache.clears;
}

void LazyDfa::closure(Cache& cache, StateId start, uint32_t satisfied, std::vector<StateId>& out) const {
  // satisfied == kUnknown: keep assertions pending; else follow those that hold.
  auto& stack = cache.stack;
  stack.push_back(start);
  const auto& states = nfa_->states;
  while (!stack.empty()) {
    StateId sid = stack.back();
    stack.pop_back();
    while (cache.set.insert(sid)) {
      const NfaState& s = states[sid];
      if (s.kind == NfaState::Kind::Union) {
        if (s.count == 0) break;
        for (uint32_t k = s.count; k-- > 1;) stack.push_back(nfa_->alternatives[s.begin + k]);
        sid = nfa_->alternatives[s.begin];
      } else if (s.kind == NfaState::Kind::Capture) {
        sid = s.next;
      } else if (s.kind == NfaState::Kind::Look) {
        if (satisfied == kUnknown) {
          out.push_back(sid);
          break;
        }
        if (cache.unicode_blocked && is_unicode_word_look(s.look)) {
          cache.unicode_hit = true;
          break;
        }
        if (!(satisfied & LookSet::of(s.look).bits())) break;
        sid = s.next;
      } else if (s.kind == NfaState::Kind::Fail) {
        break;
      } else {
        out.push_back(sid);
        break;
      }
    }
  }
}

uint32_t LazyDfa::intern(Cache& cache, uint8_t bits, bool match, const std::vector<StateId>& frontier,
                         const std::vector<StateId>& roots) const {
  if (frontier.empty() && !match) return (kDeadId << shift_) | kSpecial;
  uint8_t flags = match ? kFlagMatch : 0;
  for (StateId id : frontier) {
    const NfaState& s = nfa_->states[id];
    if (s.kind == NfaState::Kind::Look) {
      flags |= kFlagLooks;
      if (is_unicode_word_look(s.look)) flags |= kFlagUnicodeWord;
    }
  }
  // The context only matters to states that still have assertions to settle.
  if (!(flags & kFlagLooks)) bits = 0;
  const std::vector<StateId>& list = (flags & kFlagLooks) ? roots : frontier;
  auto& key = cache.key;
  key.clear();
  key.push_back(static_cast<char>(bits));
  key.push_back(static_cast<char>(flags));
  key.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(StateId));
  auto it = cache.index.find(key);
  if (it != cache.index.end()) return it->second;
  uint32_t id = static_cast<uint32_t>(cache.state_len.size());
  uint32_t tagged = (id << shift_) | (match ? kMatchTag : 0u);
  cache.index.emplace(key, tagged);
  cache.trans.insert(cache.trans.end(), stride_, kUnknown);
  cache.state_list.push_back(static_cast<uint32_t>(cache.lists.size()));
  cache.state_len.push_back(static_cast<uint32_t>(list.size()));
  cache.lists.insert(cache.lists.end(), list.begin(), list.end());
  cache.state_bits.push_back(bits);
  cache.state_match.push_back(flags);
  cache.state_start.push_back(0);
  cache.memory += stride_ * 4 + list.size() * sizeof(StateId) * 2 + key.size() + 96;
  return tagged;
}

uint32_t LazyDfa::start_state(Cache& cache, bool anchored, uint8_t bits) const {
  uint32_t& slot = cache.starts[anchored ? 1 : 0][bits & 63];
  if (slot) return slot;
  cache.set.clear();
  cache.next.clear();
  cache.roots.assign(1, anchored || nfa_->reverse ? nfa_->start : nfa_->start_unanchored);
  closure(cache, cache.roots[0], kUnknown, cache.next);
  uint32_t s = intern(cache, bits, false, cache.next, cache.roots);
  cache.starts[anchored ? 1 : 0][bits & 63] = s;
  if (!anchored && !nfa_->reverse && !(s & kSpecial)) {
    if (tag_starts_) cache.state_start[s >> shift_] = 1;
    else if (!cache.accel_tried) {
      const size_t clears = cache.clears;
      try_accelerate(cache, s);
      if (cache.clears != clears) {
        // The cache was cleared under us: build the start state again, plainly.
        cache.accel_tried = true;
        cache.set.clear();
        cache.next.clear();
        cache.roots.assign(1, nfa_->start_unanchored);
        closure(cache, nfa_->start_unanchored, kUnknown, cache.next);
        s = intern(cache, bits, false, cache.next, cache.roots);
        cache.starts[0][bits & 63] = s;
      }
    }
  }
  return s;
}

// Fills in every transition of the start state; when only a few bytes leave it, searches
// skip straight to the next of them.
void LazyDfa::try_accelerate(Cache& cache, uint32_t start) const {
  constexpr size_t kMaxEscapes = 40;
  const size_t clears = cache.clears;
  const uint32_t id = start >> shift_;
  for (uint32_t c = 0; c < nfa_->class_count; ++c) {
    if (cache.trans[start + c] == kUnknown) compute(cache, id, class_rep_[c], c);
    if (cache.clears != clears) return;
  }
  prefilter::ByteSet escapes;
  for (int b = 0; b < 256; ++b)
    if ((cache.trans[start + nfa_->byte_class[b]] & ~kTags) != start) escapes.insert(static_cast<uint8_t>(b));
  cache.accel_tried = true;
  if (escapes.count() > kMaxEscapes || escapes.count() == 0) return;
  cache.accel = escapes;
  cache.accel_state = start;
  cache.state_start[id] = 1;
}

size_t LazyDfa::row(const Cache& cache, uint32_t id) const {
  return (size_t{id} << shift_) + ((cache.state_match[id] & kFlagMatch) ? kMatchTag : 0);
}

uint32_t LazyDfa::compute(Cache& cache, uint32_t from, int byte, uint32_t cls, int word_before,
                          int word_after) const {
  const size_t clears_before = cache.clears;
  const bool decoded = word_before >= 0;
  const uint8_t flags = cache.state_match[from];
  const uint8_t mine = cache.state_bits[from];
  const uint8_t theirs = context(byte);
  const uint8_t before = nfa_->reverse ? theirs : mine;
  const uint8_t after = nfa_->reverse ? mine : theirs;
  uint32_t result;
  if (!decoded && (flags & kFlagUnicodeWord) && ((before | after) & kNonAscii)) {
    result = (kQuitId << shift_) | kSpecial;
  } else {
    const StateId* list = &cache.lists[cache.state_list[from]];
    const uint32_t len = cache.state_len[from];
    auto& resolved = cache.resolved;
    resolved.clear();
    if (flags & kFlagLooks) {
      // `list` holds the roots: the closure runs again, now with the assertions known.
      uint32_t sat = satisfied_looks(before, after);
      if (decoded) sat = (sat & ~LookSet::word_unicode_set().bits()) | unicode_looks(word_before, word_after);
      cache.set.clear();
      cache.unicode_blocked = !decoded && unicode_word_ && ((before | after) & kNonAscii);
      cache.unicode_hit = false;
      for (uint32_t i = 0; i < len; ++i) closure(cache, list[i], sat, resolved);
      cache.unicode_blocked = false;
      if (cache.unicode_hit) {
        result = (kQuitId << shift_) | kSpecial;
        if (cache.clears == clears_before && !decoded) cache.trans[row(cache, from) + cls] = result;
        return result;
      }
    } else {
      resolved.assign(list, list + len);
    }
    auto& next = cache.next;
    auto& roots = cache.roots;
    next.clear();
    roots.clear();
    cache.set.clear();
    bool match = false;
    const auto& states = nfa_->states;
    for (StateId sid : resolved) {
      const NfaState& s = states[sid];
      StateId to = kDeadState;
      if (s.kind == NfaState::Kind::Match) {
        match = true;
        if (semantics_ == Semantics::LeftmostFirst) break;
        continue;
      }
      if (byte < 0) continue;
      const uint8_t b = static_cast<uint8_t>(byte);
      if (s.kind == NfaState::Kind::Range) {
        if (s.lo <= b && b <= s.hi) to = s.next;
      } else if (s.kind == NfaState::Kind::Sparse) {
        const Transition* t = &nfa_->transitions[s.begin];
        for (uint32_t k = 0; k < s.count; ++k) {
          if (b < t[k].lo) break;
          if (b <= t[k].hi) {
            to = t[k].next;
            break;
          }
        }
      }
      if (to != kDeadState) {
        roots.push_back(to);
        closure(cache, to, kUnknown, next);
      }
    }
    if (cache_full(cache)) clear_cache(cache);  // the new state is in `next` and `roots`
    result = intern(cache, context(byte), match, next, roots);
  }
  if (!(result & kSpecial) && cache.state_start[result >> shift_]) result |= kSpecial;
  // After a clear `from` is gone; the new state stands alone until reached again.
  if (cache.clears == clears_before && !decoded) cache.trans[row(cache, from) + cls] = result;
  return result;
}

// A transition that quit over a Unicode word assertion, taken by decoding the characters
// around the boundary at `at`; the outcome is kept per state, class and word sides.
uint32_t LazyDfa::decoded_step(Cache& cache, uint32_t from, std::string_view hay, size_t at, int byte,
                               uint32_t cls) const {
  uint32_t cp;
  const auto* p = reinterpret_cast<const uint8_t*>(hay.data());
  const bool wb = decode_utf8_before(p, at, cp) && is_word_codepoint(cp);
  const bool wa = decode_utf8_at(p + at, hay.size() - at, cp) && is_word_codepoint(cp);
  const uint64_t key = (uint64_t{from} << 12) | (uint64_t{cls} << 2) | (wb ? 2u : 0u) | (wa ? 1u : 0u);
  auto it = cache.decoded.find(key);
  if (it != cache.decoded.end()) return it->second;
  const size_t clears = cache.clears;
  uint32_t next = compute(cache, from, byte, cls, wb, wa);
  if (cache.clears == clears) {
    cache.decoded.emplace(key, next);
    cache.memory += 48;
  }
  return next;
}

LazyDfa::Result LazyDfa::search_forward(Cache& cache, const Input& in, const prefilter::LiteralSearcher* pre) const {
  Result result;
  if (in.start > in.end || in.end > in.haystack.size()) return result;
  const auto* hay = reinterpret_cast<const uint8_t*>(in.haystack.data());
  const uint8_t* cls = nfa_->byte_class;
  const size_t first_clears = cache.clears;
  size_t clears_seen = cache.clears;
  size_t clear_pos = in.start;
  auto context_at = [&](size_t at) { return at == 0 ? kEdge : context(hay[at - 1]); };
  uint32_t s = start_state(cache, in.anchored, context_at(in.start));
  if (s == ((kDeadId << shift_) | kSpecial)) return result;
  if (in.anchored || !tag_starts_) pre = nullptr;
  size_t candidates = 0, skipped = 0;
  size_t at = in.start;
  // From the start state the prefilter finds the next place a match can begin, or the
  // scan for the bytes that leave the state skips those that loop on it.
  auto skip = [&]() -> bool {
    if (!pre) {
      if (s == cache.accel_state && !in.anchored) at += cache.accel.find(hay + at, in.end - at);
      return true;
    }
    auto cand = pre->find(in.haystack, at, in.end);
    if (!cand) return false;
    ++candidates;
    if (cand->start > at) {
      skipped += cand->start - at;
      at = cand->start;
      s = start_state(cache, false, context_at(at));
    }
    // One that skips only a few bytes a call costs more than it saves.
    if (candidates > 64 && skipped < candidates * 16) pre = nullptr;
    return true;
  };
  if (!skip()) return result;
  const uint32_t* trans = cache.trans.data();
  const bool earliest = in.earliest;
  while (true) {
    uint32_t next = 0;
    {
      // Locals the skip lambda cannot see, so they stay in registers. Match states are
      // noted on the way; only special states leave the loop.
      size_t ls = s;
      size_t lat = at;
      const size_t end = in.end;
      size_t last_match = SIZE_MAX;
      if (earliest) {
        while (lat < end) {
          next = trans[ls + cls[hay[lat]]];
          if (next & kTags) {
            if (!(next & kSpecial)) last_match = lat;
            break;
          }
          ls = next;
          ++lat;
        }
      } else {
        // Branch-free note of match ends: word-like patterns flip between match and
        // non-match states too often for a predictor.
        while (lat < end) {
          next = trans[ls + cls[hay[lat]]];
          if (next & kSpecial) break;
          last_match = (next & kMatchTag) ? lat : last_match;
          ls = next;
          ++lat;
        }
      }
      if (last_match != SIZE_MAX) result = {Outcome::Match, last_match};
      s = static_cast<uint32_t>(ls);
      at = lat;
      if (earliest && last_match != SIZE_MAX) return result;
    }
    if (at >= in.end) break;
    if (next == kUnknown) {
      if (cache_full(cache) && cache.clears - first_clears >= kMinClears &&
          at - clear_pos < kMinBytesPerState * cache.state_len.size())
        return {Outcome::Quit, at};
      next = compute(cache, s >> shift_, hay[at], cls[hay[at]]);
      trans = cache.trans.data();
      if (cache.clears != clears_seen) {
        clears_seen = cache.clears;
        clear_pos = at;
      }
    }
    if ((next & kSpecial) && (next >> shift_) == kQuitId && unicode_word_) {
      next = decoded_step(cache, s >> shift_, in.haystack, at, hay[at], cls[hay[at]]);
      trans = cache.trans.data();
    }
    const uint32_t id = next >> shift_;
    if (next & kSpecial) {
      if (id == kDeadId) return result;
      if (id == kQuitId) return {Outcome::Quit, at};
    }
    if (next & kMatchTag) {
      result = {Outcome::Match, at};
      if (earliest) return result;
    }
    s = next & ~kSpecial;
    ++at;
    if ((next & kSpecial) && cache.state_start[id] && at < in.end) {
      if (!skip()) return result;
      trans = cache.trans.data();
    }
  }
  const int edge = in.end < in.haystack.size() ? hay[in.end] : -1;
  const uint32_t ecls = edge < 0 ? edge_class_ : cls[edge];
  uint32_t next = cache.trans[s + ecls];
  if (next == kUnknown) next = compute(cache, s >> shift_, edge, ecls);
  if ((next & kSpecial) && (next >> shift_) == kQuitId && unicode_word_)
    next = decoded_step(cache, s >> shift_, in.haystack, in.end, edge, ecls);
  if ((next & kSpecial) && (next >> shift_) == kQuitId) return {Outcome::Quit, in.end};
  if (next & kMatchTag) result = {Outcome::Match, in.end};
  return result;
}

LazyDfa::Result LazyDfa::search_reverse(Cache& cache, const Input& in) const {
  Result result;
  if (in.start > in.end || in.end > in.haystack.size()) return result;
  const auto* hay = reinterpret_cast<const uint8_t*>(in.haystack.data());
  const uint8_t* cls = nfa_->byte_class;
  const size_t first_clears = cache.clears;
  size_t clears_seen = cache.clears;
  size_t clear_pos = in.end;
  uint32_t s = start_state(cache, true, in.end == in.haystack.size() ? kEdge : context(hay[in.end]));
  if (s == ((kDeadId << shift_) | kSpecial)) return result;
  size_t at = in.end;
  const uint32_t* trans = cache.trans.data();
  const bool earliest = in.earliest;
  while (at > in.start) {
    uint32_t next = 0;
    {
      size_t ls = s;
      size_t lat = at;
      const size_t start = in.start;
      size_t last_match = SIZE_MAX;
      if (earliest) {
        while (lat > start) {
          next = trans[ls + cls[hay[lat - 1]]];
          if (next & kTags) {
            if (!(next & kSpecial)) last_match = lat;
            break;
          }
          ls = next;
          --lat;
        }
      } else {
        while (lat > start) {
          next = trans[ls + cls[hay[lat - 1]]];
          if (next & kSpecial) break;
          last_match = (next & kMatchTag) ? lat : last_match;
          ls = next;
          --lat;
        }
      }
      if (last_match != SIZE_MAX) result = {Outcome::Match, last_match};
      s = static_cast<uint32_t>(ls);
      at = lat;
      if (earliest && last_match != SIZE_MAX) return result;
    }
    if (at <= in.start) break;
    const uint8_t b = hay[at - 1];
    if (next == kUnknown) {
      if (cache_full(cache) && cache.clears - first_clears >= kMinClears &&
          clear_pos - at < kMinBytesPerState * cache.state_len.size())
        return {Outcome::Quit, at};
      next = compute(cache, s >> shift_, b, cls[b]);
      trans = cache.trans.data();
      if (cache.clears != clears_seen) {
        clears_seen = cache.clears;
        clear_pos = at;
      }
    }
    if ((next & kSpecial) && (next >> shift_) == kQuitId && unicode_word_) {
      next = decoded_step(cache, s >> shift_, in.haystack, at, b, cls[b]);
      trans = cache.trans.data();
    }
    if (next & kSpecial) {
      const uint32_t id = next >> shift_;
      if (id == kDeadId) return result;
      if (id == kQuitId) return {Outcome::Quit, at};
    }
    if (next & kMatchTag) {
      result = {Outcome::Match, at};
      if (earliest) return result;
    }
    s = next & ~kSpecial;
    --at;
  }
  const int edge = in.start > 0 ? hay[in.start - 1] : -1;
  const uint32_t ecls = edge < 0 ? edge_class_ : cls[edge];
  uint32_t next = cache.trans[s + ecls];
  if (next == kUnknown) next = compute(cache, s >> shift_, edge, ecls);
  if ((next & kSpecial) && (next >> shift_) == kQuitId && unicode_word_)
    next = decoded_step(cache, s >> shift_, in.haystack, in.start, edge, ecls);
  if ((next & kSpecial) && (next >> shift_) == kQuitId) return {Outcome::Quit, in.start};
  if (next & kMatchTag) result = {Outcome::Match, in.start};
  return result;
}

}  // namespace rx
