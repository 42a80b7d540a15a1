// The high-level tree of a regular expression: what the translator produces, the printer
// prints, the literal extractor mines and the compiler turns into automata.
//
// Design
// - `Hir` is a small value: a shared pointer to an immutable node. Copying a tree is a
//   reference-count increment; "changing" a tree means building new nodes around shared
//   old ones (see the smart constructors). Nodes are never mutated after construction, so
//   trees may be shared between threads for reading.
// - Every node carries `Properties` computed once by its constructor from its children's
//   properties, in time linear in the number of children. Whole-tree questions (lengths,
//   assertions, captures, UTF-8) are therefore answered in constant time.
// - The smart constructors keep the tree small and canonical: concatenations and
//   alternations are flattened, empty nodes disappear from concatenations, adjacent
//   literals merge, a one-member class becomes a literal, a one-child list becomes the
//   child. An alternation of nothing is the empty byte class, a node that never matches.
// - Destroying a tree never recurses: a node's destructor unlinks its children into a
//   work list, so even trees deeper than the parser allows are freed safely.
//
// Node kinds and their payloads
//   Empty        matches the empty string everywhere.
//   Literal      a non-empty byte string, matched byte for byte.
//   Bytes        a ByteClass: one byte from the class. Empty class: never matches.
//   Codepoints   a CodepointClass: the UTF-8 encoding of one member. Never holds the
//                surrogates D800-DFFF (the constructor removes them: they have no encoding).
//   Look         a zero-width assertion (`Look`).
//   Repetition   min, optional max (none: unbounded), greedy flag, one sub-tree.
//   Capture      index (1-based, in order of opening parenthesis), optional name, sub-tree.
//   Concat       two or more sub-trees matched in sequence.
//   Alternation  two or more sub-trees; leftmost-first: earlier alternatives are preferred.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rx/char_class.h"

namespace rx {

// Zero-width assertions. "Line" anchors look at the line terminator byte (line feed unless
// the compiler is told otherwise); the CRLF forms treat "\r\n", a lone "\r" and a lone "\n"
// as terminators and never match between the "\r" and "\n" of a pair. Word assertions
// come in a Unicode form (word characters by the Unicode definition, the text decoded as
// UTF-8; invalid UTF-8 is never a word character) and an ASCII form ([0-9A-Za-z_]).
// The half forms only look at one side: WordStartHalf holds when the previous character
// (if any) is not a word character, WordEndHalf when the next one (if any) is not.
enum class Look : uint8_t {
  Start,          // \A: start of the haystack
  End,            // \z: end of the haystack
  StartLF,        // (?m:^): start of haystack or after the line terminator
  EndLF,          // (?m:$): end of haystack or before the line terminator
  StartCRLF,      // (?mR:^)
  EndCRLF,        // (?mR:$)
  WordAscii,      // (?-u:\b)
  WordAsciiNegate,    // (?-u:\B)
  WordUnicode,        // \b
  WordUnicodeNegate,  // \B
  WordStartAscii,     // (?-u:\b{start})
  WordEndAscii,       // (?-u:\b{end})
  WordStartUnicode,   // \b{start}, \<
  WordEndUnicode,     // \b{end}, \>
  WordStartHalfAscii,    // (?-u:\b{start-half})
  WordEndHalfAscii,      // (?-u:\b{end-half})
  WordStartHalfUnicode,  // \b{start-half}
  WordEndHalfUnicode,    // \b{end-half}
};
inline constexpr int kLookCount = 18;

// The assertion that holds at the same place when the haystack is read backwards.
Look look_reversed(Look look);
// Short name for debug output, e.g. "WordStartHalfUnicode".
std::string_view look_name(Look look);

// A set of assertion kinds, as a bit set.
class LookSet {
 public:
  constexpr LookSet() = default;
  constexpr static LookSet of(Look l) { return LookSet(uint32_t{1} << unsigned(l)); }
  constexpr static LookSet full() { return LookSet((uint32_t{1} << kLookCount) - 1); }

  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool contains(Look l) const { return (bits_ >> unsigned(l)) & 1; }
  constexpr void insert(Look l) { bits_ |= uint32_t{1} << unsigned(l); }
  constexpr void remove(Look l) { bits_ &= ~(uint32_t{1} << unsigned(l)); }
  constexpr LookSet unioned(LookSet o) const { return LookSet(bits_ | o.bits_); }
  constexpr LookSet intersected(LookSet o) const { return LookSet(bits_ & o.bits_); }
  constexpr LookSet subtracted(LookSet o) const { return LookSet(bits_ & ~o.bits_); }
  constexpr uint32_t bits() const { return bits_; }
  constexpr int size() const { return __builtin_popcount(bits_); }

