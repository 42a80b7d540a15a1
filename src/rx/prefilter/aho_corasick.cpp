// Building the automaton without a full transition table (a trie grown from the literals in
// sorted order, then numbered breadth first), and the leftmost-first search: scan until an
// occurrence ends, then go on only while the live prefix still starts at or before the best
// one found.
#include "rx/prefilter/aho_corasick.h"

#include <algorithm>
#include <type_traits>

#include "rx/check.h"
#include "rx/nfa_look.h"
#include "rx/utf8.h"
#include "simd/byte_search.h"

namespace rx::prefilter {

using simd::find_byte;
using simd::find_byte2;
using simd::find_byte3;

namespace {

// Rows of transitions for as many states as fit, nearest the root first: a whole DFA for
// a small set, the states a search spends most of its time in for a large one. The budget
// grows with the automaton, since every page of rows is a page fault at start-up, which a
// list of a thousand words would otherwise spend most of its compile time on; 64 bytes a
// state (rows for a quarter of the states of identifiers) keep its search near a DFA's.
constexpr size_t kDenseMinBytes = size_t{256} << 10, kDenseMaxBytes = size_t{4} << 20;
constexpr size_t kDenseBytesPerState = 64;

// The flag bit of an edge label of type C.
template <class C>
constexpr C kOut = static_cast<C>(C{1} << (8 * sizeof(C) - 1));

}  // namespace

// The literals as the builder reads them: class by class, copied into one buffer, so that
// sorting and walking them in sorted order stay within it.
template <class C>
class AhoCorasick::Source {
 public:
  // Plain literals are read once: their bytes, which bytes occur, which begin literals.
  explicit Source(std::span<const std::string_view> plain) : plain_(plain), is_plain_(true) {
    begin_.reserve(plain.size() + 1);
    for (const auto& l : plain) {
      begin_.push_back(cls_.size());
      if (!l.empty()) first_[static_cast<uint8_t>(l[0])] = true;
      for (unsigned char c : l) {
        cls_.push_back(c);
        used_[c] = true;
      }
    }
    begin_.push_back(cls_.size());
  }
  const bool* used() const { return used_; }
  const bool* first() const { return first_; }
  // Bytes become their classes.
  void map_bytes(const uint32_t* byte_class) {
    for (auto& c : cls_) c = static_cast<C>(byte_class[c]);
    key_bits_ = std::any_of(byte_class, byte_class + 256, [](uint32_t c) { return c > 0xFF; }) ? 16 : 8;
  }
  explicit Source(const LiteralSet& set) : set_(&set) {
    cls_.reserve(set.total_units());
    begin_.reserve(set.size() + 1);
    for (const auto& l : set.literals()) {
      begin_.push_back(cls_.size());
      for (uint32_t u : l) cls_.push_back(static_cast<C>(u + 1));
    }
    begin_.push_back(cls_.size());
    const size_t classes = set.units().size() + 1;
    key_bits_ = classes <= 0xFF ? 8 : classes <= 0xFFFF ? 16 : 32;
  }

  size_t count() const { return begin_.size() - 1; }
  size_t length(size_t i) const { return begin_[i + 1] - begin_[i]; }
  uint32_t cls(size_t i, size_t k) const { return cls_[begin_[i] + k]; }
  // Classes in one sorting key.
  size_t per_key() const { return 64 / key_bits_; }
  // The classes of chunk `chunk` packed into a number, so that keys order literals as
  // their classes do (class 0 is never used: a literal that ends sorts first), or tie.
  uint64_t key(size_t i, size_t chunk) const {
    uint64_t k = 0;
    const size_t per = per_key();
    for (size_t j = chunk * per; j < (chunk + 1) * per; ++j)
      k = (k << key_bits_) | (j < length(i) ? cls(i, j) : 0);
    return k;
  }
  // One way of writing unit k of literal i.
  std::string_view rep(size_t i, size_t k) const {
    return is_plain_ ? plain_[i].substr(k, 1)
                  : std::string_view(set_->units()[set_->literals()[i][k]][0]);
  }

