// The tree walks of the built-in matcher's build. The parser bounds the nesting of every
// tree they see, so plain recursion is safe.
#include "regex/tree_checks.h"

#include <string>
#include <utility>
#include <vector>

#include "rx/node_memo.h"
#include "rx/utf8_sequences.h"

namespace quenn_regex {

namespace {

using rx::Hir;
using rx::HirKind;

// Three separate walks over an Hir tree, each a recursive switch on the node kind. The
// forbidden-byte check only reads and stops at the first error; terminator removal rebuilds just
// the path from a changed class up to the root; the byte collection clears bits in a mask its
// caller supplies and cannot fail. Errors travel up unchanged through std::expected, so a parent's
// remaining children are not visited after a failure. The literal-set overload reaches the same
// kind of mask without a tree, sharing only the handling of look-arounds.
template <class Class>
bool only_member_is_nul(const Class& cls) {
  // The count is tested first, so front() is only reached for a class that has a range.
  return cls.member_count() == 1 && cls.ranges().front().lo == 0;
}

// Both ends are inclusive. The counter is wider than a byte because hi may be 255, and an 8-bit
// counter would wrap to 0 and never pass it.
void clear_range(quenn_matcher::ByteMask& mask, unsigned lo, unsigned hi) {
  for (unsigned b = lo; b <= hi; ++b) mask.remove(static_cast<std::uint8_t>(b));
}

}  // namespace

std::expected<void, BuiltinRegexError> check_forbidden_byte(const Hir& tree) {
  switch (tree.kind()) {
    case HirKind::Empty:
    case HirKind::Look:
      return {};
    case HirKind::Literal:
      // One NUL anywhere is enough, since a literal matches only as a whole.
      if (tree.literal().find('\0') != std::string_view::npos)
        return std::unexpected(BuiltinRegexError::banned(0));
      return {};
    case HirKind::Bytes:
      if (only_member_is_nul(tree.bytes())) return std::unexpected(BuiltinRegexError::banned(0));
      return {};
    case HirKind::Codepoints:
      if (only_member_is_nul(tree.codepoints()))
        return std::unexpected(BuiltinRegexError::banned(0));
      return {};
    case HirKind::Repetition:
      // The repetition's minimum is not consulted, so (?:\x00)* is rejected although it could also
      // match the empty string.
      return check_forbidden_byte(tree.repetition().sub);
    case HirKind::Capture:
      return check_forbidden_byte(tree.capture().sub);
    case HirKind::Concat:
    case HirKind::Alternation:
      // One failing alternative rejects the whole tree: (a|\x00) is an error even though its first
      // branch is harmless.
      for (const Hir& sub : tree.children()) {
        if (auto r = check_forbidden_byte(sub); !r) return r;
      }
      return {};
  }
  return {};
}

// Callers up the recursion detect a change by comparing identity(), so every branch with nothing
// to remove must hand back the node it received rather than an equal copy.
std::expected<Hir, BuiltinRegexError> strip_terminator(Hir tree, std::uint8_t b) {
  // The count-and-character constructor keeps a terminator of 0 as a one-byte text; a C string
  // would come out empty.
  auto not_allowed = [b] {
    return std::unexpected(BuiltinRegexError::not_allowed(std::string(1, static_cast<char>(b))));
  };
  switch (tree.kind()) {
    case HirKind::Empty:
    case HirKind::Look:
      return tree;
    case HirKind::Literal:
      if (tree.literal().find(static_cast<char>(b)) != std::string_view::npos) return not_allowed();
      return tree;
    case HirKind::Bytes: {
      // A tree left as it is keeps the sub-trees it shares with others.
      if (tree.bytes().empty() || !tree.bytes().contains(b)) return tree;
      // The byte is removed from a copy, so other holders of the shared node still see the full
      // class.
      rx::ByteClass cls = tree.bytes();
      cls.remove(b);
      // Only a class emptied by this removal gets here. One that was empty from the start has
      // already been returned as it is, so a tree that never matches is no error.
      if (cls.empty()) return not_allowed();
      return Hir::bytes(std::move(cls));
    }
    case HirKind::Codepoints: {
      if (tree.codepoints().empty() || !tree.codepoints().contains(b)) return tree;
      rx::CodepointClass cls = tree.codepoints();
      // Here the terminator is taken as the code point of the same number; for line feed, 0x0A,
      // that is also its one UTF-8 byte.
      cls.remove(static_cast<char32_t>(b));
      if (cls.empty()) return not_allowed();
      return Hir::codepoints(std::move(cls));
    }
    case HirKind::Repetition: {
      rx::Repetition rep = tree.repetition();
      auto sub = strip_terminator(rep.sub, b);
      if (!sub) return std::unexpected(std::move(sub.error()));
      if (sub->identity() == rep.sub.identity()) return tree;
      rep.sub = std::move(*sub);
      return Hir::repetition(std::move(rep));
    }
    case HirKind::Capture: {
      rx::Capture cap = tree.capture();
      auto sub = strip_terminator(cap.sub, b);
      if (!sub) return std::unexpected(std::move(sub.error()));
      if (sub->identity() == cap.sub.identity()) return tree;
      cap.sub = std::move(*sub);
      return Hir::capture(std::move(cap));
    }
    case HirKind::Concat:
    case HirKind::Alternation: {
      std::vector<Hir> subs;
      subs.reserve(tree.children().size());
      // The new list is filled from the first child on, because a later child may be the first to
      // change; if none does, the list is dropped and the original node returned.
      bool changed = false;
      for (const Hir& child : tree.children()) {
        auto sub = strip_terminator(child, b);
        if (!sub) return std::unexpected(std::move(sub.error()));
        changed = changed || sub->identity() != child.identity();
        subs.push_back(std::move(*sub));
      }
      if (!changed) return tree;
      return tree.kind() == HirKind::Concat ? Hir::concat(std::move(subs))
                                            : Hir::alternation(std::move(subs));
    }
  }
  return tree;
}

namespace {

// An anchor consumes nothing but inspects neighbouring bytes, so those count as bytes a match
// depends on. Text anchors are treated like line-feed anchors, CRLF ones clear both bytes, and the
// remaining looks, word boundaries among them, clear none.
void clear_look_bytes(rx::Look look, quenn_matcher::ByteMask& mask) {
  switch (look) {
    case rx::Look::Start:
    case rx::Look::End:
    case rx::Look::StartLF:
    case rx::Look::EndLF:
      mask.remove('\n');
      return;
    case rx::Look::StartCRLF:
    case rx::Look::EndCRLF:
      mask.remove('\n');
      mask.remove('\r');
      return;
    default:
      return;
  }
}

// Shared classes (a word list under -i uses one per letter) are encoded only once.
void collect_bytes(const Hir& tree, quenn_matcher::ByteMask& mask, rx::NodeMemo<bool>& seen) {
  switch (tree.kind()) {
    case HirKind::Empty:
      return;
    case HirKind::Literal:
      for (char c : tree.literal()) mask.remove(static_cast<std::uint8_t>(c));
      return;
    case HirKind::Bytes:
      for (const auto& r : tree.bytes().ranges()) clear_range(mask, r.lo, r.hi);
      return;
    case HirKind::Codepoints:
      // Skipping a class seen before loses nothing, as clearing the same bits twice has no further
      // effect. The key is the node's identity, so equal classes in separate nodes are each
      // encoded.
      if (seen.find(tree.identity())) return;
      seen.put(tree.identity(), true);
      for (const auto& r : tree.codepoints().ranges()) {
        rx::Utf8Sequences seqs(r.lo, r.hi);
        rx::Utf8Sequence seq;
        while (seqs.next(seq)) {
          // The byte range at each position is cleared on its own. U+00E9 encodes as C3 A9, so
          // both 0xC3 and 0xA9 leave the mask.
          for (const rx::ByteRange& br : seq.view()) clear_range(mask, br.lo, br.hi);
        }
      }
      return;
    case HirKind::Look:
      clear_look_bytes(tree.look(), mask);
      return;
    case HirKind::Repetition:
      collect_bytes(tree.repetition().sub, mask, seen);
      return;
    case HirKind::Capture:
      collect_bytes(tree.capture().sub, mask, seen);
      return;
    case HirKind::Concat:
    case HirKind::Alternation:
      // Classes already seen are skipped here before the call; the test inside the callee still
      // serves a class reached through a repetition, a capture or the root.
      for (const Hir& sub : tree.children())
        if (sub.kind() != HirKind::Codepoints || !seen.find(sub.identity())) collect_bytes(sub, mask, seen);
      return;
  }
}

}  // namespace

// The memo lasts for one call. Bits are only ever removed from the mask, so several calls on the
// same mask add up their bytes.
void collect_never_matching_bytes(const Hir& tree, quenn_matcher::ByteMask& mask) {
  rx::NodeMemo<bool> seen;
  collect_bytes(tree, mask, seen);
}

void collect_never_matching_bytes(const rx::prefilter::LiteralSet& set, const rx::prefilter::Bounds& bounds,
                                  quenn_matcher::ByteMask& mask) {
  for (const rx::prefilter::Unit& unit : set.units())
    for (const std::string& writing : unit)
      for (char c : writing) mask.remove(static_cast<std::uint8_t>(c));
  // An unset bound looks at nothing and leaves the mask as it is.
  if (bounds.start) clear_look_bytes(*bounds.start, mask);
  if (bounds.end) clear_look_bytes(*bounds.end, mask);
}

}  // namespace quenn_regex