  // Any of Start, End.
  constexpr bool contains_anchor_text() const { return bits_ & 0b11; }
  // Any of the four line anchors.
  constexpr bool contains_anchor_line() const { return bits_ & 0b111100; }
  constexpr bool contains_anchor_crlf() const { return bits_ & 0b110000; }
  // Any Unicode word assertion (plain, negated, start, end, half start, half end).
  constexpr bool contains_word_unicode() const {
    return intersected(word_unicode_set()).bits_ != 0;
  }
  constexpr bool contains_word_ascii() const { return intersected(word_ascii_set()).bits_ != 0; }
  constexpr bool contains_word() const { return contains_word_unicode() || contains_word_ascii(); }

  static constexpr LookSet word_unicode_set() {
    return LookSet((uint32_t{1} << unsigned(Look::WordUnicode)) |
                   (uint32_t{1} << unsigned(Look::WordUnicodeNegate)) |
                   (uint32_t{1} << unsigned(Look::WordStartUnicode)) |
                   (uint32_t{1} << unsigned(Look::WordEndUnicode)) |
                   (uint32_t{1} << unsigned(Look::WordStartHalfUnicode)) |
                   (uint32_t{1} << unsigned(Look::WordEndHalfUnicode)));
  }
  static constexpr LookSet word_ascii_set() {
    return LookSet((uint32_t{1} << unsigned(Look::WordAscii)) |
                   (uint32_t{1} << unsigned(Look::WordAsciiNegate)) |
                   (uint32_t{1} << unsigned(Look::WordStartAscii)) |
                   (uint32_t{1} << unsigned(Look::WordEndAscii)) |
                   (uint32_t{1} << unsigned(Look::WordStartHalfAscii)) |
                   (uint32_t{1} << unsigned(Look::WordEndHalfAscii)));
  }

  friend constexpr bool operator==(LookSet, LookSet) = default;

 private:
  constexpr explicit LookSet(uint32_t bits) : bits_(bits) {}
  uint32_t bits_ = 0;
};

enum class HirKind : uint8_t {
  Empty,
  Literal,
  Bytes,
  Codepoints,
  Look,
  Repetition,
  Capture,
  Concat,
  Alternation,
};

// Facts about every match of a node, computed at construction.
struct Properties {
  // Shortest match in bytes (saturating).
  size_t min_len = 0;
  // Longest match in bytes; none when unbounded (or beyond size_t).
  std::optional<size_t> max_len = 0;
  // Every assertion kind anywhere in the tree.
  LookSet look_set;
  // Assertions that every match must satisfy at its start, resp. its end (so a tree whose
  // prefix set holds Start is anchored at the start of the haystack).
  LookSet look_set_prefix;
  LookSet look_set_suffix;
  // Number of Capture nodes in the tree.
  uint32_t capture_count = 0;
  // Every match is valid UTF-8 (empty matches count as valid).
  bool utf8 = true;
  // No haystack can match (an empty class somewhere every match must pass through).
  bool never_matches = false;
  // The node is a Literal.
  bool literal = false;
  // The node is a Literal, or an Alternation whose every alternative is a Literal.
  bool alternation_literal = false;
};

class Hir;
struct Repetition;
struct Capture;

namespace detail {
struct HirNode;
struct HirAccess;
}

class Hir {
 public:
  // The empty node.
  Hir();