 private:
  std::span<const std::string_view> plain_;
  bool is_plain_ = false;
  const LiteralSet* set_ = nullptr;
  std::vector<C> cls_;
  std::vector<size_t> begin_;
  uint32_t key_bits_ = 8;  // what the largest class needs
  bool used_[256] = {}, first_[256] = {};
};

void AhoCorasick::make_alphabet_plain(const bool* used, const bool* first) {
  classes_ = 1;
  for (int b = 0; b < 256; ++b)
    if (used[b]) byte_class_[b] = classes_++;
  int distinct = 0;
  for (int b = 0; b < 256; ++b)
    if (first[b]) {
      if (distinct < 3) first_bytes_[distinct] = static_cast<uint8_t>(b);
      ++distinct;
    }
  first_count_ = distinct <= 3 ? distinct : 0;
}

void AhoCorasick::make_alphabet_units(const LiteralSet& set) {
  const auto units = set.units();
  classes_ = static_cast<uint32_t>(units.size()) + 1;
  decode_ = !set.single_bytes();
  for (uint32_t u = 0; u < units.size(); ++u) {
    for (const std::string& e : units[u]) {
      const auto lead = static_cast<uint8_t>(e[0]);
      if (e.size() == 1 && !(decode_ && lead >= 0x80)) {
        byte_class_[lead] = u + 1;
        continue;
      }
      auto d = decode_utf8(e);
      RX_CHECK(decode_ && d && d->len == e.size(), "a unit encoding is not one character");
      cp_class_.emplace_back(d->cp, u + 1);
    }
  }
  std::sort(cp_class_.begin(), cp_class_.end());
  if (decode_) {
    for (const auto& [cp, c] : cp_class_) {
      char buf[4];
      encode_utf8(cp, buf);
      byte_class_[static_cast<uint8_t>(buf[0])] = classes_;
    }
  }
  bool first[256] = {};
  int distinct = 0;
  for (const auto& l : set.literals()) {
    if (l.empty()) continue;
    for (const std::string& e : units[l[0]])
      if (!first[static_cast<uint8_t>(e[0])]) {
        first[static_cast<uint8_t>(e[0])] = true;
        if (distinct < 3) first_bytes_[distinct] = static_cast<uint8_t>(e[0]);
        ++distinct;
      }
  }
  first_count_ = distinct <= 3 ? distinct : 0;
}

AhoCorasick::AhoCorasick(std::span<const std::string_view> literals, const Bounds& bounds, uint32_t dense_rows) {
  Source<uint16_t> src(literals);
  make_alphabet_plain(src.used(), src.first());
  src.map_bytes(byte_class_);
  build(src, bounds, dense_rows);
}

AhoCorasick::AhoCorasick(const LiteralSet& set, const Bounds& bounds, uint32_t dense_rows) {
  RX_CHECK(bounds.fits(set), "literal units that the start bound tells apart");
  make_alphabet_units(set);
  RX_CHECK(set.units().size() + 2 < kOut<uint32_t>, "too many units for a literal automaton");
  wide_labels_ = set.units().size() + 2 >= kOut<uint16_t>;
  if (wide_labels_) build(Source<uint32_t>(set), bounds, dense_rows);
  else build(Source<uint16_t>(set), bounds, dense_rows);
}

template <>
std::vector<uint16_t>& AhoCorasick::labels<uint16_t>() {
  return label16_;
}
template <>
std::vector<uint32_t>& AhoCorasick::labels<uint32_t>() {
  return label32_;
}

template <class C>
void AhoCorasick::build(const Source<C>& src, const Bounds& bounds, uint32_t dense_rows) {
  bounds_ = bounds;
  // Literals in order of their classes (then of their index): a literal's trie path then
  // shares a prefix only with the one before it, and children come in class order, so
  // the trie grows along one path without any lookup.
  std::vector<uint32_t> order;
  order.reserve(src.count());
  for (uint32_t i = 0; i < src.count(); ++i) {
    if (src.length(i) != 0) {
      order.push_back(i);
      continue;
    }
    RX_CHECK(bounds_.empty(), "bounded literal set with an empty literal");
    if (!empty_index_) empty_index_ = i;
    empty_all_.push_back(i);
  }
  {
    // Sorted by keys of a few classes at a time, each run of equal keys then by the next
    // few: comparisons stay between numbers instead of visiting the literals.
    std::vector<std::pair<uint64_t, uint32_t>> keyed;
    keyed.reserve(order.size());
    for (uint32_t i : order) keyed.emplace_back(src.key(i, 0), i);
    struct Run {
      size_t lo, hi, chunk;
    };
    std::vector<Run> runs{{0, keyed.size(), 0}};
    while (!runs.empty()) {
      const Run r = runs.back();
      runs.pop_back();
      if (r.chunk != 0)
        for (size_t k = r.lo; k < r.hi; ++k) keyed[k].first = src.key(keyed[k].second, r.chunk);
      std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(r.lo), keyed.begin() + static_cast<std::ptrdiff_t>(r.hi));
      for (size_t a = r.lo; a < r.hi;) {
        // Equal keys mean literals equal so far; they need more keys when one goes on.
        size_t b = a + 1, longest = src.length(keyed[a].second);
        for (; b < r.hi && keyed[b].first == keyed[a].first; ++b)
          longest = std::max(longest, src.length(keyed[b].second));
        if (b - a > 1 && longest > (r.chunk + 1) * src.per_key()) runs.push_back({a, b, r.chunk + 1});
        a = b;
      }
    }
    for (size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].second;
  }
  // The trie, numbered as built: depth first, each node after its parent and after its
  // earlier siblings' subtrees. Among nodes of one depth that is the order of their
  // texts, so breadth-first numbers follow from depths alone.
  const bool need_lit = bounds_.start.has_value();
  size_t total = 1;
  for (uint32_t i : order) total += src.length(i);
  std::vector<C> label;
  std::vector<uint32_t> depth, nchild, own, lit_of;
  label.reserve(total);
  depth.reserve(total);
  nchild.reserve(total);
  own.reserve(total);
  if (need_lit) lit_of.reserve(total);
  label.push_back(0);
  depth.push_back(0);
  nchild.push_back(0);
  own.push_back(kNone);
  if (need_lit) lit_of.push_back(kNone);
  std::vector<uint32_t> path{0};  // the previous literal's nodes, by depth
  std::vector<std::pair<uint32_t, uint32_t>> dups;
  uint32_t prev = kNone;
  for (uint32_t i : order) {
    const size_t len = src.length(i);
    size_t common = 0;
    if (prev != kNone) {
      const size_t lp = src.length(prev);
      while (common < len && common < lp && src.cls(i, common) == src.cls(prev, common)) ++common;
    }
    path.resize(common + 1);
    for (size_t k = common; k < len; ++k) {
      const auto next = static_cast<uint32_t>(label.size());
      RX_CHECK(next < (1u << 30), "literal automaton too large");
      ++nchild[path.back()];
      label.push_back(static_cast<C>(src.cls(i, k)));
      depth.push_back(static_cast<uint32_t>(k + 1));
      nchild.push_back(0);
      own.push_back(kNone);
      if (need_lit) lit_of.push_back(i);
      path.push_back(next);
    }
    const uint32_t node = path.back();
    if (own[node] == kNone) own[node] = i;
    else dups.emplace_back(node, i);
    prev = i;
  }
  std::vector<uint32_t>().swap(order);
  const auto n = static_cast<uint32_t>(label.size());

