// Translation of syntax trees. Classes are built in one of two spaces: code points when
// Unicode is on, bytes when it is off; case folding is applied to each operand before set
// operations and negation, so [^a] under (?i) excludes both cases.
#include "rx/translate.h"

#include <optional>
#include <utility>

#include "rx/unicode/properties.h"
#include "rx/utf8.h"

namespace rx {

namespace {

using ast::Ast;
using ast::Kind;

// The flags in force at one point of the walk. run fills the first six by position, so changing
// their order would silently swap options; x is not among them and needs its own default.
struct Flags {
  bool i, m, s, U, u, R;
  bool x = false;
};

// A minus switches off every flag after it in the same list: the items i, -, s set i and clear s.
// The state starts at on again with each call.
void apply(Flags& f, const std::vector<ast::FlagItem>& items) {
  bool on = true;
  for (const auto& it : items) {
    switch (it.flag) {
      case '-': on = false; break;
      case 'i': f.i = on; break;
      case 'm': f.m = on; break;
      case 's': f.s = on; break;
      case 'U': f.U = on; break;
      case 'u': f.u = on; break;
      case 'R': f.R = on; break;
      case 'x': f.x = on; break;
      default: break;
    }
  }
}

// Ranges include both ends, and none goes above 0x7F, which widen relies on.
ByteClass ascii_class(ast::AsciiClass k) {
  using A = ast::AsciiClass;
  switch (k) {
    case A::Alnum: return ByteClass({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}});
    case A::Alpha: return ByteClass({{'A', 'Z'}, {'a', 'z'}});
    case A::Ascii: return ByteClass::of(0, 0x7F);
    case A::Blank: return ByteClass({{'\t', '\t'}, {' ', ' '}});
    case A::Cntrl: return ByteClass({{0, 0x1F}, {0x7F, 0x7F}});
    case A::Digit: return ByteClass::of('0', '9');
    case A::Graph: return ByteClass::of('!', '~');
    case A::Lower: return ByteClass::of('a', 'z');
    case A::Print: return ByteClass::of(' ', '~');
    case A::Punct: return ByteClass({{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}});
    case A::Space: return ByteClass({{'\t', '\r'}, {' ', ' '}});
    case A::Upper: return ByteClass::of('A', 'Z');
    case A::Word: return ByteClass({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
    case A::Xdigit: return ByteClass({{'0', '9'}, {'A', 'F'}, {'a', 'f'}});
  }
  return {};
}

// The classes used when Unicode is off; class_set takes the Unicode tables otherwise.
ByteClass perl_ascii(ast::PerlClass k) {
  switch (k) {
    case ast::PerlClass::Digit: return ByteClass::of('0', '9');
    case ast::PerlClass::Space: return ByteClass({{'\t', '\r'}, {' ', ' '}});
    case ast::PerlClass::Word: return ByteClass({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
  }
  return {};
}

// Reuses byte values as code points. That is right for ASCII, where the two are equal, but would
// be wrong for the bytes of a longer encoding.
CodepointClass widen(const ByteClass& b) {
  CodepointClass c;
  for (auto r : b.ranges()) c.push(r.lo, r.hi);
  return c;
}

// A class under construction in the space the current flags choose.
struct ClassValue {
  // Tells which of the two sets is in use; the other stays empty. A default-constructed value
  // leaves it unset, so class_set must fill the value before anything reads it.
  bool unicode;
  CodepointClass cps;
  ByteClass bytes;

  // In byte space the complement of an ASCII set takes in 0x80 to 0xFF, which is why finish_class
  // checks the result.
  void negate() { unicode ? cps.negate() : bytes.negate(); }
  void fold() { unicode ? cps.case_fold_simple() : bytes.case_fold_ascii(); }
  // Looks only at its own unicode flag, so both operands must be built under the same flags.
  // class_set guarantees that by passing one constant Flags down to both.
  void combine(ast::ClassOp op, const ClassValue& o) {
    switch (op) {
      case ast::ClassOp::Intersection:
        unicode ? cps.intersect_with(o.cps) : bytes.intersect_with(o.bytes);
        break;
      case ast::ClassOp::Difference: unicode ? cps.subtract(o.cps) : bytes.subtract(o.bytes); break;
      case ast::ClassOp::SymmetricDifference:
        unicode ? cps.symmetric_difference_with(o.cps) : bytes.symmetric_difference_with(o.bytes);
        break;
    }
  }
};

// Walks the tree recursively, each method writing its result to out and returning false on
// failure. A false return travels straight up to run, which then takes the error from err_. So a
// new failure path has to go through fail, or run would read an empty optional.
class Translator {
 public:
  Translator(std::string_view pattern, const TranslateOptions& o, TranslateCache* cache)
      : pattern_(pattern), opts_(o), cache_(cache) {}

  std::expected<Hir, Error> run(const Ast& root) {
    Flags f{opts_.case_insensitive, opts_.multi_line, opts_.dot_matches_new_line,
            opts_.swap_greed, opts_.unicode, opts_.crlf};
    Hir out;
    if (!node(root, f, out)) return std::unexpected(std::move(*err_));
    return out;
  }

 private:
  // Returns false so that callers can record the error and leave in one statement. The pattern is
  // copied because the error may outlive the view.
  bool fail(ErrorKind kind, ast::Span span) {
    err_ = Error{kind, std::string(pattern_), span, std::nullopt, {}};
    return false;
  }

  // Refuses a byte class that can match non-ASCII bytes when only UTF-8 may match.
  bool check_bytes(const ByteClass& b, ast::Span span) {
    if (opts_.utf8 && !b.is_ascii()) return fail(ErrorKind::InvalidUtf8, span);
    return true;
  }

  // Whether the literal stands for a byte rather than a character.
  static bool is_byte_literal(const Ast& n, const Flags& f) {
    if (n.literal_kind == ast::LiteralKind::RawByte) return true;
    // With Unicode off, a hex escape for 0xE9 is the single byte E9, while the character é typed
    // as itself stays a character and is encoded as two bytes.
    return !f.u && n.c >= 0x80 && n.c <= 0xFF &&
           (n.literal_kind == ast::LiteralKind::HexFixed || n.literal_kind == ast::LiteralKind::HexBrace);
  }

  bool literal(const Ast& n, const Flags& f, Hir& out) {
    if (is_byte_literal(n, f)) {
      if (opts_.utf8) return fail(ErrorKind::InvalidUtf8, n.span);
      out = Hir::literal(std::string(1, char(n.c)));
      return true;
    }
    // With Unicode off, only ASCII has case variants, so a character from 0x80 up falls through
    // and is matched as its plain UTF-8 bytes.
    if (f.i && (f.u || n.c < 0x80)) {
      // A cached node is copied into out, so the cache keeps its own.
      out = cache_ ? cache_->case_folded(n.c, f.u) : case_folded(n.c, f.u);
      return true;
    }
    std::string s;
    append_utf8(s, n.c);
    out = Hir::literal(std::move(s));
    return true;
  }

  bool dot(const Ast& n, const Flags& f, Hir& out) {
    uint8_t lt = opts_.line_terminator;
    if (f.u) {
      auto make = [&] {
        CodepointClass c = CodepointClass::full();
        if (!f.s) {
          if (f.R) {
            c.remove('\r');
            c.remove('\n');
          } else if (lt < 0x80) {
            // A terminator from 0x80 up is a lone byte, not a character, so in code point space
            // there is nothing to remove.
            c.remove(lt);
          }
        }
        return Hir::codepoints(std::move(c));
      };
      // The key must hold everything make depends on: bit 0 is s, bit 1 is R, and the terminator
      // starts at bit 2. With both flags off and a newline (10) it is 40. The u flag is not needed
      // because only this branch uses the cache.
      out = cache_ ? cache_->dot((f.s ? 1u : 0u) | (f.R ? 2u : 0u) | (uint32_t{lt} << 2), make) : make();
      return true;
    }
    ByteClass b = ByteClass::full();
    if (!f.s) {
      if (f.R) {
        b.remove('\r');
        b.remove('\n');
      } else {
        b.remove(lt);
      }
    }
    // Without Unicode the dot still contains 0x80 to 0xFF after the removals, so it is refused
    // whenever only UTF-8 may match.
    if (!check_bytes(b, n.span)) return false;
    out = Hir::bytes(std::move(b));
    return true;
  }

  bool assertion(const Ast& n, const Flags& f, Hir& out) {
    using AK = ast::AssertionKind;
    bool u = f.u;
    Look l = Look::Start;
    switch (n.assertion) {
      // Without m the line anchors mean the ends of the text, and R then has no effect on them.
      case AK::StartLine: l = f.m ? (f.R ? Look::StartCRLF : Look::StartLF) : Look::Start; break;
      case AK::EndLine: l = f.m ? (f.R ? Look::EndCRLF : Look::EndLF) : Look::End; break;
      case AK::StartText: l = Look::Start; break;
      case AK::EndText: l = Look::End; break;
      case AK::WordBoundary: l = u ? Look::WordUnicode : Look::WordAscii; break;
      case AK::NotWordBoundary:
        // An ASCII non-boundary holds between the bytes of one encoded character.
        if (!u && opts_.utf8) return fail(ErrorKind::InvalidUtf8, n.span);
        l = u ? Look::WordUnicodeNegate : Look::WordAsciiNegate;
        break;
      case AK::WordStart:
      case AK::WordStartAngle: l = u ? Look::WordStartUnicode : Look::WordStartAscii; break;
      case AK::WordEnd:
      case AK::WordEndAngle: l = u ? Look::WordEndUnicode : Look::WordEndAscii; break;
      case AK::WordStartHalf: l = u ? Look::WordStartHalfUnicode : Look::WordStartHalfAscii; break;
      case AK::WordEndHalf: l = u ? Look::WordEndHalfUnicode : Look::WordEndHalfAscii; break;
    }
    out = Hir::look(l);
    return true;
  }

  // Gives the class as looked up; folding and negation are left to class_set, in that order.
  bool unicode_class(const Ast& n, CodepointClass& out) {
    std::expected<CodepointClass, unicode::LookupError> r =
        n.unicode_form == ast::UnicodeForm::NamedValue ? unicode::class_by_name_value(n.name, n.value)
                                                       : unicode::class_by_name(n.name);
    if (!r) {
      return fail(r.error() == unicode::LookupError::ValueNotFound ? ErrorKind::UnicodePropertyValueNotFound
                                                                  : ErrorKind::UnicodePropertyNotFound,
                  n.span);
    }
    out = std::move(*r);
    return true;
  }

  // One member of a class (a literal end point), as a code point or a byte.
  bool class_char(const Ast& lit, const Flags& f, uint32_t& out) {
    bool byte = is_byte_literal(lit, f);
    if (f.u) {
      // Hex escapes do not end up here: in Unicode mode they name code points, and only a raw byte
      // has no code point to stand for.
      if (lit.literal_kind == ast::LiteralKind::RawByte) return fail(ErrorKind::RawByteInUnicodeClass, lit.span);
      out = lit.c;
      return true;
    }
    // A character that needs several bytes cannot be one member of a byte class. Callers narrow
    // the result to uint8_t, so larger characters must be stopped here.
    if (!byte && lit.c >= 0x80) return fail(ErrorKind::NonAsciiByteClass, lit.span);
    out = lit.c;
    return true;
  }

  // A class set (union, operation or item), with case folding applied to its operands.
  bool class_set(const Ast& n, const Flags& f, ClassValue& out) {
    // Clears whatever out held and fixes the space for this operand and all below it.
    out = ClassValue{f.u, {}, {}};
    switch (n.kind) {
      case Kind::ClassUnion: {
        // Gather every member range, then sort once: linear-logarithmic in the items.
        std::vector<CodepointRange> cps;
        std::vector<ByteRange> bytes;
        for (const auto& item : n.children) {
          ClassValue v;
          if (!class_set(item, f, v)) return false;
          if (f.u) {
            cps.insert(cps.end(), v.cps.ranges().begin(), v.cps.ranges().end());
          } else {
            bytes.insert(bytes.end(), v.bytes.ranges().begin(), v.bytes.ranges().end());
          }
        }
        // Only one of the lists was filled, so the other set is built from nothing and stays
        // empty.
        out.cps = CodepointClass(std::move(cps));
        out.bytes = ByteClass(std::move(bytes));
        return true;
      }
      case Kind::ClassBinaryOp: {
        ClassValue rhs;
        // The left operand is built in out itself and then combined with the right one. Both
        // arrive folded: under i, a minus A is {A, a} minus {A, a}, which is empty. Folding only
        // afterwards would leave a and bring A back.
        if (!class_set(n.children[0], f, out) || !class_set(n.children[1], f, rhs)) return false;
        out.combine(n.class_op, rhs);
        return true;
      }
      case Kind::Literal: {
        uint32_t c = 0;
        if (!class_char(n, f, c)) return false;
        f.u ? out.cps.push(c, c) : out.bytes.push(uint8_t(c), uint8_t(c));
        if (f.i) out.fold();
        return true;
      }
      case Kind::ClassRange: {
        uint32_t lo = 0, hi = 0;
        if (!class_char(n.children[0], f, lo) || !class_char(n.children[1], f, hi)) return false;
        f.u ? out.cps.push(lo, hi) : out.bytes.push(uint8_t(lo), uint8_t(hi));
        if (f.i) out.fold();
        return true;
      }
      case Kind::ClassBracketed:
        // Every operand is already closed under folding, and so are their combinations.
        if (!class_set(n.children[0], f, out)) return false;
        // Negation comes after folding; the other way round, folding could bring back a case that
        // was meant to be excluded.
        if (n.negated) out.negate();
        return true;
      case Kind::ClassAscii:
      case Kind::ClassPerl: {
        ByteClass b = n.kind == Kind::ClassAscii ? ascii_class(n.ascii) : perl_ascii(n.perl);
        if (f.u) {
          if (n.kind == Kind::ClassPerl) {
            out.cps = n.perl == ast::PerlClass::Digit ? unicode::perl_digit()
                      : n.perl == ast::PerlClass::Space ? unicode::perl_space()
                                                        : unicode::perl_word();
          } else {
            out.cps = widen(b);
            // Folding here can leave ASCII: under Unicode simple folding k also pairs with U+212A,
            // the Kelvin sign.
            if (f.i) out.fold();
          }
        } else {
          out.bytes = std::move(b);
          if (f.i) out.fold();
        }
        if (n.negated) out.negate();
        return true;
      }
      case Kind::ClassUnicode:
        // Property classes are sets of code points, so they have no form in byte space.
        if (!f.u) return fail(ErrorKind::UnicodeNotAllowed, n.span);
        if (!unicode_class(n, out.cps)) return false;
        if (f.i) out.fold();
        if (n.negated) out.negate();
        return true;
      // Reached by kinds that cannot be members of a class, such as a dot or a group.
      default:
        return fail(ErrorKind::ClassEscapeInvalid, n.span);
    }
  }

  bool finish_class(ClassValue v, ast::Span span, Hir& out) {
    if (v.unicode) {
      out = Hir::codepoints(std::move(v.cps));
      return true;
    }
    // The check is made on the finished class and not on each operand. [^a] alone contains 0x80 to
    // 0xFF, but intersected with [a-z] it leaves b to z, which passes.
    if (!check_bytes(v.bytes, span)) return false;
    out = Hir::bytes(std::move(v.bytes));
    return true;
  }

  // f is taken by reference on purpose: a Flags node changes it for the siblings that follow, up
  // to the end of the enclosing group.
  bool node(const Ast& n, Flags& f, Hir& out) {
    switch (n.kind) {
      case Kind::Empty: out = Hir::empty(); return true;
      case Kind::Literal: return literal(n, f, out);
      case Kind::Dot: return dot(n, f, out);
      case Kind::Assertion: return assertion(n, f, out);
      // Matches nothing by itself. In a(?i)b the a stays as it is and only the b is folded.
      case Kind::Flags:
        apply(f, n.flags);
        out = Hir::empty();
        return true;
      case Kind::ClassPerl:
      case Kind::ClassUnicode:
      case Kind::ClassBracketed:
      case Kind::ClassAscii: {
        ClassValue v;
        if (!class_set(n, f, v)) return false;
        return finish_class(std::move(v), n.span, out);
      }
      // These make sense only inside brackets, where class_set handles them.
      case Kind::ClassUnion:
      case Kind::ClassRange:
      case Kind::ClassBinaryOp: return fail(ErrorKind::ClassEscapeInvalid, n.span);
      case Kind::Repetition: {
        Hir sub;
        if (!node(n.children[0], f, sub)) return false;
        // Left unset, it means no upper bound. The lower bound comes from n.min for every kind.
        std::optional<uint32_t> max;
        switch (n.repetition) {
          case ast::RepetitionKind::ZeroOrOne: max = 1; break;
          case ast::RepetitionKind::ZeroOrMore:
          case ast::RepetitionKind::OneOrMore:
          case ast::RepetitionKind::AtLeast: break;
          case ast::RepetitionKind::Exactly:
          case ast::RepetitionKind::Bounded: max = n.max; break;
        }
        // U swaps the meaning of greedy: with it on, a greedy operator becomes lazy and a lazy one
        // greedy.
        out = Hir::repetition(Repetition{n.min, max, n.greedy != f.U, std::move(sub)});
        return true;
      }
      case Kind::Group: {
        // Works on a copy, so flags set for or within the group end with it.
        Flags inner = f;
        apply(inner, n.flags);
        Hir sub;
        if (!node(n.children[0], inner, sub)) return false;
        if (n.group == ast::GroupKind::Capture) {
          std::optional<std::string> name;
          // An unnamed group gets no name at all instead of an empty one.
          if (!n.name.empty()) name = n.name;
          out = Hir::capture(Capture{n.capture_index, std::move(name), std::move(sub)});
        } else {
          // A group that does not capture leaves no node behind; its flags have already taken
          // effect in sub.
          out = std::move(sub);
        }
        return true;
      }
      case Kind::Concat:
      case Kind::Alternation: {
        std::vector<Hir> subs;
        subs.reserve(n.children.size());
        // Runs of plain characters become one literal directly, without a node apiece.
        std::string run;
        for (const auto& c : n.children) {
          // Only a concatenation may merge, since joining the branches of a|b would give ab.
          // Folded characters and single bytes need the treatment in literal. f.i is read anew for
          // each child because a Flags child may just have changed it.
          if (n.kind == Kind::Concat && c.kind == Kind::Literal && !f.i && !is_byte_literal(c, f)) {
            append_utf8(run, c.c);
            continue;
          }
          // Flushes the pending run before the next node, so that the parts keep their order in
          // the pattern.
          if (!run.empty()) {
            subs.push_back(Hir::literal(std::move(run)));
            // A moved-from string has unspecified contents, so it must be cleared before the next
            // run is gathered.
            run.clear();
          }
          Hir h;
          if (!node(c, f, h)) return false;
          subs.push_back(std::move(h));
        }
        // The loop flushes only when another kind of child follows, so a run at the end is still
        // pending here.
        if (!run.empty()) subs.push_back(Hir::literal(std::move(run)));
        out = n.kind == Kind::Concat ? Hir::concat(std::move(subs)) : Hir::alternation(std::move(subs));
        return true;
      }
    }
    return fail(ErrorKind::ClassEscapeInvalid, n.span);
  }

  // A view, so the caller's pattern must stay alive until run returns.
  std::string_view pattern_;
  TranslateOptions opts_;
  // May be null; literal and dot then build their nodes afresh.
  TranslateCache* cache_;
  std::optional<Error> err_;
};

}  // namespace

Hir case_folded(char32_t c, bool unicode) {
  if (unicode) {
    CodepointClass cls = CodepointClass::of(c, c);
    cls.case_fold_simple();
    return Hir::codepoints(std::move(cls));
  }
  // Outside Unicode mode such a character has no case variants and comes back as a plain literal.
  if (c >= 0x80) {
    std::string s;
    append_utf8(s, c);
    return Hir::literal(std::move(s));
  }
  // A letter such as a becomes the two-byte class {A, a}, while a digit stays a class of one.
  ByteClass b = ByteClass::of(uint8_t(c), uint8_t(c));
  b.case_fold_ascii();
  return Hir::bytes(std::move(b));
}

const Hir& TranslateCache::case_folded(char32_t c, bool unicode) {
  if (c < 0x80) {
    // Each ASCII character has two neighbouring slots, one per mode: a (97) uses 194 for bytes and
    // 195 for Unicode. The highest index is 255.
    std::optional<Hir>& slot = ascii_[(c << 1) | (unicode ? 1 : 0)];
    // The rx:: is needed because the member of the same name hides the free function.
    if (!slot) slot = rx::case_folded(c, unicode);
    return *slot;
  }
  // One lookup both finds and reserves the entry. The character is widened before the shift, and
  // the low bit keeps the two modes apart.
  auto [it, fresh] = nodes_.try_emplace((uint64_t{c} << 1) | (unicode ? 1 : 0));
  if (fresh) it->second = rx::case_folded(c, unicode);
  return it->second;
}

std::expected<Hir, Error> translate(const ast::Ast& tree, std::string_view pattern,
                                    const TranslateOptions& options, TranslateCache* cache) {
  return Translator(pattern, options, cache).run(tree);
}

std::expected<Hir, Error> parse_to_hir(std::string_view pattern, const ParseOptions& parse_options,
                                       const TranslateOptions& options) {
  auto tree = parse(pattern, parse_options);
  // Parsing and translation report the same error type, so the caller handles both alike.
  if (!tree) return std::unexpected(std::move(tree.error()));
  // The pattern goes along only for error reports; the translation itself works from the tree.
  return translate(*tree, pattern, options);
}

}  // namespace rx
