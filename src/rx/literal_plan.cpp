// Recognising literal sets in trees. A class counts as a case-folded character when it is
// the whole case closure of its smallest member; its members then match one another, and
// literals made of such characters are sequences of units for the searchers. Units must
// not share an encoding, so that every character of a haystack reads as one unit.
#include "rx/literal_plan.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "rx/node_memo.h"
#include "rx/prefilter/class_run.h"
#include "rx/translate.h"
#include "rx/utf8.h"

namespace rx {

namespace {

// The pieces between the optional assertions at the two ends of the tree.
struct Shape {
  std::optional<Look> start, end;
  std::vector<const Hir*> inner;
};

Shape shape_of(const Hir& tree) {
  Shape s;
  if (tree.kind() != HirKind::Concat) {
    s.inner.push_back(&tree);
    return s;
  }
  auto kids = tree.children();
  size_t lo = 0, hi = kids.size();
  if (kids[lo].kind() == HirKind::Look) s.start = kids[lo++].look();
  if (hi > lo && kids[hi - 1].kind() == HirKind::Look) s.end = kids[--hi].look();
  for (size_t k = lo; k < hi; ++k) s.inner.push_back(&kids[k]);
  return s;
}

// The pieces of one alternative: literals and classes, nothing else.
bool pieces_of(const Hir& alt, std::vector<const Hir*>& out) {
  switch (alt.kind()) {
    case HirKind::Empty:
      return true;
    case HirKind::Literal:
    case HirKind::Bytes:
    case HirKind::Codepoints:
      out.push_back(&alt);
      return true;
    case HirKind::Concat:
      for (const Hir& k : alt.children()) {
        // Flattened concatenations hold leaves: no call per piece.
        const HirKind kind = k.kind();
        if (kind == HirKind::Literal || kind == HirKind::Bytes || kind == HirKind::Codepoints) out.push_back(&k);
        else if (!pieces_of(k, out)) return false;
      }
      return true;
    default:
      return false;
  }
}

bool is_case_closure(const Hir& cls) {
  if (cls.kind() == HirKind::Bytes) {
    const ByteClass& b = cls.bytes();
    if (b.empty()) return false;
    ByteClass c = ByteClass::of(b.ranges()[0].lo, b.ranges()[0].lo);
    c.case_fold_ascii();
    return c == b;
  }
  const CodepointClass& cp = cls.codepoints();
  if (cp.empty()) return false;
  CodepointClass c = CodepointClass::of(cp.ranges()[0].lo, cp.ranges()[0].lo);
  c.case_fold_simple();
  return c == cp;
}

// Builds the units of a set, keeping every encoding to one unit.
class UnitBuilder {
 public:
  explicit UnitBuilder(bool chars) : chars_(chars) { byte_unit_.fill(kUnset); }

  prefilter::LiteralSet& set() { return set_; }

  // False when the alternative cannot be read as units.
  bool add(const std::vector<const Hir*>& pieces, size_t& bytes) {
    std::vector<uint32_t> lit;
    lit.reserve(pieces.size());
    for (const Hir* p : pieces) {
      if (p->kind() == HirKind::Literal) {
        if (!literal(p->literal(), lit)) return false;
        bytes += p->literal().size();
        continue;
      }
      const uint32_t* known = class_unit_.find(p->identity());
      const uint32_t u = known ? *known : class_to_unit(*p);
      if (!known) class_unit_.put(p->identity(), u);
      if (u == kRefused) return false;
      lit.push_back(u);
      bytes += 1;
    }
    set_.add_literal(std::move(lit));
    return true;
  }

 private:
  static constexpr uint32_t kUnset = UINT32_MAX, kRefused = UINT32_MAX - 1;

  uint32_t intern(prefilter::Unit encodings) {
    const size_t before = set_.units().size();
    const uint32_t u = set_.unit(std::move(encodings));
    if (set_.units().size() == before) return u;
    for (const std::string& e : set_.units()[u])
      if (!owner_.try_emplace(e, u).second) return kRefused;
    return u;
  }

