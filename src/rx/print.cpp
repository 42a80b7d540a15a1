// Printing trees as pattern text, with an explicit work stack instead of recursion.
#include "rx/print.h"

#include <vector>

#include "rx/parse.h"
#include "rx/unicode/properties.h"
#include "rx/utf8.h"

namespace rx {

namespace {

// Turns a tree into pattern text in one pass that appends to a single string. The main loop pops
// items from a stack, each a node to print or text to emit after some node, and the helpers write
// the leaves: literals, classes, look-around assertions and repetition operators. Bytes that are
// not valid UTF-8 and byte classes go inside (?-u:...), while characters are written as themselves
// or escaped. Groups are added where an operator or a concatenation would otherwise bind to the
// wrong part.
void append_hex(std::string& out, uint32_t v, bool braces) {
  static const char digits[] = "0123456789ABCDEF";
  std::string h;
  // The loop body runs once even for zero, which gives the digit 0 instead of an empty string.
  do {
    h.insert(h.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  if (braces) {
    out += "\\x{" + h + "}";
  } else {
    // The form without braces takes exactly two digits, so the byte 0x01 becomes \x01. Callers
    // pass only values up to 0xFF here.
    if (h.size() < 2) h.insert(h.begin(), '0');
    out += "\\x" + h;
  }
}

// One character of a literal or a class, so that it parses back to itself.
void append_char(std::string& out, char32_t c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // Characters that would not show go out in hex, so U+2028 becomes \x{2028}; the space is exempt
  // and stays readable.
  if (c != ' ' && !unicode::is_graphic(c)) {
    append_hex(out, c, true);
    return;
  }
  if (is_meta_character(c)) out += '\\';
  append_utf8(out, c);
}

// A byte of a class or literal in (?-u:...), where \xHH is the byte itself.
void append_byte(std::string& out, uint8_t b) {
  if (b >= 0x20 && b < 0x7F) {
    if (is_meta_character(b)) out += '\\';
    out += char(b);
  } else {
    append_hex(out, b, false);
  }
}

void append_literal(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Valid sequences are printed as characters; a byte that starts none is wrapped by itself, and
    // decoding resumes at the very next byte. The literal é followed by 0xFF prints as
    // é(?-u:\xFF).
    if (auto d = decode_utf8(s.substr(i))) {
      append_char(out, d->cp);
      i += d->len;
    } else {
      out += "(?-u:";
      append_hex(out, uint8_t(s[i]), false);
      out += ')';
      ++i;
    }
  }
}

// Counts the units append_literal writes: a decoded character or a stray byte is one each. The two
// must step through the bytes alike, or needs_group would misjudge a literal.
size_t literal_chars(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) {
    auto d = decode_utf8(s.substr(i));
    i += d ? d->len : 1;
    ++n;
  }
  return n;
}

void append_bytes_class(std::string& out, const ByteClass& cls) {
  if (cls.empty()) {
    // An empty class is written as the negation of the full range, which matches no byte.
    out += "(?-u:[^\\x00-\\xFF])";
    return;
  }
  out += "(?-u:[";
  for (auto r : cls.ranges()) {
    append_byte(out, r.lo);
    if (r.hi != r.lo) {
      out += '-';
      append_byte(out, r.hi);
    }
  }
  out += "])";
}

void append_codepoint_class(std::string& out, const CodepointClass& cls) {
  if (cls.empty()) {
    // The code-point form of the empty class stays distinct from the byte form, so the kind of the
    // node survives printing.
    out += "[^\\x{0}-\\x{10FFFF}]";
    return;
  }
  out += '[';
  for (auto r : cls.ranges()) {
    append_char(out, r.lo);
    if (r.hi != r.lo) {
      out += '-';
      append_char(out, r.hi);
    }
  }
  out += ']';
}

// ASCII word assertions carry (?-u:...) and line anchors their own m and R flags, so the text does
// not depend on flags set around it.
std::string_view look_text(Look l) {
  switch (l) {
    case Look::Start: return "\\A";
    case Look::End: return "\\z";
    case Look::StartLF: return "(?m:^)";
    case Look::EndLF: return "(?m:$)";
    case Look::StartCRLF: return "(?mR:^)";
    case Look::EndCRLF: return "(?mR:$)";
    case Look::WordAscii: return "(?-u:\\b)";
    case Look::WordAsciiNegate: return "(?-u:\\B)";
    case Look::WordUnicode: return "\\b";
    case Look::WordUnicodeNegate: return "\\B";
    case Look::WordStartAscii: return "(?-u:\\b{start})";
    case Look::WordEndAscii: return "(?-u:\\b{end})";
    case Look::WordStartUnicode: return "\\b{start}";
    case Look::WordEndUnicode: return "\\b{end}";
    case Look::WordStartHalfAscii: return "(?-u:\\b{start-half})";
    case Look::WordEndHalfAscii: return "(?-u:\\b{end-half})";
    case Look::WordStartHalfUnicode: return "\\b{start-half}";
    case Look::WordEndHalfUnicode: return "\\b{end-half}";
  }
  return "";
}

std::string repetition_suffix(const Repetition& r) {
  std::string s;
  // The short operators come first, then the exact count, then the open and bounded ranges. A
  // minimum and maximum both 1 give {1}, and both 0 give {0}.
  if (r.min == 0 && !r.max) {
    s = "*";
  } else if (r.min == 1 && !r.max) {
    s = "+";
  } else if (r.min == 0 && r.max == 1u) {
    s = "?";
  } else if (r.max == r.min) {
    s = "{" + std::to_string(r.min) + "}";
  } else if (!r.max) {
    s = "{" + std::to_string(r.min) + ",}";
  } else {
    s = "{" + std::to_string(r.min) + "," + std::to_string(*r.max) + "}";
  }
  // The lazy mark follows every form, the exact count included, so that greediness is kept even
  // where it cannot change the match.
  if (!r.greedy) s += '?';
  return s;
}

// Whether a repeated node needs a group so the operator applies to all of it.
bool needs_group(const Hir& h) {
  switch (h.kind()) {
    case HirKind::Concat:
    case HirKind::Alternation:
    case HirKind::Repetition: return true;
    // An operator binds to the last character only: ab* would repeat just b, so a literal of two
    // or more characters needs (?:ab)*.
    case HirKind::Literal: return literal_chars(h.literal()) > 1;
    default: return false;
  }
}

// Nodes are borrowed from the tree being printed, which must outlive the stack.
struct Item {
  const Hir* node;   // print this node, or
  std::string text;  // emit this text when node is null
};

}  // namespace

std::string print(const Hir& tree) {
  std::string out;
  std::vector<Item> stack;
  stack.push_back({&tree, {}});
  while (!stack.empty()) {
    Item it = std::move(stack.back());
    stack.pop_back();
    if (!it.node) {
      out += it.text;
      continue;
    }
    const Hir& h = *it.node;
    switch (h.kind()) {
      case HirKind::Empty: out += "(?:)"; break;
      case HirKind::Literal: append_literal(out, h.literal()); break;
      case HirKind::Bytes: append_bytes_class(out, h.bytes()); break;
      case HirKind::Codepoints: append_codepoint_class(out, h.codepoints()); break;
      case HirKind::Look: out += look_text(h.look()); break;
      case HirKind::Repetition: {
        const auto& r = h.repetition();
        bool group = needs_group(r.sub);
        // The closing text is pushed before the child, so it is popped only after everything the
        // child pushes has been printed.
        stack.push_back({nullptr, (group ? ")" : "") + repetition_suffix(r)});
        stack.push_back({&r.sub, {}});
        // The opening text can go straight to the output, since the child is the next item popped.
        if (group) out += "(?:";
        break;
      }
      case HirKind::Capture: {
        const auto& c = h.capture();
        out += c.name ? "(?P<" + *c.name + ">" : "(";
        stack.push_back({nullptr, ")"});
        stack.push_back({&c.sub, {}});
        break;
      }
      case HirKind::Concat: {
        auto kids = h.children();
        // Children are pushed last to first so that they pop in order. Around an alternation the
        // closing parenthesis goes in first and the opening one last, for the same reason.
        for (size_t i = kids.size(); i-- > 0;) {
          bool group = kids[i].kind() == HirKind::Alternation;
          if (group) stack.push_back({nullptr, ")"});
          stack.push_back({&kids[i], {}});
          if (group) stack.push_back({nullptr, "(?:"});
        }
        break;
      }
      case HirKind::Alternation: {
        auto kids = h.children();
        for (size_t i = kids.size(); i-- > 0;) {
          stack.push_back({&kids[i], {}});
          // Pushed after its child, the bar pops just before it; the first child gets none.
          if (i > 0) stack.push_back({nullptr, "|"});
        }
        break;
      }
    }
  }
  return out;
}

}  // namespace rx
