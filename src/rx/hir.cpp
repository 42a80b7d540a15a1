// Smart constructors, properties, equality and teardown of the high-level tree.
#include "rx/hir.h"

#include <limits>
#include <utility>

#include "rx/check.h"
#include "rx/utf8.h"

namespace rx {

namespace detail {

// Gives the code here access to a handle's node pointer and builds a Hir from finished parts. The
// node is created const, so its properties must be complete before make is called.
struct HirAccess {
  static std::shared_ptr<const HirNode>& node(Hir& h) { return h.node_; }
  static Hir make(HirKind kind, Properties props, decltype(HirNode::payload) payload) {
    return Hir(std::make_shared<const HirNode>(kind, props, std::move(payload)));
  }
};

// Moves the children of `n` out into `stack`, so that dropping `n` does not recurse.
static void unlink_children(const HirNode& n, std::vector<std::shared_ptr<const HirNode>>& stack) {
  // Children shared with other trees (the classes of letters a word list repeats) stay:
  // dropping them only counts down.
  auto take = [&](Hir& h) {
    // A count of one means this handle is the only owner, so the child would die with its parent.
    // Moving it out leaves a null pointer, which the first test skips when the emptied parent is
    // destroyed later.
    auto& p = HirAccess::node(h);
    if (p && p.use_count() == 1) stack.push_back(std::move(p));
  };
  if (auto* r = std::get_if<Repetition>(&n.payload)) {
    take(r->sub);
  } else if (auto* c = std::get_if<Capture>(&n.payload)) {
    take(c->sub);
  } else if (auto* v = std::get_if<std::vector<Hir>>(&n.payload)) {
    for (auto& h : *v) take(h);
  }
}

// Tears the tree down with a worklist instead of nested destructor calls. Each popped node loses
// its sole-owned children to the stack before it dies at the end of the iteration, so its own
// destructor finds nothing to take. A chain of 100,000 nested groups therefore does not use up the
// call stack.
HirNode::~HirNode() {
  std::vector<std::shared_ptr<const HirNode>> stack;
  unlink_children(*this, stack);
  while (!stack.empty()) {
    std::shared_ptr<const HirNode> p = std::move(stack.back());
    stack.pop_back();
    // Sole owner: nobody else can be reading its children, so take them too.
    if (p.use_count() == 1) unlink_children(*p, stack);
  }
}

}  // namespace detail

using detail::HirAccess;

namespace {

// An overflowing minimum length sticks at the largest size_t instead of wrapping round to a small,
// wrong one.
size_t sat_add(size_t a, size_t b) {
  size_t r;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<size_t>::max() : r;
}
size_t sat_mul(size_t a, size_t b) {
  size_t r;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<size_t>::max() : r;
}
// An empty result means there is no usable upper bound, either because a part is unbounded or
// because the sum does not fit.
std::optional<size_t> opt_add(std::optional<size_t> a, std::optional<size_t> b) {
  size_t r;
  if (!a || !b || __builtin_add_overflow(*a, *b, &r)) return std::nullopt;
  return r;
}

// All empty trees share this one node, so a default Hir allocates nothing after the first. The
// static pointer keeps a reference of its own, so unlink_children never sees the node as solely
// owned.
const std::shared_ptr<const detail::HirNode>& empty_node() {
  static const std::shared_ptr<const detail::HirNode> node =
      std::make_shared<const detail::HirNode>(HirKind::Empty, Properties{}, std::monostate{});
  return node;
}

}  // namespace

Hir::Hir() : node_(empty_node()) {}

Hir Hir::empty() { return Hir(); }

// A byte class without members can match nothing, and bytes() marks it never_matches.
Hir Hir::fail() { return bytes(ByteClass()); }

Hir Hir::literal(std::string b) {
  // A Literal node thus holds at least one byte.
  if (b.empty()) return empty();
  Properties p;
  p.min_len = b.size();
  p.max_len = b.size();
  // Checked on the whole string: the two bytes of é pass, while the first of them alone does not.
  p.utf8 = is_valid_utf8(b);
  p.literal = true;
  p.alternation_literal = true;
  return HirAccess::make(HirKind::Literal, p, std::move(b));
}

Hir Hir::bytes(ByteClass cls) {
  auto r = cls.ranges();
  // A class of a single byte becomes a literal, so it can merge with its neighbours in concat. An
  // empty class has no range and stays a class.
  if (r.size() == 1 && r[0].lo == r[0].hi) return literal(std::string(1, char(r[0].lo)));
  Properties p;
  p.min_len = 1;
  p.max_len = 1;
  // A byte from 0x80 up is only a fragment of a UTF-8 character, so a class containing one can
  // match invalid text.
  p.utf8 = cls.is_ascii();
  p.never_matches = cls.empty();
  return HirAccess::make(HirKind::Bytes, p, std::move(cls));
}

Hir Hir::codepoints(CodepointClass cls) {
  static const CodepointClass surrogates = CodepointClass::of(0xD800, 0xDFFF);
  // Surrogates have no UTF-8 encoding. They are removed before the size test below, so a class
  // left with one code point still turns into a literal.
  cls.subtract(surrogates);
  auto r = cls.ranges();
  if (r.size() == 1 && r[0].lo == r[0].hi) {
    std::string s;
    append_utf8(s, r[0].lo);
    return literal(std::move(s));
  }
  Properties p;
  // Must be tested first, because front() and back() need at least one range. The lengths are the
  // same as for an empty byte class.
  if (cls.empty()) {
    p.min_len = 1;
    p.max_len = 1;
    p.never_matches = true;
  } else {
    // Longer encodings belong to higher code points, so with the ranges in ascending order the two
    // ends give the bounds. The class a-é gives 1 and 2.
    p.min_len = size_t(utf8_len(r.front().lo));
    p.max_len = size_t(utf8_len(r.back().hi));
  }
  return HirAccess::make(HirKind::Codepoints, p, std::move(cls));
}

Hir Hir::look(Look l) {
  Properties p;
  p.look_set = LookSet::of(l);
  // An assertion consumes nothing, so it holds both where its match starts and where it ends.
  p.look_set_prefix = p.look_set;
  p.look_set_suffix = p.look_set;
  return HirAccess::make(HirKind::Look, p, l);
}

Hir Hir::repetition(Repetition rep) {
  RX_CHECK(!rep.max || *rep.max >= rep.min, "repetition with max below min");
  const Properties& s = rep.sub.properties();
  // Zero repetitions of something with groups stay in the tree, so that capture_count and the
  // group indices are not lost.
  if (rep.max == 0u && rep.min == 0 && s.capture_count == 0) return empty();
  if (rep.min == 1 && rep.max == 1u) return std::move(rep.sub);
  Properties p;
  p.min_len = sat_mul(s.min_len, rep.min);
  // This case has to come before the unbounded one: a sub that matches only the empty string still
  // has length 0 when repeated without limit. For ab{2,3} applied to the whole of ab, the bounds
  // are 2 * 2 = 4 and 2 * 3 = 6.
  if (s.max_len == 0u || rep.max == 0u) {
    p.max_len = 0;
  } else if (!rep.max || !s.max_len) {
    p.max_len = std::nullopt;
  } else {
    size_t r;
    // A product that does not fit is reported as unbounded, which is still a true upper bound.
    p.max_len = __builtin_mul_overflow(*s.max_len, size_t(*rep.max), &r) ? std::nullopt
                                                                          : std::optional<size_t>(r);
  }
  p.look_set = s.look_set;
  // With a minimum of zero the sub may be skipped, so its assertions are not certain at either
  // end. They stay in look_set, which records what occurs anywhere.
  if (rep.min > 0) {
    p.look_set_prefix = s.look_set_prefix;
    p.look_set_suffix = s.look_set_suffix;
  }
  p.capture_count = s.capture_count;
  p.utf8 = s.utf8;
  // With a minimum of zero, even a sub that can never match leaves the empty match.
  p.never_matches = rep.min > 0 && s.never_matches;
  return HirAccess::make(HirKind::Repetition, p, std::move(rep));
}

Hir Hir::capture(Capture cap) {
  Properties p = cap.sub.properties();
  p.capture_count += 1;
  // The group has to be recorded, so the tree no longer counts as a bare literal, although lengths
  // and assertions stay those of the sub.
  p.literal = false;
  p.alternation_literal = false;
  return HirAccess::make(HirKind::Capture, p, std::move(cap));
}

// Splices nested concatenations, drops empty pieces and joins neighbouring literals. Given a,
// Empty and a Concat of b and [0-9], a waits in pending, Empty leaves it there, b makes it ab, and
// the class flushes it: the result is the literal ab followed by the class.
Hir Hir::concat(std::vector<Hir> subs) {
  // Pieces already flat, with no two literals side by side, are kept as they come.
  bool flat_already = subs.size() > 1;
  for (size_t i = 0; flat_already && i < subs.size(); ++i) {
    const HirKind k = subs[i].kind();
    flat_already = k != HirKind::Empty && k != HirKind::Concat &&
                   !(k == HirKind::Literal && i > 0 && subs[i - 1].kind() == HirKind::Literal);
  }
  std::vector<Hir> flat;
  // The swap leaves subs empty, so the loop below has nothing to do and the pieces go straight to
  // the property pass.
  if (flat_already) subs.swap(flat);
  else flat.reserve(subs.size());
  // Literal bytes waiting to be merged with a following literal.
  std::string pending;
  bool have_pending = false;
  auto flush = [&] {
    if (have_pending) {
      flat.push_back(literal(std::move(pending)));
      // A moved-from string has unspecified contents, so it is cleared before it is used again.
      pending.clear();
      have_pending = false;
    }
  };
  // Children of our own are moved, not shared once more.
  auto push = [&](auto&& h) {
    switch (h.kind()) {
      case HirKind::Empty: return;
      case HirKind::Literal:
        pending.append(h.literal());
        have_pending = true;
        return;
      default:
        // Waiting literal bytes come before this piece in the pattern, so they must be written out
        // first.
        flush();
        flat.push_back(std::forward<decltype(h)>(h));
    }
  };
  for (auto& h : subs) {
    if (h.kind() == HirKind::Concat) {
      // One level is enough, because a Concat built here has no Concat among its children. The
      // pieces still belong to that node, so they are copied as shared handles.
      for (const auto& k : h.children()) push(k);
    } else {
      push(std::move(h));
    }
  }
  flush();
  if (flat.empty()) return empty();
  if (flat.size() == 1) return std::move(flat[0]);

  Properties p;
  // Sums start from zero, and one child without an upper bound makes the total unbounded for good.
  p.max_len = 0;
  for (const auto& h : flat) {
    const Properties& s = h.properties();
    p.min_len = sat_add(p.min_len, s.min_len);
    p.max_len = opt_add(p.max_len, s.max_len);
    p.look_set = p.look_set.unioned(s.look_set);
    p.capture_count += s.capture_count;
    p.utf8 = p.utf8 && s.utf8;
    p.never_matches = p.never_matches || s.never_matches;
  }
  // An assertion of a child holds at the start of every match only if every child before
  // it matches only the empty string.
  for (const auto& h : flat) {
    // The union comes before the break because the first child that can consume text still
    // contributes what holds at its own start. In ^a$ the walk never gets past a, so the prefix
    // holds Start but not End.
    p.look_set_prefix = p.look_set_prefix.unioned(h.properties().look_set_prefix);
    if (h.properties().max_len != 0u) break;
  }
  // The same walk from the back. The decrement sits in the condition because an unsigned index
  // cannot go below zero.
  for (size_t i = flat.size(); i-- > 0;) {
    p.look_set_suffix = p.look_set_suffix.unioned(flat[i].properties().look_set_suffix);
    if (flat[i].properties().max_len != 0u) break;
  }
  return HirAccess::make(HirKind::Concat, p, std::move(flat));
}

// Nested alternations are spliced in place, which keeps the order of preference: a|(b|c) becomes
// a, b, c. Unlike in concat, an Empty branch is kept, since matching nothing is a real choice.
Hir Hir::alternation(std::vector<Hir> subs) {
  std::vector<Hir> flat;
  flat.reserve(subs.size());
  for (auto& h : subs) {
    if (h.kind() == HirKind::Alternation) {
      for (const auto& k : h.children()) flat.push_back(k);
    } else {
      flat.push_back(std::move(h));
    }
  }
  // No branches means nothing can match, which differs from the empty concatenation, which matches
  // the empty string.
  if (flat.empty()) return fail();
  if (flat.size() == 1) return std::move(flat[0]);

  Properties p;
  // Each start value is neutral for the way it is combined below: the largest minimum, full sets
  // for intersection and true for the conjunctions. Since flat has at least two branches here, the
  // placeholders never survive.
  p.min_len = std::numeric_limits<size_t>::max();
  p.max_len = 0;
  p.look_set_prefix = LookSet::full();
  p.look_set_suffix = LookSet::full();
  p.never_matches = true;
  p.alternation_literal = true;
  for (const auto& h : flat) {
    const Properties& s = h.properties();
    p.min_len = std::min(p.min_len, s.min_len);
    if (!p.max_len || !s.max_len) {
      p.max_len = std::nullopt;
    } else {
      p.max_len = std::max(*p.max_len, *s.max_len);
    }
    p.look_set = p.look_set.unioned(s.look_set);
    // An assertion is certain only if every branch has it. Start is in the prefix for ^a|^b but
    // not for ^a|b, while look_set keeps it in both.
    p.look_set_prefix = p.look_set_prefix.intersected(s.look_set_prefix);
    p.look_set_suffix = p.look_set_suffix.intersected(s.look_set_suffix);
    p.capture_count += s.capture_count;
    p.utf8 = p.utf8 && s.utf8;
    p.never_matches = p.never_matches && s.never_matches;
    // A branch must itself be a literal, so a single class or group among the branches clears the
    // flag.
    p.alternation_literal = p.alternation_literal && s.literal;
  }
  return HirAccess::make(HirKind::Alternation, p, std::move(flat));
}

Hir Hir::star(Hir sub, bool greedy) {
  return repetition(Repetition{0, std::nullopt, greedy, std::move(sub)});
}
Hir Hir::plus(Hir sub, bool greedy) {
  return repetition(Repetition{1, std::nullopt, greedy, std::move(sub)});
}
Hir Hir::optional(Hir sub, bool greedy) { return repetition(Repetition{0, 1, greedy, std::move(sub)}); }

// The view points into the node, so it must not outlive the last Hir that shares it. The other
// accessors that return references or spans have the same limit, and each checks the kind first.
std::string_view Hir::literal() const {
  RX_CHECK(kind() == HirKind::Literal, "Hir::literal on another kind");
  return std::get<std::string>(node_->payload);
}
const ByteClass& Hir::bytes() const {
  RX_CHECK(kind() == HirKind::Bytes, "Hir::bytes on another kind");
  return std::get<ByteClass>(node_->payload);
}
const CodepointClass& Hir::codepoints() const {
  RX_CHECK(kind() == HirKind::Codepoints, "Hir::codepoints on another kind");
  return std::get<CodepointClass>(node_->payload);
}
Look Hir::look() const {
  RX_CHECK(kind() == HirKind::Look, "Hir::look on another kind");
  return std::get<Look>(node_->payload);
}
const Repetition& Hir::repetition() const {
  RX_CHECK(kind() == HirKind::Repetition, "Hir::repetition on another kind");
  return std::get<Repetition>(node_->payload);
}
const Capture& Hir::capture() const {
  RX_CHECK(kind() == HirKind::Capture, "Hir::capture on another kind");
  return std::get<Capture>(node_->payload);
}
std::span<const Hir> Hir::children() const {
  RX_CHECK(kind() == HirKind::Concat || kind() == HirKind::Alternation,
           "Hir::children on another kind");
  return std::get<std::vector<Hir>>(node_->payload);
}

// Compares structure with a stack of pending pairs, so deep trees do not recurse. Properties are
// not compared because they follow from the structure.
bool operator==(const Hir& a, const Hir& b) {
  std::vector<std::pair<const Hir*, const Hir*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Two handles on the same node are equal without a descent, which makes shared subtrees cheap.
    if (x->node_ == y->node_) continue;
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case HirKind::Empty: break;
      case HirKind::Literal:
        if (x->literal() != y->literal()) return false;
        break;
      case HirKind::Bytes:
        if (!(x->bytes() == y->bytes())) return false;
        break;
      case HirKind::Codepoints:
        if (!(x->codepoints() == y->codepoints())) return false;
        break;
      case HirKind::Look:
        if (x->look() != y->look()) return false;
        break;
      case HirKind::Repetition: {
        const auto& r = x->repetition();
        const auto& s = y->repetition();
        // Greediness changes which match is preferred, so a* and a*? are different trees.
        if (r.min != s.min || r.max != s.max || r.greedy != s.greedy) return false;
        stack.push_back({&r.sub, &s.sub});
        break;
      }
      case HirKind::Capture: {
        const auto& r = x->capture();
        const auto& s = y->capture();
        if (r.index != s.index || r.name != s.name) return false;
        stack.push_back({&r.sub, &s.sub});
        break;
      }
      case HirKind::Concat:
      case HirKind::Alternation: {
        auto xs = x->children(), ys = y->children();
        // The sizes must agree before the children are paired by index.
        if (xs.size() != ys.size()) return false;
        for (size_t i = 0; i < xs.size(); ++i) stack.push_back({&xs[i], &ys[i]});
        break;
      }
    }
  }
  return true;
}