  uint32_t class_to_unit(const Hir& cls) {
    if (!is_case_closure(cls)) return kRefused;
    prefilter::Unit encs;
    if (cls.kind() == HirKind::Bytes) {
      // Bytes of a class may be pieces of characters, which units of characters cannot be.
      if (chars_ && !cls.bytes().is_ascii()) return kRefused;
      for (const auto& r : cls.bytes().ranges())
        for (uint32_t b = r.lo; b <= r.hi; ++b) encs.emplace_back(1, static_cast<char>(b));
    } else {
      for (const auto& r : cls.codepoints().ranges())
        for (char32_t c = r.lo; c <= r.hi; ++c) {
          std::string e;
          append_utf8(e, c);
          encs.push_back(std::move(e));
        }
    }
    return intern(std::move(encs));
  }

  bool literal(std::string_view bytes, std::vector<uint32_t>& lit) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (!chars_ || b < 0x80) {
        if (byte_unit_[b] == kUnset) byte_unit_[b] = intern({std::string(1, static_cast<char>(b))});
        if (byte_unit_[b] == kRefused) return false;
        lit.push_back(byte_unit_[b]);
        ++i;
        continue;
      }
      auto d = decode_utf8(bytes.substr(i));
      if (!d) return false;
      auto [it, fresh] = char_unit_.try_emplace(d->cp, kUnset);
      if (fresh) it->second = intern({std::string(bytes.substr(i, d->len))});
      if (it->second == kRefused) return false;
      lit.push_back(it->second);
      i += d->len;
    }
    return true;
  }

  bool chars_;
  prefilter::LiteralSet set_;
  std::unordered_map<std::string, uint32_t> owner_;
  NodeMemo<uint32_t> class_unit_;
  std::array<uint32_t, 256> byte_unit_;
  std::unordered_map<char32_t, uint32_t> char_unit_;
};

// The bytes of a fixed-length run of single-byte classes, appended to `out`; false for
// anything else, or a run too long for the searcher.
bool run_of(const Hir& h, std::vector<ByteClass>& out) {
  switch (h.kind()) {
    case HirKind::Empty:
      return true;
    case HirKind::Literal:
      for (char c : h.literal()) out.push_back(ByteClass::of(static_cast<uint8_t>(c), static_cast<uint8_t>(c)));
      break;
    case HirKind::Bytes:
      if (h.bytes().empty()) return false;
      out.push_back(h.bytes());
      break;
    case HirKind::Codepoints: {
      ByteClass b;
      if (h.codepoints().empty() || !h.codepoints().to_byte_class(b)) return false;
      out.push_back(std::move(b));
      break;
    }
    case HirKind::Repetition: {
      const Repetition& rep = h.repetition();
      if (!rep.max || *rep.max != rep.min || rep.min > prefilter::ClassRun::kMaxLength) return false;
      std::vector<ByteClass> one;
      if (!run_of(rep.sub, one)) return false;
      for (uint32_t i = 0; i < rep.min && out.size() <= prefilter::ClassRun::kMaxLength; ++i)
        out.insert(out.end(), one.begin(), one.end());
      break;
    }
    case HirKind::Concat:
      for (const Hir& k : h.children())
        if (!run_of(k, out)) return false;
      break;
    default:
      return false;
  }
  return out.size() <= prefilter::ClassRun::kMaxLength;
}

}  // namespace