  // Breadth-first numbers: by depth, then in the order built. Each state's children then
  // form one run of numbers, right after those of the states before it.
  std::vector<uint32_t> level(2, 0);
  for (uint32_t x = 0; x < n; ++x) {
    if (depth[x] + 2 > level.size()) level.resize(depth[x] + 2, 0);
    ++level[depth[x] + 1];
  }
  for (size_t d = 1; d < level.size(); ++d) level[d] += level[d - 1];
  std::vector<uint32_t> bfs_of(n);
  for (uint32_t x = 0; x < n; ++x) bfs_of[x] = level[depth[x]]++;
  std::vector<uint32_t>().swap(level);
  // Each array is renumbered and its trie-numbered form dropped at once, so that the two
  // numberings never stand in memory side by side in full.
  auto renumber = [&](auto& from, auto& to) {
    to.resize(from.size());
    for (uint32_t x = 0; x < from.size(); ++x) to[bfs_of[x]] = from[x];
    std::remove_reference_t<decltype(from)>().swap(from);
  };
  std::vector<C>& lab = labels<C>();
  renumber(label, lab);
  renumber(depth, depth_);
  renumber(own, own_);
  std::vector<uint32_t> lit;
  renumber(lit_of, lit);
  nodes_.assign(n + 1, Node{});
  for (uint32_t x = 0; x < n; ++x) nodes_[bfs_of[x] + 1].child_begin = nchild[x];
  std::vector<uint32_t>().swap(nchild);
  nodes_[0].child_begin = 1;
  for (uint32_t u = 0; u < n; ++u) nodes_[u + 1].child_begin += nodes_[u].child_begin;
  nodes_[n].child_begin = n;
  for (auto& [st, i] : dups) duplicates_.emplace_back(bfs_of[st], i);
  std::sort(duplicates_.begin(), duplicates_.end());
  std::vector<uint32_t>().swap(bfs_of);

