// The abstract syntax tree of a pattern: what the parser produces, with the source span of
// every node, before flags, case folding and Unicode tables are applied by the translator.
//
// One node type serves the whole syntax, classes included; each kind uses the fields its
// comment names and `children`. Concatenations, alternations and class unions are flat
// lists. The parser builds nodes bottom up and refuses any node nested deeper than its
// limit, so every tree it returns can be walked recursively with bounded depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rx::ast {

// Byte offsets into the pattern text: [start, end).
struct Span {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

enum class Kind : uint8_t {
  Empty,           // nothing between delimiters, e.g. in "a|" or "()"
  Literal,         // c, literal_kind
  Dot,             // .
  Assertion,       // assertion
  Flags,           // flags: a flag group without a body, "(?i)", in force to the group's end
  ClassPerl,       // perl, negated: \d \s \w \D \S \W
  ClassUnicode,    // unicode_form, name, value, negated: \pL \p{Greek} \p{sc=Greek} \PL
  ClassAscii,      // ascii, negated: [:alpha:] inside brackets
  ClassBracketed,  // negated; children[0] is the set (a ClassUnion or ClassBinaryOp)
  ClassUnion,      // children: the items of a bracketed class (literals, ranges, classes)
  ClassRange,      // children[0] and children[1]: the end points, both Literal
  ClassBinaryOp,   // class_op; children[0] and children[1]: the operands (class sets)
  Repetition,      // repetition, min, max, greedy, op_span; children[0]: the repeated node
  Group,           // group, capture_index, name, flags; children[0]: the body
  Alternation,     // children: two or more alternatives
  Concat,          // children: two or more nodes
};

enum class LiteralKind : uint8_t {
  Verbatim,     // the character itself
  Meta,         // a backslash before one of the characters the escape function protects
  Superfluous,  // a backslash before other punctuation
  Special,      // \t \n \r \f \v \a
  HexFixed,     // \xHH, \uHHHH, \UHHHHHHHH
  HexBrace,     // \x{...}, \u{...}, \U{...}
  RawByte,      // a byte of the pattern that is not valid UTF-8; c holds the byte
};

enum class AssertionKind : uint8_t {
  StartLine,      // ^
  EndLine,        // $
  StartText,      // \A
  EndText,        // \z
  WordBoundary,   // \b
  NotWordBoundary,  // \B
  WordStart,      // \b{start}
  WordEnd,        // \b{end}
  WordStartAngle,   // \<
  WordEndAngle,     // \>
  WordStartHalf,  // \b{start-half}
  WordEndHalf,    // \b{end-half}
};

enum class PerlClass : uint8_t { Digit, Space, Word };

enum class AsciiClass : uint8_t {
  Alnum, Alpha, Ascii, Blank, Cntrl, Digit, Graph, Lower, Print, Punct, Space, Upper, Word,
  Xdigit,
};

enum class UnicodeForm : uint8_t {
  OneLetter,   // \pL: name holds the letter
  Named,       // \p{Greek}: name
  NamedValue,  // \p{sc=Greek}, \p{sc:Greek}, \p{sc!=Greek}: name, value
};

enum class ClassOp : uint8_t { Intersection, Difference, SymmetricDifference };

enum class RepetitionKind : uint8_t { ZeroOrOne, ZeroOrMore, OneOrMore, Exactly, AtLeast, Bounded };

enum class GroupKind : uint8_t { Capture, NonCapture };

// One item of a flag group: a flag letter, or the negation sign.
struct FlagItem {
  char flag = 0;  // 'i' 'm' 's' 'U' 'u' 'x' 'R', or '-' for the negation
  Span span;
};

struct Ast {
  Kind kind = Kind::Empty;
  Span span;

  // Literal
  char32_t c = 0;
  LiteralKind literal_kind = LiteralKind::Verbatim;
  // Assertion
  AssertionKind assertion = AssertionKind::StartLine;
  // Classes
  bool negated = false;
  PerlClass perl = PerlClass::Digit;
  AsciiClass ascii = AsciiClass::Alnum;
  UnicodeForm unicode_form = UnicodeForm::OneLetter;
  ClassOp class_op = ClassOp::Intersection;
  // Repetition
  RepetitionKind repetition = RepetitionKind::ZeroOrMore;
  uint32_t min = 0;
  uint32_t max = 0;  // for Bounded only
  bool greedy = true;
  Span op_span;      // the operator, e.g. "{2,3}?"
  // Group
  GroupKind group = GroupKind::NonCapture;
  uint32_t capture_index = 0;  // 1-based, for Capture
  // Group name (named capture); ClassUnicode name
  std::string name;
  // ClassUnicode value of the NamedValue form
  std::string value;
  // Flags, and the flags of a NonCapture group, "(?i:...)"
  std::vector<FlagItem> flags;

  std::vector<Ast> children;

  // Nesting height: groups, repetitions, bracketed classes and class operations count.
  uint32_t height = 0;
};

}  // namespace rx::ast

namespace rx::ast {

// A compact one-line form of a tree, for tests: cat(...), alt(...), 'a', [^union('a'-'z')].
std::string debug_string(const Ast& node);

// Calls `f(node)` for every node, parents before children, without recursion; `f` returns
// false to skip a node's children.
template <class F>
void walk_preorder(const Ast& root, F&& f) {
  std::vector<const Ast*> stack{&root};
  while (!stack.empty()) {
    const Ast* n = stack.back();
    stack.pop_back();
    if (!f(*n)) continue;
    for (size_t i = n->children.size(); i-- > 0;) stack.push_back(&n->children[i]);
  }
}

}  // namespace rx::ast