  // --- smart constructors ---
  static Hir empty();
  // A node that never matches: the empty byte class.
  static Hir fail();
  // An empty string gives the empty node.
  static Hir literal(std::string bytes);
  // A one-member class becomes a literal; the empty class is kept (it never matches).
  // Surrogates are removed from classes of code points.
  static Hir bytes(ByteClass cls);
  static Hir codepoints(CodepointClass cls);
  static Hir look(Look look);
  // {0,0} without captures inside is the empty node; {1,1} is the sub-tree itself.
  static Hir repetition(Repetition rep);
  static Hir capture(Capture cap);
  // Flattens nested concatenations, drops empty nodes, merges adjacent literals. Nothing
  // left gives the empty node; one node left is returned as it is.
  static Hir concat(std::vector<Hir> subs);
  // Flattens nested alternations. No alternative gives `fail()`; one is returned as it is.
  static Hir alternation(std::vector<Hir> subs);

  // Convenience forms for the translator and for tests.
  static Hir star(Hir sub, bool greedy = true);
  static Hir plus(Hir sub, bool greedy = true);
  static Hir optional(Hir sub, bool greedy = true);

  // --- inspection ---
  HirKind kind() const;
  const Properties& properties() const;
  bool is_empty() const { return kind() == HirKind::Empty; }
  // Whether no haystack can match the node (see Properties::never_matches).
  bool is_fail() const { return properties().never_matches; }

  // The payload of the node; calling the wrong accessor for the kind is a fatal error.
  std::string_view literal() const;
  const ByteClass& bytes() const;
  const CodepointClass& codepoints() const;
  Look look() const;
  const Repetition& repetition() const;
  const Capture& capture() const;
  // The sub-trees of a Concat or Alternation.
  std::span<const Hir> children() const;

  // Structural equality (pointer equality short-cuts shared sub-trees). Iterative.
  friend bool operator==(const Hir& a, const Hir& b);

  // The node itself, for identity comparisons in caches.
  const void* identity() const { return node_.get(); }

 private:
  friend struct detail::HirAccess;
  explicit Hir(std::shared_ptr<const detail::HirNode> node) : node_(std::move(node)) {}
  std::shared_ptr<const detail::HirNode> node_;
};

struct Repetition {
  uint32_t min = 0;
  std::optional<uint32_t> max;  // none: unbounded
  bool greedy = true;
  Hir sub;
};

struct Capture {
  uint32_t index = 0;
  std::optional<std::string> name;
  Hir sub;
};

namespace detail {
struct HirNode {
  HirKind kind;
  Properties props;
  // Mutable only so the destructor can unlink children without recursing.
  mutable std::variant<std::monostate, std::string, ByteClass, CodepointClass, Look,
                       Repetition, Capture, std::vector<Hir>>
      payload;
  HirNode(HirKind k, Properties p, decltype(payload) pl)
      : kind(k), props(p), payload(std::move(pl)) {}
  ~HirNode();
  HirNode(const HirNode&) = delete;
  HirNode& operator=(const HirNode&) = delete;
};
}  // namespace detail

inline HirKind Hir::kind() const { return node_->kind; }
inline const Properties& Hir::properties() const { return node_->props; }

// The name of each capture group, indexed by group (index 0 is the whole match and is
// never named); an unnamed group has none. The size is one more than the highest index.
std::vector<std::optional<std::string>> capture_names(const Hir& tree);

// Calls `f(node)` for every node, parents before children, children in order, without
// recursion. `f` returns false to skip the children of the node.
template <class F>
void walk_preorder(const Hir& tree, F&& f) {
  std::vector<const Hir*> stack{&tree};
  while (!stack.empty()) {
    const Hir* h = stack.back();
    stack.pop_back();
    if (!f(*h)) continue;
    switch (h->kind()) {
      case HirKind::Repetition: stack.push_back(&h->repetition().sub); break;
      case HirKind::Capture: stack.push_back(&h->capture().sub); break;
      case HirKind::Concat:
      case HirKind::Alternation: {
        auto kids = h->children();
        for (size_t i = kids.size(); i-- > 0;) stack.push_back(&kids[i]);
        break;
      }
      default: break;
    }
  }
}

// A tree dump for tests and debugging: one node per line, indented by depth.
std::string debug_string(const Hir& tree);

}  // namespace rx
