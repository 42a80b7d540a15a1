// Leftmost-first search on a full DFA: scan until an output appears, then keep going only
// while the live prefix still starts at or before the best match found.
#include "rx/prefilter/aho_corasick.h"

#include <algorithm>
#include <deque>

#include "rx/prefilter/byte_search.h"

namespace rx::prefilter {

namespace {
constexpr uint32_t kNoState = UINT32_MAX;
}

AhoCorasick::AhoCorasick(const std::vector<std::string>& literals) {
  bool used[256] = {};
  for (const auto& l : literals)
    for (unsigned char c : l) used[c] = true;
  for (int b = 0; b < 256; ++b)
    if (used[b]) class_of_[b] = static_cast<uint8_t>(classes_++);
  // classes_ may reach 257 when every byte is used: keep class 0 unused then.
  if (classes_ > 256) {
    classes_ = 256;
    for (int b = 0; b < 256; ++b) class_of_[b] = static_cast<uint8_t>(b);
  }
  const uint32_t nc = classes_;
  std::vector<uint32_t> goto_;  // trie edges, by state number * nc
  auto new_state = [&](uint32_t d) {
    goto_.insert(goto_.end(), nc, kNoState);
    depth_.push_back(d);
    out_len_.push_back(0);
    out_idx_.push_back(0);
    return static_cast<uint32_t>(depth_.size() - 1);
  };
  new_state(0);
  std::vector<std::pair<uint32_t, uint32_t>> ends;  // (state, literal)
  for (uint32_t i = 0; i < literals.size(); ++i) {
    const auto& l = literals[i];
    if (l.empty()) {
      if (!empty_index_) empty_index_ = i;
      empty_all_.push_back(i);
      continue;
    }
    uint32_t s = 0;
    for (unsigned char c : l) {
      uint32_t& e = goto_[size_t{s} * nc + class_of_[c]];
      if (e == kNoState) {
        uint32_t n = new_state(depth_[s] + 1);
        goto_[size_t{s} * nc + class_of_[c]] = n;
        s = n;
      } else {
        s = e;
      }
    }
    if (out_len_[s] == 0) {
      out_len_[s] = static_cast<uint32_t>(l.size());
      out_idx_[s] = i;
    }
    ends.emplace_back(s, i);
  }
  const size_t n = depth_.size();
  std::vector<uint32_t> fail(n, 0);
  trans_.assign(n * nc, 0);
  std::deque<uint32_t> queue;
  std::vector<uint32_t> order;  // breadth-first
  for (uint32_t c = 0; c < nc; ++c) {
    uint32_t t = goto_[c];
    if (t != kNoState) {
      trans_[c] = t;
      queue.push_back(t);
    }
  }
  while (!queue.empty()) {
    uint32_t u = queue.front();
    queue.pop_front();
    order.push_back(u);
    if (out_len_[u] == 0) {
      out_len_[u] = out_len_[fail[u]];
      out_idx_[u] = out_idx_[fail[u]];
    }
    for (uint32_t c = 0; c < nc; ++c) {
      uint32_t t = goto_[size_t{u} * nc + c];
      if (t != kNoState) {
        fail[t] = trans_[size_t{fail[u]} * nc + c];
        trans_[size_t{u} * nc + c] = t;
        queue.push_back(t);
      } else {
        trans_[size_t{u} * nc + c] = trans_[size_t{fail[u]} * nc + c];
      }
    }
  }
  has_out_.resize(n);
  for (size_t st = 0; st < n; ++st) has_out_[st] = out_len_[st] != 0;
  std::sort(ends.begin(), ends.end());
  own_begin_.assign(n + 1, 0);
  for (auto [st, i] : ends) ++own_begin_[st + 1];
  for (size_t st = 0; st < n; ++st) own_begin_[st + 1] += own_begin_[st];
  for (auto [st, i] : ends) own_idx_.push_back(i);
  // Breadth-first order visits every state after its failure state.
  out_link_.assign(n, kNone);
  for (uint32_t st : order) {
    uint32_t f = fail[st];
    out_link_[st] = own_begin_[f] != own_begin_[f + 1] ? f : out_link_[f];
  }
  // Rows padded to a power of two; an entry is the next row's offset, tagged in bit 0 when
  // that state has an output, so the scan loop tests one bit per byte.
  shift_ = 1;
  while ((1u << shift_) < nc) ++shift_;
  std::vector<uint32_t> table(n << shift_, 0);
  for (size_t st = 0; st < n; ++st)
    for (uint32_t c = 0; c < nc; ++c) {
      uint32_t t = trans_[st * nc + c];
      table[(st << shift_) + c] = (t << shift_) | (has_out_[t] ? 1u : 0u);
    }
  trans_ = std::move(table);

  bool first[256] = {};
  int distinct = 0;
  for (const auto& l : literals)
    if (!l.empty() && !first[static_cast<uint8_t>(l[0])]) {
      first[static_cast<uint8_t>(l[0])] = true;
      if (distinct < 3) first_bytes_[distinct] = static_cast<uint8_t>(l[0]);
      ++distinct;
    }
  first_count_ = distinct <= 3 ? distinct : 0;
}

size_t AhoCorasick::heap_bytes() const {
  return trans_.size() * 4 + depth_.size() * 13;
}

std::optional<LiteralMatch> AhoCorasick::find_anchored(const uint8_t* hay, size_t at, size_t to) const {
  std::optional<LiteralMatch> best;
  if (empty_index_) best = LiteralMatch{at, at, *empty_index_};
  uint32_t s = 0;  // state number
  for (size_t p = at; p < to; ++p) {
    uint32_t t = trans_[(size_t{s} << shift_) + class_of_[hay[p]]] >> shift_;
    if (depth_[t] != depth_[s] + 1) break;
    s = t;
    if (out_len_[s] == depth_[s] && (!best || out_idx_[s] < best->index))
      best = LiteralMatch{at, p + 1, out_idx_[s]};
  }
  return best;
}

std::optional<LiteralMatch> AhoCorasick::find(const uint8_t* hay, size_t from, size_t to) const {
  if (from > to) return std::nullopt;
  if (empty_index_) return find_anchored(hay, from, to);
  const uint32_t* trans = trans_.data();
  const uint8_t* cls = class_of_;
  const uint32_t shift = shift_;
  uint32_t s = 0;  // tagged row offset
  size_t pos = from;
  while (true) {
    if (s == 0 && first_count_ != 0) {
      size_t n = to - pos, r;
      if (first_count_ == 1) r = find_byte(hay + pos, n, first_bytes_[0]);
      else if (first_count_ == 2) r = find_byte2(hay + pos, n, first_bytes_[0], first_bytes_[1]);
      else r = find_byte3(hay + pos, n, first_bytes_[0], first_bytes_[1], first_bytes_[2]);
      pos += r;
    }
    if (first_count_ != 0) {
      while (pos < to) {
        s = trans[s + cls[hay[pos++]]];
        if ((s & 1) || s == 0) break;
      }
    } else {
      while (pos < to) {
        s = trans[s + cls[hay[pos++]]];
        if (s & 1) break;
      }
    }
    if (s & 1) break;
    if (pos >= to) return std::nullopt;
  }
  // An output: settle which occurrence starting at or before it wins.
  uint32_t st = s >> shift;
  LiteralMatch best{pos - out_len_[st], pos, out_idx_[st]};
  s &= ~1u;
  while (pos < to) {
    s = trans[s + cls[hay[pos++]]];
    st = s >> shift;
    s &= ~1u;
    if (pos - depth_[st] > best.start) break;
    if (out_len_[st]) {
      size_t ms = pos - out_len_[st];
      if (ms < best.start || (ms == best.start && out_idx_[st] < best.index)) best = {ms, pos, out_idx_[st]};
    }
  }
  return best;
}

}  // namespace rx::prefilter