  // Dense rows for a prefix of the breadth-first order: every state of a small automaton,
  // else those nearest the root. A row resolves failures, so it is one load per byte.
  const uint32_t width = classes_ + (decode_ ? 1 : 0);
  shift_ = 2;
  while ((1u << shift_) < width) ++shift_;
  const size_t row_bytes = sizeof(uint32_t) << shift_;
  size_t rows = std::clamp(size_t{n} * kDenseBytesPerState, kDenseMinBytes, kDenseMaxBytes) / row_bytes;
  if (dense_rows != 0) rows = dense_rows;
  dense_count_ = static_cast<uint32_t>(std::clamp<size_t>(rows, 1, n));
  // Every entry a search can read is written below; the columns past the classes are not.
  dense_size_ = size_t{dense_count_} << shift_;
  dense_ = std::make_unique_for_overwrite<uint32_t[]>(dense_size_);

  // Whether the start bound holds where the suffix state f begins inside the text of v:
  // the characters around that place all lie in v's text, the first depth_[v] units of
  // the literal that made v.
  std::string window;
  auto holds_inside = [&](uint32_t v, uint32_t f) {
    if (!bounds_.start) return true;
    const size_t o = depth_[v] - depth_[f];
    window.clear();
    for (size_t k = o >= 4 ? o - 4 : 0; k < o; ++k) window.append(src.rep(lit[v], k));
    const size_t at = window.size();
    for (size_t k = o; k < depth_[v] && k < o + 4; ++k) window.append(src.rep(lit[v], k));
    return look_matches(*bounds_.start, window, at, bounds_.line_terminator);
  };
  // Failure links (the longest proper suffix of a state's text that is a state) in
  // breadth-first order, each from its parent's, through the rows built so far; then the
  // parent's own row.
  chain_.assign(n, kNone);
  for (uint32_t u = 0; u < n; ++u) {
    for (uint32_t v = nodes_[u].child_begin; v < nodes_[u + 1].child_begin; ++v) {
      if (u != 0) {
        uint32_t x = nodes_[u].fail;
        const uint32_t c = lab[v];
        uint32_t y = kNone;
        while (x >= dense_count_ && (y = child(x, c)) == kNone) x = nodes_[x].fail;
        nodes_[v].fail = y != kNone ? y : untag(dense_[(size_t{x} << shift_) + c]);
        const uint32_t f = nodes_[v].fail;
        if (f != 0) chain_[v] = own_[f] != kNone && holds_inside(v, f) ? f : chain_[f];
      }
      if (own_[v] != kNone || chain_[v] != kNone) lab[v] |= kOut<C>;
    }
    if (u < dense_count_) {
      uint32_t* row = dense_.get() + (size_t{u} << shift_);
      if (u == 0) std::fill_n(row, classes_, 0);
      else std::copy_n(dense_.get() + (size_t{nodes_[u].fail} << shift_), classes_, row);
      for (uint32_t v = nodes_[u].child_begin; v < nodes_[u + 1].child_begin; ++v)
        row[lab[v] & ~kOut<C>] = tagged(v);
      if (decode_) row[classes_] = kDecodeMark;
    }
  }
  std::vector<uint32_t>().swap(lit);
  min_sub_.assign(n, kNone);
  for (uint32_t u = n; u-- > 0;)
    for (uint32_t v = nodes_[u].child_begin; v < nodes_[u + 1].child_begin; ++v)
      min_sub_[u] = std::min({min_sub_[u], own_[v], min_sub_[v]});
}

