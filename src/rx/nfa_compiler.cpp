// Thompson construction. Every fragment ends in an empty state that the next fragment is
// patched onto; the builder bypasses those states at the end. Classes of code points
// become a trie of UTF-8 byte ranges whose identical subtrees are shared, so common
// continuation-byte suffixes exist once.
#include "rx/nfa_compiler.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <unordered_map>

#include "rx/utf8_sequences.h"

namespace rx {

namespace {

struct Frag {
  StateId start;
  StateId end;  // an empty state, patched by the caller
};

class Compiler {
 public:
  explicit Compiler(const NfaCompileOptions& o) : opt_(o) {}

  std::expected<Frag, CompileError> c(const Hir& h) {
    if (b_.heap_estimate() > opt_.size_limit) return too_big();
    switch (h.kind()) {
      case HirKind::Empty: {
        StateId e = b_.add_empty();
        return Frag{e, e};
      }
      case HirKind::Literal: {
        std::string_view lit = h.literal();
        StateId end = b_.add_empty();
        StateId next = end;
        if (opt_.reverse) {
          for (unsigned char ch : lit) next = b_.add_range(ch, ch, next);
        } else {
          for (size_t i = lit.size(); i-- > 0;)
            next = b_.add_range(static_cast<uint8_t>(lit[i]), static_cast<uint8_t>(lit[i]), next);
        }
        return Frag{next, end};
      }
      case HirKind::Bytes: return byte_class(h.bytes());
      case HirKind::Codepoints: return codepoint_class(h.codepoints());
      case HirKind::Look: {
        StateId end = b_.add_empty();
        // Assertions keep their forward meaning: whoever runs a reversed program tests
        // them with the bytes on both sides of the position, as a forward search would.
        return Frag{b_.add_look(h.look(), end), end};
      }
      case HirKind::Capture: {
        const Capture& cap = h.capture();
        if (!opt_.captures || opt_.reverse) return c(cap.sub);
        auto sub = c(cap.sub);
        if (!sub) return sub;
        StateId open = b_.add_capture(2 * cap.index, sub->start);
        StateId end = b_.add_empty();
        StateId close = b_.add_capture(2 * cap.index + 1, end);
        b_.patch(sub->end, close);
        return Frag{open, end};
      }
      case HirKind::Concat: {
        auto kids = h.children();
        std::optional<Frag> acc;
        for (size_t k = 0; k < kids.size(); ++k) {
          auto f = c(kids[opt_.reverse ? kids.size() - 1 - k : k]);
          if (!f) return f;
          if (acc) {
            b_.patch(acc->end, f->start);
            acc->end = f->end;
          } else {
            acc = *f;
          }
        }
        if (!acc) {
          StateId e = b_.add_empty();
          return Frag{e, e};
        }
        return *acc;
      }
      case HirKind::Alternation: {
        if (h.properties().alternation_literal) {
          if (auto f = literal_trie(h.children())) return *f;
        }
        StateId u = b_.add_union();
        StateId end = b_.add_empty();
        for (const Hir& alt : h.children()) {
          auto f = c(alt);
          if (!f) return f;
          b_.patch(u, f->start);
          b_.patch(f->end, end);
        }
        return Frag{u, end};
      }
      case HirKind::Repetition: return repetition(h.repetition());
    }
    return too_big();
  }

  std::expected<Nfa, CompileError> finish(const Hir& tree) {
    uint32_t groups = static_cast<uint32_t>(capture_names(tree).size());
    if (groups == 0) groups = 1;
    auto body = c(tree);
    if (!body) return std::unexpected(body.error());
    StateId match = b_.add_match(0);
    StateId start;
    uint32_t slots = 0;
    if (opt_.captures && !opt_.reverse) {
      StateId close = b_.add_capture(1, match);
      b_.patch(body->end, close);
      start = b_.add_capture(0, body->start);
      slots = 2 * groups;
    } else {
      b_.patch(body->end, match);
      start = body->start;
    }
    if (b_.heap_estimate() > opt_.size_limit) return std::unexpected(too_big().error());
    return b_.build(start, slots, opt_.reverse, opt_.line_terminator);
  }

 private:
  std::unexpected<CompileError> too_big() const {
    return std::unexpected(CompileError::size_limit(opt_.size_limit));
  }

  Frag byte_class(const ByteClass& cls) {
    StateId end = b_.add_empty();
    if (cls.empty()) return Frag{b_.add_fail(), end};
    std::vector<Transition> ts;
    for (const auto& r : cls.ranges()) ts.push_back({r.lo, r.hi, end});
    return Frag{b_.add_sparse(ts), end};
  }