std::optional<LiteralPlan> plan_literals(const Hir& tree, uint8_t line_terminator) {
  if (tree.properties().capture_count != 0 || tree.kind() == HirKind::Look) return std::nullopt;
  Shape shape = shape_of(tree);
  if (shape.inner.empty()) return std::nullopt;
  const bool alternation = shape.inner.size() == 1 && shape.inner[0]->kind() == HirKind::Alternation;
  if (shape.inner.size() == 1 && shape.inner[0]->properties().alternation_literal) {
    // Plain literals, the common case of long word lists, need no look at their pieces.
    LiteralPlan plan;
    plan.bounds = prefilter::Bounds{shape.start, shape.end, line_terminator};
    if (alternation) {
      for (const Hir& alt : shape.inner[0]->children()) plan.plain.push_back(alt.literal());
    } else {
      plan.plain.push_back(shape.inner[0]->literal());
    }
    for (std::string_view l : plan.plain) plan.bytes += l.size();
    return plan;
  }
  // Calls f with the pieces of each alternative in turn; false when one has other nodes.
  std::vector<const Hir*> buf;
  auto each = [&](auto&& f) {
    if (!alternation) {
      buf.clear();
      for (const Hir* p : shape.inner)
        if (!pieces_of(*p, buf)) return false;
      return f(buf);
    }
    for (const Hir& alt : shape.inner[0]->children()) {
      buf.clear();
      if (!pieces_of(alt, buf) || !f(buf)) return false;
    }
    return true;
  };
  bool classes = false, chars = false;
  // Otherwise one alternative of fixed length, made of single-byte classes (one beyond a
  // single byte at least) and their repetitions, is a run.
  auto as_run = [&]() -> std::optional<LiteralPlan> {
    if (alternation) return std::nullopt;
    std::vector<ByteClass> run;
    for (const Hir* p : shape.inner)
      if (!run_of(*p, run)) return std::nullopt;
    if (run.size() < 2 || std::all_of(run.begin(), run.end(), [](const ByteClass& c) { return c.member_count() == 1; }))
      return std::nullopt;
    LiteralPlan plan;
    plan.bounds = prefilter::Bounds{shape.start, shape.end, line_terminator};
    plan.bytes = run.size();
    plan.run = std::move(run);
    return plan;
  };
  const bool ok = each([&](const std::vector<const Hir*>& ps) {
    for (const Hir* p : ps) {
      if (p->kind() == HirKind::Bytes) classes = true;
      if (p->kind() == HirKind::Codepoints) {
        classes = true;
        chars = chars || !p->codepoints().is_ascii();
      }
    }
    return true;
  });
  if (!ok) return as_run();
  LiteralPlan plan;
  plan.bounds = prefilter::Bounds{shape.start, shape.end, line_terminator};
  const bool bounded = !plan.bounds.empty();
  if (!classes) {
    // Adjacent literals of a concatenation are merged: one piece at most.
    const bool plain = each([&](const std::vector<const Hir*>& ps) {
      if (ps.size() > 1 || (ps.empty() && bounded)) return false;
      plan.plain.push_back(ps.empty() ? std::string_view() : ps[0]->literal());
      plan.bytes += plan.plain.back().size();
      return true;
    });
    if (!plain) return std::nullopt;
    return plan;
  }
  UnitBuilder units(chars);
  const bool built = each([&](const std::vector<const Hir*>& ps) {
    return !(ps.empty() && bounded) && units.add(ps, plan.bytes);
  });
  if (built && plan.bounds.fits(units.set())) {
    plan.units = std::move(units.set());
    return plan;
  }
  return as_run();
}

std::optional<LiteralPlan> plan_case_folded_words(std::span<const std::string> words, bool unicode,
                                                  const prefilter::Bounds& bounds) {
  if (words.empty()) return std::nullopt;
  TranslateCache folded;
  std::vector<const Hir*> pieces;
  // The pieces of the word's tree: its characters' folded nodes, a literal for a
  // character without other cases.
  auto pieces_of_word = [&](std::string_view w) {
    pieces.clear();
    folded.for_each_case_folded(w, unicode, [&](const Hir& h) { pieces.push_back(&h); });
  };
  bool classes = false, chars = false;
  for (const std::string& w : words) {
    pieces_of_word(w);
    if (pieces.empty() && !bounds.empty()) return std::nullopt;
    for (const Hir* p : pieces) {
      if (p->kind() == HirKind::Literal) continue;
      classes = true;
      chars = chars || (p->kind() == HirKind::Codepoints && !p->codepoints().is_ascii());
    }
  }
  // Literals alone make a plan of plain literals.
  if (!classes) return std::nullopt;
  LiteralPlan plan;
  plan.bounds = bounds;
  UnitBuilder units(chars);
  for (const std::string& w : words) {
    pieces_of_word(w);
    if (!units.add(pieces, plan.bytes)) return std::nullopt;
  }
  if (!plan.bounds.fits(units.set())) return std::nullopt;
  plan.units = std::move(units.set());
  return plan;
}

}  // namespace rx