Look look_reversed(Look l) {
  switch (l) {
    case Look::Start: return Look::End;
    case Look::End: return Look::Start;
    case Look::StartLF: return Look::EndLF;
    case Look::EndLF: return Look::StartLF;
    case Look::StartCRLF: return Look::EndCRLF;
    case Look::EndCRLF: return Look::StartCRLF;
    case Look::WordStartAscii: return Look::WordEndAscii;
    case Look::WordEndAscii: return Look::WordStartAscii;
    case Look::WordStartUnicode: return Look::WordEndUnicode;
    case Look::WordEndUnicode: return Look::WordStartUnicode;
    case Look::WordStartHalfAscii: return Look::WordEndHalfAscii;
    case Look::WordEndHalfAscii: return Look::WordStartHalfAscii;
    case Look::WordStartHalfUnicode: return Look::WordEndHalfUnicode;
    case Look::WordEndHalfUnicode: return Look::WordStartHalfUnicode;
    // What remains are the plain word boundaries and their negations. They only ask whether the
    // two sides differ, so they read the same in both directions.
    default: return l;
  }
}

std::string_view look_name(Look l) {
  // Indexed by the value of the enumerator, so the order must follow Look. A new assertion needs
  // its name at the matching place.
  static constexpr std::string_view names[kLookCount] = {
      "Start",           "End",
      "StartLF",         "EndLF",
      "StartCRLF",       "EndCRLF",
      "WordAscii",       "WordAsciiNegate",
      "WordUnicode",     "WordUnicodeNegate",
      "WordStartAscii",  "WordEndAscii",
      "WordStartUnicode", "WordEndUnicode",
      "WordStartHalfAscii", "WordEndHalfAscii",
      "WordStartHalfUnicode", "WordEndHalfUnicode",
  };
  return names[unsigned(l)];
}