  // A state with these transitions, made once per distinct transition list.
  StateId shared_state(const std::vector<Transition>& ts) {
    std::string key;
    for (const auto& t : ts) {
      key.push_back(static_cast<char>(t.lo));
      key.push_back(static_cast<char>(t.hi));
      key.append(reinterpret_cast<const char*>(&t.next), sizeof t.next);
    }
    auto [it, fresh] = shared_.try_emplace(key, 0);
    if (fresh) it->second = b_.add_sparse(ts);
    return it->second;
  }

  struct TrieNode {
    struct Edge {
      uint8_t lo, hi;
      int child;  // -1: the end of the encoding
    };
    std::vector<Edge> edges;
  };

  std::expected<Frag, CompileError> codepoint_class(const CodepointClass& cls) {
    ByteClass ascii;
    if (cls.to_byte_class(ascii)) return byte_class(ascii);
    StateId end = b_.add_empty();
    if (cls.empty()) return Frag{b_.add_fail(), end};
    shared_.clear();
    std::vector<Utf8Sequence> seqs;
    for (const auto& r : cls.ranges()) {
      Utf8Sequences it(r.lo, r.hi);
      Utf8Sequence s;
      while (it.next(s)) seqs.push_back(s);
    }
    if (auto dag = build_dag(seqs)) {
      if (!opt_.reverse) return Frag{emit_forward(*dag, end), end};
      return emit_reverse(*dag, end);
    }
    // Chains with shared suffixes under one union: needed where ranges of one level overlap.
    StateId u = b_.add_union();
    for (auto s : seqs) {
      if (opt_.reverse) s.reverse();
      StateId next = end;
      for (size_t i = s.len; i-- > 0;) next = shared_state({{s.ranges[i].lo, s.ranges[i].hi, next}});
      b_.patch(u, next);
      if (b_.heap_estimate() > opt_.size_limit) break;
    }
    return Frag{u, end};
  }

  // The sequences as a trie whose identical subtrees are merged: a DAG from the root (node
  // 0 after merging is not guaranteed; `root` says which) to the end of the encoding (-1).
  struct Dag {
    std::vector<TrieNode> nodes;  // children precede parents
    int root = 0;
  };

  std::optional<Dag> build_dag(const std::vector<Utf8Sequence>& seqs) {
    std::vector<TrieNode> trie(1);
    for (const auto& s : seqs) {
      int node = 0;
      for (uint8_t i = 0; i < s.len; ++i) {
        auto& edges = trie[node].edges;
        const ByteRange r = s.ranges[i];
        const bool last = i + 1 == s.len;
        if (!edges.empty() && edges.back().lo == r.lo && edges.back().hi == r.hi && !last &&
            edges.back().child >= 0) {
          node = edges.back().child;
          continue;
        }
        if (!edges.empty() && edges.back().hi >= r.lo) return std::nullopt;
        int child = last ? -1 : static_cast<int>(trie.size());
        trie[node].edges.push_back({r.lo, r.hi, child});
        if (!last) trie.emplace_back();
        node = child;
      }
    }
    // Children are created after their parents, so a reverse sweep merges bottom up.
    Dag dag;
    std::vector<int> canon(trie.size());
    std::map<std::string, int> seen;
    for (size_t n = trie.size(); n-- > 0;) {
      TrieNode merged;
      std::string key;
      for (auto e : trie[n].edges) {
        if (e.child >= 0) e.child = canon[e.child];
        merged.edges.push_back(e);
        key.push_back(static_cast<char>(e.lo));
        key.push_back(static_cast<char>(e.hi));
        key.append(reinterpret_cast<const char*>(&e.child), sizeof e.child);
      }
      auto [it, fresh] = seen.try_emplace(key, static_cast<int>(dag.nodes.size()));
      if (fresh) dag.nodes.push_back(std::move(merged));
      canon[n] = it->second;
    }
    dag.root = canon[0];
    return dag;
  }

  StateId emit_forward(const Dag& dag, StateId end) {
    std::vector<StateId> ids(dag.nodes.size());
    for (size_t n = 0; n < dag.nodes.size(); ++n) {
      std::vector<Transition> ts;
      for (const auto& e : dag.nodes[n].edges) ts.push_back({e.lo, e.hi, e.child < 0 ? end : ids[e.child]});
      ids[n] = b_.add_sparse(ts);
    }
    return ids[dag.root];
  }