uint32_t AhoCorasick::tagged(uint32_t id) const {
  const uint32_t out = wide_labels_ ? label32_[id] >> 31 : label16_[id] >> 15u;
  return id < dense_count_ ? (id << shift_) | out : (id << 2) | 2 | out;
}

uint32_t AhoCorasick::child(uint32_t id, uint32_t cls) const {
  return wide_labels_ ? child_in(label32_.data(), id, cls) : child_in(label16_.data(), id, cls);
}

template <class L>
uint32_t AhoCorasick::child_in(const L* labels, uint32_t id, uint32_t cls) const {
  const L* lo = labels + nodes_[id].child_begin;
  const L* hi = labels + nodes_[id + 1].child_begin;
  constexpr L kClass = static_cast<L>(~kOut<L>);
  if (hi - lo <= 8) {
    for (const L* p = lo; p < hi; ++p)
      if ((*p & kClass) == cls) return static_cast<uint32_t>(p - labels);
    return kNone;
  }
  const L* p = std::lower_bound(lo, hi, cls, [](L l, uint32_t c) { return (l & kClass) < c; });
  return p != hi && (*p & kClass) == cls ? static_cast<uint32_t>(p - labels) : kNone;
}

uint32_t AhoCorasick::step(uint32_t id, uint32_t cls) const {
  while (id >= dense_count_) {
    const uint32_t y = child(id, cls);
    if (y != kNone) return tagged(y);
    id = nodes_[id].fail;
  }
  return dense_[(size_t{id} << shift_) + cls];
}

uint32_t AhoCorasick::decode_class(const uint8_t* hay, size_t pos, size_t to, size_t& len) const {
  uint32_t cp;
  len = 1;
  if (!decode_utf8_at(hay + pos, to - pos, cp)) return 0;
  len = static_cast<size_t>(utf8_len(cp));
  auto it = std::lower_bound(cp_class_.begin(), cp_class_.end(), std::make_pair(static_cast<char32_t>(cp), 0u));
  return it != cp_class_.end() && it->first == cp ? it->second : 0;
}

size_t AhoCorasick::start_of(const uint8_t* hay, size_t end, uint32_t units, size_t multi_end) const {
  // Since the last character of several bytes every class read was one byte.
  if (!decode_ || end - units >= multi_end) return end - units;
  size_t q = end;
  for (uint32_t k = 0; k < units; ++k) {
    --q;
    while ((hay[q] & 0xC0) == 0x80) --q;
  }
  return q;
}

std::optional<LiteralMatch> AhoCorasick::occurrence(std::string_view hay, uint32_t id, size_t end,
                                                    size_t multi_end) const {
  if (!bounds_.end_ok(hay, end)) return std::nullopt;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  if (own_[id] != kNone) {
    const size_t s = start_of(h, end, depth_[id], multi_end);
    if (bounds_.start_ok(hay, s)) return LiteralMatch{s, end, own_[id]};
  }
  const uint32_t c = chain_[id];
  if (c == kNone) return std::nullopt;
  return LiteralMatch{start_of(h, end, depth_[c], multi_end), end, own_[c]};
}