std::vector<std::optional<std::string>> capture_names(const Hir& tree) {
  std::vector<std::optional<std::string>> names(1);
  walk_preorder(tree, [&](const Hir& h) {
    if (h.properties().capture_count == 0) return false;
    if (h.kind() == HirKind::Capture) {
      const auto& c = h.capture();
      // Only ever grows, so groups may arrive in any order. If index 3 came first, the size would
      // go from 1 to 4 and places 1 and 2 would stay unnamed until filled.
      if (names.size() <= c.index) names.resize(size_t(c.index) + 1);
      names[c.index] = c.name;
    }
    return true;
  });
  return names;
}

namespace {

void append_hex(std::string& out, uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string tmp;
  // The body runs at least once, so zero still yields a digit. Padding then gives at least two: 0
  // prints as 00, 0xA as 0A and 0x1F600 as 1F600.
  do {
    tmp.insert(tmp.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v);
  if (tmp.size() < 2) tmp.insert(tmp.begin(), '0');
  out += tmp;
}

void append_escaped_bytes(std::string& out, std::string_view s) {
  for (char ch : s) {
    // Converted first because char may be signed, which would make bytes from 0x80 up negative in
    // the range test. An é comes out as \xC3\xA9.
    auto b = uint8_t(ch);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      out += ch;
    } else {
      out += "\\x";
      append_hex(out, b);
    }
  }
}

}  // namespace