  // Every edge turned around: from the end of the encoding back to the root. The place
  // after each node (and the end) is one state over the edges that enter it: a sparse
  // state when their ranges are disjoint. Where they overlap (continuation bytes read back
  // from the ends of many encodings), the ranges are cut into disjoint pieces, a piece
  // that leads back to several places leading to a union of them, unless a union of one
  // range state per edge is smaller. A union and a state per edge everywhere would triple
  // the reversed program of a Unicode class, which a long list of patterns holds
  // thousands of times.
  Frag emit_reverse(const Dag& dag, StateId exit) {
    constexpr size_t S = sizeof(NfaState), T = sizeof(Transition), A = sizeof(StateId);
    const size_t end = dag.nodes.size();  // the end of the encoding
    std::vector<std::vector<Transition>> entering(end + 1);
    for (size_t n = 0; n < end; ++n)
      for (const auto& e : dag.nodes[n].edges)
        entering[e.child < 0 ? end : static_cast<size_t>(e.child)].push_back({e.lo, e.hi, static_cast<StateId>(n)});
    std::vector<StateId> place(end + 1, kDeadState);
    place[dag.root] = exit;
    std::map<std::vector<StateId>, StateId> unions;  // of these places
    struct Piece {
      uint8_t lo, hi;
      std::vector<StateId> to;
    };
    std::vector<Piece> pieces;
    // Parents come after their children, so from the last node down every edge's source
    // has its state before the node it enters; the end comes last.
    auto make = [&](size_t n) {
      const auto& in = entering[n];
      bool cut[257] = {};
      for (const auto& t : in) cut[t.lo] = cut[t.hi + 1] = true;
      pieces.clear();
      size_t cost = S;  // of the pieces
      for (int lo = 0; lo < 256;) {
        int hi = lo;
        while (hi < 255 && !cut[hi + 1]) ++hi;
        std::vector<StateId> to;
        for (const auto& t : in)
          if (t.lo <= lo && hi <= t.hi) to.push_back(place[t.next]);
        std::sort(to.begin(), to.end());
        to.erase(std::unique(to.begin(), to.end()), to.end());
        if (!to.empty()) {
          if (!pieces.empty() && pieces.back().to == to && pieces.back().hi + 1 == lo) {
            pieces.back().hi = static_cast<uint8_t>(hi);
          } else {
            cost += T;
            if (to.size() > 1 && !unions.count(to)) cost += S + to.size() * A;
            pieces.push_back({static_cast<uint8_t>(lo), static_cast<uint8_t>(hi), std::move(to)});
          }
        }
        lo = hi + 1;
      }
      const bool overlap = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.to.size() > 1; });
      if (overlap && S + in.size() * (S + A) < cost) {
        place[n] = b_.add_union();
        for (const auto& t : in) b_.patch(place[n], b_.add_range(t.lo, t.hi, place[t.next]));
        return;
      }
      std::vector<Transition> ts;
      for (auto& p : pieces) {
        StateId to = p.to[0];
        if (p.to.size() > 1) {
          auto [it, fresh] = unions.try_emplace(p.to, 0);
          if (fresh) {
            it->second = b_.add_union();
            for (StateId x : p.to) b_.patch(it->second, x);
          }
          to = it->second;
        }
        ts.push_back({p.lo, p.hi, to});
      }
      place[n] = b_.add_sparse(ts);
    };
    for (size_t n = end; n-- > 0;)
      if (static_cast<int>(n) != dag.root) make(n);
    make(end);
    return Frag{place[end], exit};
  }