size_t AhoCorasick::heap_bytes() const {
  return nodes_.capacity() * sizeof(Node) + (depth_.capacity() + own_.capacity() + chain_.capacity() +
          min_sub_.capacity() + dense_size_) * sizeof(uint32_t) +
         label16_.capacity() * sizeof(uint16_t) + label32_.capacity() * sizeof(uint32_t) + duplicates_.capacity() * sizeof(duplicates_[0]) +
         cp_class_.capacity() * sizeof(cp_class_[0]);
}

std::optional<LiteralMatch> AhoCorasick::find_anchored(std::string_view hay, size_t at, size_t to) const {
  if (to > hay.size()) to = hay.size();
  if (at > to || !bounds_.start_ok(hay, at)) return std::nullopt;
  std::optional<LiteralMatch> best;
  if (empty_index_) best = LiteralMatch{at, at, *empty_index_};
  if (depth_.size() <= 1) return best;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  uint32_t id = 0;
  for (size_t pos = at; pos < to;) {
    size_t len = 1;
    uint32_t c = byte_class_[h[pos]];
    if (decode_ && c == classes_) c = decode_class(h, pos, to, len);
    if (c == 0) break;
    const uint32_t y = child(id, c);
    if (y == kNone) break;
    id = y;
    pos += len;
    if (own_[id] != kNone && (!best || own_[id] < best->index) && bounds_.end_ok(hay, pos))
      best = LiteralMatch{at, pos, own_[id]};
    if (best && min_sub_[id] > best->index) break;
  }
  return best;
}

std::optional<LiteralMatch> AhoCorasick::find(std::string_view hay, size_t from, size_t to) const {
  if (to > hay.size()) to = hay.size();
  if (from > to) return std::nullopt;
  if (empty_index_) return find_anchored(hay, from, to);
  if (depth_.size() <= 1) return std::nullopt;
  const auto* h = reinterpret_cast<const uint8_t*>(hay.data());
  const uint32_t* dense = dense_.get();
  const uint32_t* cls = byte_class_;
  const uint32_t decode_column = decode_ ? classes_ : UINT32_MAX;
  uint32_t t = 0;  // tagged state: the root
  size_t pos = from;
  size_t multi_end = 0;
  std::optional<LiteralMatch> best;
  while (true) {
    if (!best && !(t & 3)) {
      if (t == 0 && first_count_ != 0) {
        size_t n = to - pos, r;
        if (first_count_ == 1) r = find_byte(h + pos, n, first_bytes_[0]);
        else if (first_count_ == 2) r = find_byte2(h + pos, n, first_bytes_[0], first_bytes_[1]);
        else r = find_byte3(h + pos, n, first_bytes_[0], first_bytes_[1], first_bytes_[2]);
        pos += r;
      }
      // Within dense states with nothing to report, one load per byte.
      if (first_count_ != 0) {
        while (pos < to) {
          const uint32_t next = dense[t + cls[h[pos]]];
          if ((next & 3) || next == 0) break;
          t = next;
          ++pos;
        }
      } else {
        while (pos < to) {
          const uint32_t next = dense[t + cls[h[pos]]];
          if (next & 3) break;
          t = next;
          ++pos;
        }
      }
      if (pos >= to) return best;
      const uint32_t next = dense[t + cls[h[pos]]];
      if (next == 0) {
        // Back at the root: skip to the next possible first byte.
        t = 0;
        ++pos;
        continue;
      }
    }
    if (pos >= to) return best;
    size_t len = 1;
    uint32_t c = cls[h[pos]];
    if (c == decode_column) {
      c = decode_class(h, pos, to, len);
      if (c != 0 && len > 1) multi_end = pos + len;
    }
    t = step(untag(t), c);
    pos += len;
    const uint32_t id = untag(t);
    if (t & 1) {
      auto m = occurrence(hay, id, pos, multi_end);
      if (m && (!best || m->start < best->start || (m->start == best->start && m->index < best->index))) best = m;
    }
    if (best) {
      // Done once no occurrence still possible can start earlier, or as early with an
      // earlier literal.
      const size_t live = start_of(h, pos, depth_[id], multi_end);
      if (live > best->start || (live == best->start && min_sub_[id] > best->index)) return best;
    }
  }
}

}  // namespace rx::prefilter