// Writes one node per line in preorder, indented by two spaces per level, with an explicit stack
// in place of recursion.
std::string debug_string(const Hir& tree) {
  std::string out;
  std::vector<std::pair<const Hir*, int>> stack{{&tree, 0}};
  while (!stack.empty()) {
    auto [h, depth] = stack.back();
    stack.pop_back();
    out.append(size_t(depth) * 2, ' ');
    switch (h->kind()) {
      case HirKind::Empty: out += "Empty"; break;
      case HirKind::Literal:
        out += "Literal \"";
        append_escaped_bytes(out, h->literal());
        out += '"';
        break;
      case HirKind::Bytes:
        out += "Bytes";
        for (auto r : h->bytes().ranges()) {
          out += ' ';
          append_hex(out, r.lo);
          out += '-';
          append_hex(out, r.hi);
        }
        break;
      case HirKind::Codepoints:
        out += "Codepoints";
        for (auto r : h->codepoints().ranges()) {
          out += ' ';
          append_hex(out, r.lo);
          out += '-';
          append_hex(out, r.hi);
        }
        break;
      case HirKind::Look:
        out += "Look ";
        out += look_name(h->look());
        break;
      case HirKind::Repetition: {
        const auto& r = h->repetition();
        // A missing maximum leaves the place after the comma blank, so a lazy star reads {0,}?.
        out += "Repetition {" + std::to_string(r.min) + ",";
        if (r.max) out += std::to_string(*r.max);
        out += r.greedy ? "}" : "}?";
        stack.push_back({&r.sub, depth + 1});
        break;
      }
      case HirKind::Capture: {
        const auto& c = h->capture();
        out += "Capture " + std::to_string(c.index);
        if (c.name) out += " <" + *c.name + ">";
        stack.push_back({&c.sub, depth + 1});
        break;
      }
      case HirKind::Concat:
      case HirKind::Alternation: {
        out += h->kind() == HirKind::Concat ? "Concat" : "Alternation";
        auto kids = h->children();
        // Pushed last to first, so the first child is popped next and the lines follow pattern
        // order.
        for (size_t i = kids.size(); i-- > 0;) stack.push_back({&kids[i], depth + 1});
        break;
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace rx