  // An alternation of literals as a trie, so that a search follows one path instead of a
  // thread per literal. Leftmost-first order survives as long as, wherever one literal ends
  // inside the trie, the literals that extend it all come before it or all after it; a
  // reversed program is never asked for order. None when the order cannot be kept.
  std::optional<Frag> literal_trie(std::span<const Hir> alts) {
    struct Node {
      std::vector<std::pair<uint8_t, uint32_t>> kids;
      int64_t end = -1;  // the literal that ends here, first of its duplicates
      int64_t lo = INT64_MAX, hi = -1;  // literal indexes below this node, own end excluded
    };
    std::vector<Node> nodes(1);
    for (size_t i = 0; i < alts.size(); ++i) {
      std::string lit(alts[i].literal());
      if (opt_.reverse) std::reverse(lit.begin(), lit.end());
      uint32_t n = 0;
      for (unsigned char ch : lit) {
        uint32_t next = UINT32_MAX;
        for (auto& [b, k] : nodes[n].kids)
          if (b == ch) next = k;
        if (next == UINT32_MAX) {
          next = static_cast<uint32_t>(nodes.size());
          nodes[n].kids.emplace_back(ch, next);
          nodes.emplace_back();
        }
        n = next;
      }
      if (nodes[n].end < 0) nodes[n].end = static_cast<int64_t>(i);
    }
    // Children come after their parents: sweep backwards to gather the index ranges.
    for (size_t n = nodes.size(); n-- > 0;) {
      for (auto [b, k] : nodes[n].kids) {
        const Node& kid = nodes[k];
        int64_t klo = kid.lo, khi = kid.hi;
        if (kid.end >= 0) klo = std::min(klo, kid.end), khi = std::max(khi, kid.end);
        nodes[n].lo = std::min(nodes[n].lo, klo);
        nodes[n].hi = std::max(nodes[n].hi, khi);
      }
      const Node& node = nodes[n];
      if (!opt_.reverse && node.end >= 0 && !node.kids.empty() && node.lo < node.end && node.hi > node.end)
        return std::nullopt;
    }
    StateId exit = b_.add_empty();
    std::vector<StateId> ids(nodes.size());
    for (size_t n = nodes.size(); n-- > 0;) {
      Node& node = nodes[n];
      if (node.kids.empty()) {
        ids[n] = exit;
        continue;
      }
      std::sort(node.kids.begin(), node.kids.end());
      std::vector<Transition> ts;
      for (auto [b, k] : node.kids) ts.push_back({b, b, ids[k]});
      StateId step = b_.add_sparse(ts);
      if (node.end < 0) {
        ids[n] = step;
        continue;
      }
      StateId u = b_.add_union();
      if (opt_.reverse || node.end < node.lo) {
        b_.patch(u, exit);
        b_.patch(u, step);
      } else {
        b_.patch(u, step);
        b_.patch(u, exit);
      }
      ids[n] = u;
    }
    return Frag{ids[0], exit};
  }

  // A union's two ways out in priority order: into the repeated part first when greedy.
  void patch_choice(StateId u, StateId repeat, StateId skip, bool greedy) {
    b_.patch(u, greedy ? repeat : skip);
    b_.patch(u, greedy ? skip : repeat);
  }

  std::expected<Frag, CompileError> repetition(const Repetition& rep) {
    // min copies, then either a loop on the last one or (max - min) nested optionals.
    std::optional<Frag> acc;
    auto append = [&](Frag f) {
      if (acc) {
        b_.patch(acc->end, f.start);
        acc->end = f.end;
      } else {
        acc = f;
      }
    };
    const uint32_t min = rep.min;
    if (!rep.max) {
      if (min == 0 && rep.sub.properties().min_len == 0) {
        // x* as (x+)? when x matches empty: the first iteration then records its groups
        // before the loop is cut at its own start.
        Repetition plus{1, std::nullopt, rep.greedy, rep.sub};
        auto f = repetition(plus);
        if (!f) return f;
        StateId u = b_.add_union();
        StateId exit = b_.add_empty();
        patch_choice(u, f->start, exit, rep.greedy);
        b_.patch(f->end, exit);
        return Frag{u, exit};
      }
      if (min == 0) {
        StateId u = b_.add_union();
        StateId exit = b_.add_empty();
        auto f = c(rep.sub);
        if (!f) return f;
        patch_choice(u, f->start, exit, rep.greedy);
        b_.patch(f->end, u);
        return Frag{u, exit};
      }
      for (uint32_t i = 0; i + 1 < min; ++i) {
        auto f = c(rep.sub);
        if (!f) return f;
        append(*f);
      }
      auto last = c(rep.sub);
      if (!last) return last;
      StateId u = b_.add_union();
      StateId exit = b_.add_empty();
      b_.patch(last->end, u);
      patch_choice(u, last->start, exit, rep.greedy);
      append(Frag{last->start, exit});
      return *acc;
    }
    const uint32_t max = *rep.max;
    for (uint32_t i = 0; i < min; ++i) {
      auto f = c(rep.sub);
      if (!f) return f;
      append(*f);
    }
    if (max > min) {
      StateId exit = b_.add_empty();
      for (uint32_t i = min; i < max; ++i) {
        StateId u = b_.add_union();
        auto f = c(rep.sub);
        if (!f) return f;
        patch_choice(u, f->start, exit, rep.greedy);
        append(Frag{u, f->end});
      }
      b_.patch(acc->end, exit);
      acc->end = exit;
    }
    if (!acc) {
      StateId e = b_.add_empty();
      return Frag{e, e};
    }
    return *acc;
  }

  NfaCompileOptions opt_;
  NfaBuilder b_;
  std::map<std::string, StateId> shared_;

