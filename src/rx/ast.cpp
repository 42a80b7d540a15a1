// The debug form of syntax trees.
#include "rx/ast.h"

#include "rx/utf8.h"

namespace rx::ast {

namespace {

// Renders a syntax tree as one line of text by appending to a single string that debug_string owns
// and the recursive writer passes down. Literals go through append_char, and kinds with a variable
// number of children share one list helper. Two name tables are indexed directly by enum value, so
// their entries must stay in the order of AssertionKind and AsciiClass. A raw byte must be below
// 256, because its high half indexes a table of 16 digits: 0xFF becomes \byteFF.
void append_char(std::string& out, char32_t c, LiteralKind kind) {
  if (kind == LiteralKind::RawByte) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\byte";
    out += hex[c >> 4];
    out += hex[c & 15];
    return;
  }
  if (c >= 0x20 && c < 0x7F) {
    out += char(c);
  } else {
    out += "\\u{" + std::to_string(uint32_t(c)) + "}";
  }
}

void write(std::string& out, const Ast& n) {
  // Writes the children separated by commas. Repetitions and groups write their own prefix first
  // and pass an empty name, which leaves just the parentheses.
  auto list = [&](std::string_view name) {
    out += name;
    out += '(';
    for (size_t i = 0; i < n.children.size(); ++i) {
      if (i) out += ", ";
      write(out, n.children[i]);
    }
    out += ')';
  };
  switch (n.kind) {
    case Kind::Empty: out += "empty"; break;
    case Kind::Literal:
      out += '\'';
      append_char(out, n.c, n.literal_kind);
      out += '\'';
      break;
    case Kind::Dot: out += "."; break;
    case Kind::Assertion: {
      static constexpr std::string_view names[] = {
          "^", "$", "\\A", "\\z", "\\b", "\\B", "\\b{start}", "\\b{end}", "\\<", "\\>",
          "\\b{start-half}", "\\b{end-half}"};
      out += names[size_t(n.assertion)];
      break;
    }
    case Kind::Flags:
      out += "(?";
      for (const auto& f : n.flags) out += f.flag;
      out += ")";
      break;
    case Kind::ClassPerl: {
      char k = n.perl == PerlClass::Digit ? 'd' : n.perl == PerlClass::Space ? 's' : 'w';
      out += '\\';
      // Subtracting 32 turns an ASCII lowercase letter into its capital: 'd' is 100, and 68 is
      // 'D'.
      out += n.negated ? char(k - 32) : k;
      break;
    }
    case Kind::ClassUnicode:
      out += n.negated ? "\\P{" : "\\p{";
      out += n.name;
      // The separator is written as "=" whichever one the pattern used.
      if (n.unicode_form == UnicodeForm::NamedValue) out += "=" + n.value;
      out += '}';
      break;
    case Kind::ClassAscii: {
      static constexpr std::string_view names[] = {"alnum", "alpha", "ascii", "blank", "cntrl",
                                                   "digit", "graph", "lower", "print", "punct",
                                                   "space", "upper", "word", "xdigit"};
      out += n.negated ? "[:^" : "[:";
      out += names[size_t(n.ascii)];
      out += ":]";
      break;
    }
    case Kind::ClassBracketed:
      out += n.negated ? "[^" : "[";
      write(out, n.children[0]);
      out += ']';
      break;
    case Kind::ClassUnion: list("union"); break;
    case Kind::ClassRange:
      write(out, n.children[0]);
      out += '-';
      write(out, n.children[1]);
      break;
    case Kind::ClassBinaryOp:
      list(n.class_op == ClassOp::Intersection ? "and"
           : n.class_op == ClassOp::Difference ? "minus"
                                               : "xor");
      break;
    case Kind::Repetition:
      out += "rep{" + std::to_string(n.min) + ",";
      // Kinds without an upper limit leave the place after the comma empty, so "at least 2" of a
      // gives rep{2,}('a'), and its lazy form rep{2,}?('a').
      if (n.repetition == RepetitionKind::ZeroOrOne || n.repetition == RepetitionKind::Exactly ||
          n.repetition == RepetitionKind::Bounded) {
        out += std::to_string(n.max);
      }
      out += n.greedy ? "}" : "}?";
      list("");
      break;
    case Kind::Group:
      if (n.group == GroupKind::Capture) {
        out += "cap" + std::to_string(n.capture_index);
        // A capture named x with index 1 and body a is written cap1<x>('a'); an unnamed one omits
        // the angle brackets.
        if (!n.name.empty()) out += "<" + n.name + ">";
      } else {
        out += "group";
        // Flags are written before the body, so (?i:a) gives group(?i)('a').
        if (!n.flags.empty()) {
          out += "(?";
          for (const auto& f : n.flags) out += f.flag;
          out += ")";
        }
      }
      list("");
      break;
    case Kind::Alternation: list("alt"); break;
    case Kind::Concat: list("cat"); break;
  }
}

}  // namespace

std::string debug_string(const Ast& node) {
  std::string out;
  write(out, node);
  return out;
}

}  // namespace rx::ast
