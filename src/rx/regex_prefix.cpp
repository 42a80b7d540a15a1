// A forward walk that keeps a finite set of prefixes while it stays small: concatenation
// extends the exact members, alternation unions, anything wide or unbounded stops it.
#include "rx/regex_prefix.h"

#include <algorithm>

#include "rx/utf8.h"

namespace rx {

namespace {

constexpr size_t kMaxLiterals = 64;
constexpr size_t kMaxLength = 16;
constexpr uint64_t kMaxClass = 16;

struct Lit {
  std::string bytes;
  bool exact = true;
};
using Seq = std::optional<std::vector<Lit>>;  // none: infinite

void make_inexact(Seq& s) {
  if (s)
    for (auto& l : *s) l.exact = false;
}

void dedup(std::vector<Lit>& v) {
  std::vector<Lit> out;
  for (auto& l : v) {
    auto it = std::find_if(out.begin(), out.end(), [&](const Lit& o) { return o.bytes == l.bytes; });
    if (it == out.end()) out.push_back(std::move(l));
    else it->exact = it->exact && l.exact;
  }
  v = std::move(out);
}

Seq seq_union(Seq a, Seq b) {
  if (!a || !b) return std::nullopt;
  a->insert(a->end(), b->begin(), b->end());
  dedup(*a);
  if (a->size() > kMaxLiterals) return std::nullopt;
  return a;
}

Seq cross(Seq a, const Seq& b) {
  if (!a) return a;
  if (!b) {
    make_inexact(a);
    return a;
  }
  std::vector<Lit> out;
  for (const auto& x : *a) {
    if (!x.exact) {
      out.push_back(x);
      continue;
    }
    for (const auto& y : *b) {
      Lit l{x.bytes + y.bytes, y.exact};
      if (l.bytes.size() > kMaxLength) {
        l.bytes.resize(kMaxLength);
        l.exact = false;
      }
      out.push_back(std::move(l));
      if (out.size() > kMaxLiterals) return std::nullopt;
    }
  }
  dedup(out);
  return out;
}

Seq prefixes(const Hir& h) {
  switch (h.kind()) {
    case HirKind::Empty:
    case HirKind::Look: return std::vector<Lit>{Lit{"", true}};
    case HirKind::Literal: {
      Lit l{std::string(h.literal()), true};
      if (l.bytes.size() > kMaxLength) {
        l.bytes.resize(kMaxLength);
        l.exact = false;
      }
      return std::vector<Lit>{l};
    }
    case HirKind::Bytes: {
      if (h.bytes().member_count() > kMaxClass) return std::nullopt;
      std::vector<Lit> out;
      for (const auto& r : h.bytes().ranges())
        for (unsigned b = r.lo; b <= r.hi; ++b) out.push_back(Lit{std::string(1, static_cast<char>(b)), true});
      return out;
    }
    case HirKind::Codepoints: {
      if (h.codepoints().member_count() > kMaxClass) return std::nullopt;
      std::vector<Lit> out;
      for (const auto& r : h.codepoints().ranges())
        for (char32_t c = r.lo; c <= r.hi; ++c) {
          if (is_surrogate(c)) continue;
          Lit l;
          append_utf8(l.bytes, c);
          out.push_back(std::move(l));
        }
      return out;
    }
    case HirKind::Capture: return prefixes(h.capture().sub);
    case HirKind::Repetition: {
      const Repetition& rep = h.repetition();
      Seq sub = prefixes(rep.sub);
      if (rep.min == 0) {
        make_inexact(sub);
        return seq_union(sub, std::vector<Lit>{Lit{"", true}});
      }
      if (!(rep.min == 1 && rep.max == 1)) make_inexact(sub);
      return sub;
    }
    case HirKind::Concat: {
      Seq acc = std::vector<Lit>{Lit{"", true}};
      for (const Hir& kid : h.children()) {
        if (!acc || std::none_of(acc->begin(), acc->end(), [](const Lit& l) { return l.exact; })) break;
        Seq next = cross(acc, prefixes(kid));
        if (!next) {
          // Too many to extend: what there is still begins every match.
          make_inexact(acc);
          break;
        }
        acc = std::move(next);
      }
      return acc;
    }
    case HirKind::Alternation: {
      Seq acc = std::vector<Lit>{};
      for (const Hir& kid : h.children()) {
        acc = seq_union(std::move(acc), prefixes(kid));
        if (!acc) break;
      }
      return acc;
    }
  }
  return std::nullopt;
}

// Bytes so common that a prefilter on them alone stops at nearly every line.
bool common_byte(unsigned char c) {
  static constexpr std::string_view common = " \t\netaoinsrhlcdu_(),;=0123456789";
  return common.find(static_cast<char>(c)) != std::string_view::npos || c >= 0xC0;
}

}  // namespace

std::optional<std::vector<std::string>> prefix_literals(const Hir& tree) {
  Seq s = prefixes(tree);
  if (!s || s->empty()) return std::nullopt;
  std::vector<std::string> out;
  size_t min_len = SIZE_MAX;
  for (auto& l : *s) {
    if (l.bytes.empty()) return std::nullopt;
    min_len = std::min(min_len, l.bytes.size());
    out.push_back(std::move(l.bytes));
  }
  if (min_len == 1) {
    if (out.size() > 3) return std::nullopt;
    for (const auto& l : out)
      if (l.size() == 1 && common_byte(static_cast<unsigned char>(l[0]))) return std::nullopt;
  }
  return out;
}

}  // namespace rx