  friend class SizeBound;
};

// Follows the compiler's accounting node by node.
class SizeBound {
 public:
  explicit SizeBound(const NfaCompileOptions& o) : opt_(o) {}

  uint64_t of(const Hir& h) {
    // Leaves cost little to weigh again; an inner node is weighed once, so that a tree
    // whose nodes share sub-trees many times over is not walked path by path.
    switch (h.kind()) {
      case HirKind::Repetition:
      case HirKind::Capture:
      case HirKind::Concat:
      case HirKind::Alternation: break;
      default: return compute(h);
    }
    auto& memo = memo_[counted_ ? 1 : 0];
    auto it = memo.find(h.identity());
    if (it != memo.end()) return it->second;
    const uint64_t v = compute(h);
    memo.emplace(h.identity(), v);
    return v;
  }

 private:
  static constexpr uint64_t S = sizeof(NfaState), T = sizeof(Transition), A = sizeof(StateId);

  static uint64_t add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
  static uint64_t mul(uint64_t a, uint64_t b) {
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
  }

  static uint64_t byte_class(const ByteClass& cls) {
    if (cls.empty()) return 2 * S;
    return S + (cls.ranges().size() == 1 ? S : S + cls.ranges().size() * T);
  }

  uint64_t compute(const Hir& h) {
    switch (h.kind()) {
      case HirKind::Empty: return S;
      case HirKind::Literal: return S + h.literal().size() * S;
      case HirKind::Bytes: return byte_class(h.bytes());
      case HirKind::Codepoints: {
        ByteClass ascii;
        if (h.codepoints().to_byte_class(ascii)) return byte_class(ascii);
        // Shared encodings make the count of a class hard to foretell: compile it alone,
        // once for every class of the same members. That costs as much as compiling it
        // (a millisecond for \w), so only where a count multiplies it; elsewhere its
        // one state is bound enough.
        if (!counted_) return S;
        const auto ranges = h.codepoints().ranges();
        std::string key(reinterpret_cast<const char*>(ranges.data()), ranges.size_bytes());
        auto [it, fresh] = classes_.try_emplace(std::move(key), 0);
        if (!fresh) return it->second;
        Compiler scratch(opt_);
        const uint64_t before = scratch.b_.heap_estimate();
        (void)scratch.codepoint_class(h.codepoints());
        return it->second = scratch.b_.heap_estimate() - before;
      }
      case HirKind::Look: return 2 * S;
      case HirKind::Capture: return add(of(h.capture().sub), opt_.captures && !opt_.reverse ? 3 * S : 0);
      case HirKind::Concat: {
        uint64_t n = 0;
        for (const Hir& k : h.children()) n = add(n, of(k));
        return h.children().empty() ? S : n;
      }
      case HirKind::Alternation: {
        if (h.properties().alternation_literal) {
          size_t longest = 0;
          for (const Hir& k : h.children()) longest = std::max(longest, k.literal().size());
          return (longest + 1) * S;
        }
        uint64_t n = 2 * S;
        for (const Hir& k : h.children()) n = add(n, add(of(k), A));
        return n;
      }
      case HirKind::Repetition: {
        const Repetition& rep = h.repetition();
        const bool outer = counted_;
        counted_ = counted_ || rep.min > 1 || (rep.max && *rep.max > 1);
        const uint64_t sub = of(rep.sub);
        counted_ = outer;
        const uint64_t loop = 2 * S + 2 * A;
        if (!rep.max) {
          if (rep.min == 0 && rep.sub.properties().min_len == 0) return add(add(sub, loop), loop);
          return add(mul(std::max<uint32_t>(rep.min, 1), sub), loop);
        }
        uint64_t n = mul(rep.min, sub);
        if (*rep.max > rep.min) n = add(n, add(S, mul(*rep.max - rep.min, add(sub, S + 2 * A))));
        return rep.min == 0 && *rep.max == 0 ? S : n;
      }
    }
    return 0;
  }

  NfaCompileOptions opt_;
  bool counted_ = false;  // inside a repetition that makes copies of its sub-tree
  std::unordered_map<const void*, uint64_t> memo_[2];  // by counted_
  std::unordered_map<std::string, uint64_t> classes_;
};

}  // namespace

uint64_t nfa_size_lower_bound(const Hir& tree, const NfaCompileOptions& options) {
  return SizeBound(options).of(tree);
}

std::expected<Nfa, CompileError> compile_nfa(const Hir& tree, const NfaCompileOptions& options) {
  Compiler c(options);
  return c.finish(tree);
}

}  // namespace rx
