// The parser. One left-to-right pass; groups and brackets are kept on explicit stacks and
// every node is built bottom up with its nesting height, so the limit is enforced as the
// tree grows and no node deeper than the limit ever exists.
#include "rx/parse.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rx/utf8.h"

namespace rx {

using ast::Ast;
using ast::Kind;
using ast::Span;

// Turns pattern text into a syntax tree whose nodes carry byte spans, or into a single error that
// holds the pattern, a kind and a span. The main loop looks at the byte at `pos_` and hands over
// to a method that consumes one construct. Finished items gather in `concat_` and finished
// branches in `alts_`; opening a group sets both aside on a stack, and closing it restores them
// with the group as one new item. A repetition takes the last item back off `concat_` and wraps
// it. A step that fails stores the error and returns false, and its callers return at once.
bool is_meta_character(char32_t c) {
  return c < 0x80 && kMetaCharacters.find(char(c)) != std::string_view::npos;
}

// Puts a backslash before each meta character. Bytes of 0x80 and above are never meta characters,
// so multi-byte UTF-8 passes through unchanged.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (is_meta_character(static_cast<unsigned char>(ch))) out += '\\';
    out += ch;
  }
  return out;
}

namespace {

bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns 0 to 15, or -1 for anything that is not a hex digit; callers test for the negative value
// before using it.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

bool is_verbose_space(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x2028 ||
         c == 0x2029;
}

// Holds the state of one parse and serves for one `run`, which moves the result or the error out.
// Between steps `pos_` rests on the start of a character, which is what lets the code compare
// single bytes with ASCII syntax.
class Parser {
 public:
  // The caller's nesting limit can lower the built-in maximum but not raise it. Group numbering
  // continues after `captures_before`: with 3 there, the first group here gets index 4.
  Parser(std::string_view pattern, const ParseOptions& options)
      : p_(pattern),
        limit_(std::min(options.nest_limit, kMaxNestLimit)),
        x_(options.ignore_whitespace),
        captures_(options.captures_before) {}

  std::expected<Ast, Error> run() {
    // Each false return goes back to a call of `fail`, so `err_` is set here.
    if (!parse_all()) return std::unexpected(std::move(*err_));
    return std::move(result_);
  }

 private:
  // An open group: what surrounded it, to be restored when it closes.
  struct Frame {
    Ast group;  // Group node without its body yet
    // The items and branches read before the group opened. They wait here while `concat_` and
    // `alts_` serve the group's own body.
    std::vector<Ast> outer_concat;
    size_t outer_concat_start;
    std::vector<Ast> outer_alts;
    // The verbose flag as it was outside, because a flag set inside a group ends with the group.
    bool outer_x;
  };
  // An open bracket of a class.
  struct Bracket {
    size_t start;
    bool negated;
    std::vector<Ast> items;
    // Where the operand now being read begins; it moves forward after each set operator.
    size_t union_start;
    // The value of the operands and operators read so far, empty until the first operator. `op`
    // has a meaning only while this is set.
    std::optional<Ast> lhs;
    ast::ClassOp op = ast::ClassOp::Intersection;
  };

  // ---- character access ----
  bool eof() const { return pos_ >= p_.size(); }
  // The character at `at`, and its length; bytes that are not UTF-8 stand alone.
  char32_t char_at(size_t at, size_t* len = nullptr, bool* raw = nullptr) const {
    // The caller must ensure that `at` is inside the pattern.
    auto b = static_cast<unsigned char>(p_[at]);
    if (b < 0x80) {
      if (len) *len = 1;
      if (raw) *raw = false;
      return b;
    }
    if (auto d = decode_utf8(p_.substr(at))) {
      if (len) *len = d->len;
      if (raw) *raw = false;
      return d->cp;
    }
    if (len) *len = 1;
    if (raw) *raw = true;
    return b;
  }
  char32_t cur() const { return char_at(pos_); }
  // Compares one byte, which is enough for ASCII: no byte of a multi-byte UTF-8 character is below
  // 0x80.
  bool is(char c) const { return !eof() && p_[pos_] == c; }
  bool peek_is(size_t ahead, char c) const { return pos_ + ahead < p_.size() && p_[pos_ + ahead] == c; }
  // Moves over one whole character. It must not be called at the end of the pattern, since it
  // reads the byte at `pos_`.
  void bump() {
    size_t len;
    char_at(pos_, &len);
    pos_ += len;
  }
  Span span_of_char(size_t at) const {
    size_t len = 1;
    if (at < p_.size()) char_at(at, &len);
    // At the end of the pattern this gives an empty span rather than one reaching past the text.
    return {at, std::min(at + len, p_.size())};
  }

  // Does nothing unless the verbose flag is on. A comment is skipped up to its newline, and the
  // next turn of the loop takes the newline as space.
  void skip_space() {
    if (!x_) return;
    while (!eof()) {
      if (is('#')) {
        while (!eof() && !is('\n')) bump();
      } else if (is_verbose_space(cur())) {
        bump();
      } else {
        break;
      }
    }
  }

  bool fail(ErrorKind kind, Span span, std::optional<Span> aux = std::nullopt,
            std::string detail = {}) {
    // The error owns a copy of the pattern, so it stays valid after the caller's text is gone.
    err_ = Error{kind, std::string(p_), span, aux, std::move(detail)};
    // The constant false lets a caller report and leave in one statement.
    return false;
  }

  // Sets the height of a node that counts as a nesting level, or fails.
  bool nest(Ast& node, uint32_t inner_height) {
    // Groups, repetitions, bracketed classes and set operators pass through here. In "((a))" the
    // outer group ends up two levels above the literal.
    node.height = inner_height + 1;
    if (node.height > limit_) {
      return fail(ErrorKind::NestLimitExceeded, node.span, std::nullopt, std::to_string(limit_));
    }
    return true;
  }

  static uint32_t max_height(const std::vector<Ast>& v) {
    uint32_t h = 0;
    for (const auto& a : v) h = std::max(h, a.height);
    return h;
  }

  // Wraps the items of one branch. No items give an Empty node with the span passed in, and a
  // single item is returned as it is, so a list node has at least two children. A list takes the
  // height of its tallest child and adds no level of its own.
  static Ast make_list(Kind kind, std::vector<Ast> items, size_t start, size_t end) {
    if (items.empty()) {
      Ast e;
      e.kind = Kind::Empty;
      e.span = {start, end};
      return e;
    }
    if (items.size() == 1) return std::move(items[0]);
    Ast n;
    n.kind = kind;
    n.span = {items.front().span.start, items.back().span.end};
    n.height = max_height(items);
    n.children = std::move(items);
    return n;
  }

  // Closes the last branch and joins it to the earlier ones. Without a '|' the branch is returned
  // bare; "a|" gives two branches, the second of them Empty.
  Ast finish_alternation(std::vector<Ast> alts, std::vector<Ast> concat, size_t concat_start) {
    Ast last = make_list(Kind::Concat, std::move(concat), concat_start, pos_);
    if (alts.empty()) return last;
    alts.push_back(std::move(last));
    Ast n;
    n.kind = Kind::Alternation;
    n.span = {alts.front().span.start, alts.back().span.end};
    n.height = max_height(alts);
    n.children = std::move(alts);
    return n;
  }

  // ---- the main loop ----
  bool parse_all() {
    for (;;) {
      skip_space();
      if (eof()) break;
      // Bytes with no case here reach the default, including a ']' or '}' with nothing open, which
      // become plain literals.
      switch (p_[pos_]) {
        case '(':
          if (!open_group()) return false;
          break;
        case ')':
          if (!close_group()) return false;
          break;
        case '|':
          alts_.push_back(make_list(Kind::Concat, std::move(concat_), concat_start_, pos_));
          // A moved-from vector has no guaranteed contents, so it is cleared before the next
          // branch fills it.
          concat_.clear();
          bump();
          // An empty branch needs a position for its span: in "a||b" the middle branch becomes
          // Empty at offset 2.
          concat_start_ = pos_;
          break;
        case '[': {
          Ast cls;
          if (!parse_class(cls)) return false;
          concat_.push_back(std::move(cls));
          break;
        }
        case '?':
        case '*':
        case '+':
          if (!parse_uncounted_repetition()) return false;
          break;
        case '{':
          if (!parse_counted_repetition()) return false;
          break;
        default: {
          Ast prim;
          if (!parse_primitive(prim)) return false;
          concat_.push_back(std::move(prim));
        }
      }
    }
    // The innermost open group is reported, with a span that still covers only its opening.
    if (!stack_.empty()) return fail(ErrorKind::GroupUnclosed, stack_.back().group.span);
    result_ = finish_alternation(std::move(alts_), std::move(concat_), concat_start_);
    return true;
  }

  // ---- groups ----
  bool open_group() {
    // Reads the opening of a group and what follows "(?". All forms but a bare flag setting such
    // as "(?i)" push a frame; the body is then read by the main loop until `close_group`.
    size_t start = pos_;
    bump();  // (
    Ast group;
    group.kind = Kind::Group;
    group.span = {start, pos_};
    if (is('?')) {
      bump();
      if (eof()) return fail(ErrorKind::FlagUnexpectedEof, {start, pos_});
      // Look-behind must be ruled out before names are tried, since "(?<=" and "(?<name>" begin
      // alike.
      if (is('=') || is('!') || (is('<') && (peek_is(1, '=') || peek_is(1, '!')))) {
        size_t end = pos_ + (is('<') ? 2 : 1);
        return fail(ErrorKind::LookAround, {start, end});
      }
      if (is('P') && peek_is(1, '=')) return fail(ErrorKind::Backreference, {start, pos_ + 2});
      if (is('<') || (is('P') && peek_is(1, '<'))) {
        pos_ += is('P') ? 2 : 1;
        group.group = ast::GroupKind::Capture;
        if (!parse_group_name(group)) return false;
        // Numbers are given at the opening parenthesis, so in "(a(b))" the outer group is 1 and
        // the inner 2.
        group.capture_index = ++captures_;
      } else if (is(':')) {
        bump();
        group.group = ast::GroupKind::NonCapture;
      } else {
        std::vector<ast::FlagItem> flags;
        if (!parse_flags(flags)) return false;
        if (is(')')) {
          // A flag setting: in force from here to the end of the enclosing group.
          bump();
          Ast f;
          f.kind = Kind::Flags;
          f.span = {start, pos_};
          f.flags = std::move(flags);
          // Applied at once, so the very next character is already read under the new setting. No
          // frame is pushed; the enclosing group's frame undoes it.
          apply_verbose(f.flags);
          concat_.push_back(std::move(f));
          return true;
        }
        bump();  // :
        group.group = ast::GroupKind::NonCapture;
        group.flags = std::move(flags);
      }
    } else {
      group.group = ast::GroupKind::Capture;
      group.capture_index = ++captures_;
    }
    group.span.end = pos_;
    // Checked at the opening so that the stack stays within the limit even when the groups are
    // never closed.
    if (stack_.size() + 1 > limit_) {
      return fail(ErrorKind::NestLimitExceeded, {start, start + 1}, std::nullopt,
                  std::to_string(limit_));
    }
    // Saved before the group's own flags apply; otherwise "(?x:a) b" would drop the space after
    // the group.
    bool outer_x = x_;
    apply_verbose(group.flags);
    stack_.push_back(Frame{std::move(group), std::move(concat_), concat_start_, std::move(alts_), outer_x});
    concat_.clear();
    alts_.clear();
    concat_start_ = pos_;
    return true;
  }

  // Follows only the 'x' flag, which changes how the pattern is read; the other flags are just
  // stored in the tree. A '-' negates all flags after it: "x-i" turns verbose on, "i-x" turns it
  // off, and a list without 'x' leaves it alone.
  void apply_verbose(const std::vector<ast::FlagItem>& flags) {
    bool negate = false;
    for (const auto& f : flags) {
      if (f.flag == '-') negate = true;
      if (f.flag == 'x') x_ = !negate;
    }
  }

  // Starts just after the '<' and leaves `pos_` past the '>'. A name begins with an ASCII letter
  // or '_'; digits, '.', '[' and ']' are allowed from the second character on.
  bool parse_group_name(Ast& group) {
    size_t name_start = pos_;
    while (!eof() && !is('>')) {
      char32_t c = cur();
      bool first = pos_ == name_start;
      bool ok = c == '_' || (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
                (!first && ((c >= '0' && c <= '9') || c == '.' || c == '[' || c == ']'));
      if (!ok) return fail(ErrorKind::GroupNameInvalid, span_of_char(pos_));
      bump();
    }
    if (eof()) return fail(ErrorKind::GroupNameUnclosed, {group.span.start, pos_});
    Span name_span{name_start, pos_};
    if (name_span.start == name_span.end) return fail(ErrorKind::GroupNameEmpty, {name_start, pos_ + 1});
    group.name = std::string(p_.substr(name_start, pos_ - name_start));
    // `emplace` keeps the entry already there, so on a duplicate `it` still holds the first use,
    // which the error shows as its second span.
    auto [it, fresh] = names_.emplace(group.name, name_span);
    if (!fresh) return fail(ErrorKind::GroupNameDuplicate, name_span, it->second);
    bump();  // >
    return true;
  }

  // Reads flag letters up to, not including, the ':' or ')' that ends them.
  bool parse_flags(std::vector<ast::FlagItem>& flags) {
    std::optional<Span> negation;
    for (;;) {
      // The caller relies on a success meaning that `pos_` is at ':' or ')'.
      if (eof()) return fail(ErrorKind::FlagUnexpectedEof, {pos_, pos_});
      if (is(':') || is(')')) break;
      Span sp = span_of_char(pos_);
      char32_t c = cur();
      if (c == '-') {
        if (negation) return fail(ErrorKind::FlagRepeatedNegation, sp, negation);
        negation = sp;
      } else if (c < 0x80 && std::string_view("imsUuxR").find(char(c)) != std::string_view::npos) {
        // The search covers both sides of the '-', so "i-i" is refused as a duplicate too.
        for (const auto& f : flags) {
          if (f.flag == char(c)) return fail(ErrorKind::FlagDuplicate, sp, f.span);
        }
      } else {
        return fail(ErrorKind::FlagUnrecognized, sp);
      }
      // The '-' is stored as an item of its own, in order, because `apply_verbose` needs to know
      // which flags follow it.
      flags.push_back({char(c), sp});
      bump();
    }
    // Only "(?)" gets here, since "(?:" is handled before flags are read. The span covers its
    // three characters.
    if (flags.empty()) return fail(ErrorKind::FlagEmpty, {pos_ - 2, pos_ + 1});
    if (flags.back().flag == '-') return fail(ErrorKind::FlagDanglingNegation, flags.back().span);
    return true;
  }

  bool close_group() {
    if (stack_.empty()) return fail(ErrorKind::GroupUnopened, span_of_char(pos_));
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    // Built while `pos_` is still on the ')' and before the outer lists come back: the body of
    // "()" gets an empty span between the parentheses, and the inner items are used up before
    // `concat_` is replaced.
    Ast body = finish_alternation(std::move(alts_), std::move(concat_), concat_start_);
    bump();  // )
    Ast group = std::move(f.group);
    group.span.end = pos_;
    if (!nest(group, body.height)) return false;
    group.children.push_back(std::move(body));
    concat_ = std::move(f.outer_concat);
    concat_start_ = f.outer_concat_start;
    alts_ = std::move(f.outer_alts);
    x_ = f.outer_x;
    // The closed group is one item of the outer list, so a repetition after it applies to the
    // whole group.
    concat_.push_back(std::move(group));
    return true;
  }

  // ---- repetitions ----
  bool take_repeated(Span op, Ast& sub) {
    // There is nothing to repeat at the start of a pattern, group or branch, as in "a|*", and a
    // flag setting cannot be repeated, as in "(?i)*".
    if (concat_.empty() || concat_.back().kind == Kind::Flags) {
      return fail(ErrorKind::RepetitionMissing, op);
    }
    // Only the last item is taken: "ab*" repeats the 'b' alone.
    sub = std::move(concat_.back());
    concat_.pop_back();
    return true;
  }

  // Wraps `sub` and puts the result where `sub` was. The span and height are read before `sub` is
  // moved into the node. As a repetition counts as a level, stacked operators such as "a**" run
  // into the nesting limit.
  bool finish_repetition(Ast rep, Ast sub) {
    rep.kind = Kind::Repetition;
    rep.span = {sub.span.start, rep.op_span.end};
    if (!nest(rep, sub.height)) return false;
    rep.children.push_back(std::move(sub));
    concat_.push_back(std::move(rep));
    return true;
  }

  bool parse_uncounted_repetition() {
    size_t start = pos_;
    char op = p_[pos_];
    bump();
    Ast rep;
    rep.repetition = op == '?' ? ast::RepetitionKind::ZeroOrOne
                     : op == '*' ? ast::RepetitionKind::ZeroOrMore
                                 : ast::RepetitionKind::OneOrMore;
    rep.min = op == '+' ? 1 : 0;
    // For '*' and '+' the zero is no bound; the repetition kind says that there is none.
    rep.max = op == '?' ? 1 : 0;
    // The '?' must follow directly, with no space skipped even in verbose mode. In "(?x)a+ ?" it
    // is a second operator that makes the first repetition optional.
    if (is('?')) {
      rep.greedy = false;
      bump();
    }
    rep.op_span = {start, pos_};
    Ast sub;
    if (!take_repeated({start, start + 1}, sub)) return false;
    return finish_repetition(std::move(rep), std::move(sub));
  }

  // Reads a run of digits with optional verbose space around it.
  bool parse_decimal(uint32_t& out, size_t rep_start) {
    skip_space();
    size_t start = pos_;
    uint64_t v = 0;
    while (!eof() && p_[pos_] >= '0' && p_[pos_] <= '9') {
      v = v * 10 + uint64_t(p_[pos_] - '0');
      // Tested after each digit, so `v` is at most 32 bits wide before the next multiplication and
      // the 64-bit sum cannot overflow. The remaining digits are skipped so that the span shows
      // the whole number.
      if (v > UINT32_MAX) {
        while (!eof() && p_[pos_] >= '0' && p_[pos_] <= '9') ++pos_;
        return fail(ErrorKind::RepetitionCountInvalid, {start, pos_});
      }
      ++pos_;
    }
    // A missing number is an error, so "a{,5}" fails at the comma instead of counting from zero.
    if (pos_ == start) {
      if (eof()) return fail(ErrorKind::RepetitionCountUnclosed, {rep_start, pos_});
      return fail(ErrorKind::RepetitionCountDecimalEmpty, span_of_char(pos_));
    }
    out = uint32_t(v);
    skip_space();
    return true;
  }

  bool parse_counted_repetition() {
    size_t start = pos_;
    // Checked before the braces are read, so a pattern starting with "{" reports the missing
    // operand rather than a fault inside the count. The later call to `take_repeated` then finds
    // its item.
    if (concat_.empty() || concat_.back().kind == Kind::Flags) {
      return fail(ErrorKind::RepetitionMissing, {start, start + 1});
    }
    bump();  // {
    Ast rep;
    if (!parse_decimal(rep.min, start)) return false;
    if (is(',')) {
      bump();
      skip_space();
      if (is('}')) {
        // No maximum is stored; the kind marks the count as open-ended.
        rep.repetition = ast::RepetitionKind::AtLeast;
      } else {
        rep.repetition = ast::RepetitionKind::Bounded;
        if (!parse_decimal(rep.max, start)) return false;
      }
    } else {
      rep.repetition = ast::RepetitionKind::Exactly;
      rep.max = rep.min;
    }
    if (!is('}')) return fail(ErrorKind::RepetitionCountUnclosed, {start, pos_});
    bump();
    if (is('?')) {
      rep.greedy = false;
      bump();
    }
    rep.op_span = {start, pos_};
    // Tested once the operator is complete, so the span includes a lazy '?'. "a{3,3}" passes and
    // "a{3,2}" does not.
    if (rep.repetition == ast::RepetitionKind::Bounded && rep.min > rep.max) {
      return fail(ErrorKind::RepetitionCountRangeInvalid, rep.op_span);
    }
    Ast sub;
    if (!take_repeated({start, start + 1}, sub)) return false;
    return finish_repetition(std::move(rep), std::move(sub));
  }

  // ---- primitives and escapes ----
  Ast literal_node(size_t start, char32_t c, ast::LiteralKind kind) const {
    // The span runs up to `pos_`, so the character must already have been consumed.
    Ast n;
    n.kind = Kind::Literal;
    n.span = {start, pos_};
    n.c = c;
    n.literal_kind = kind;
    return n;
  }

  // Reads one item outside a class that is not a group, bracket or operator.
  bool parse_primitive(Ast& out) {
    size_t start = pos_;
    char ch = p_[pos_];
    if (ch == '\\') return parse_escape(out, false);
    if (ch == '.' || ch == '^' || ch == '$') {
      bump();
      out.span = {start, pos_};
      if (ch == '.') {
        out.kind = Kind::Dot;
      } else {
        out.kind = Kind::Assertion;
        out.assertion = ch == '^' ? ast::AssertionKind::StartLine : ast::AssertionKind::EndLine;
      }
      return true;
    }
    bool raw;
    size_t len;
    char32_t c = char_at(pos_, &len, &raw);
    pos_ += len;
    // An invalid byte keeps its value as `c`, so 0xFF and the character U+00FF look the same
    // there; the literal kind tells them apart.
    out = literal_node(start, c, raw ? ast::LiteralKind::RawByte : ast::LiteralKind::Verbatim);
    return true;
  }

  // An assertion matches a position, not a character, so it cannot be a member of a class.
  bool assertion(Ast& out, size_t start, ast::AssertionKind kind, bool in_class) {
    if (in_class) return fail(ErrorKind::ClassEscapeInvalid, {start, pos_});
    out.kind = Kind::Assertion;
    out.span = {start, pos_};
    out.assertion = kind;
    return true;
  }

  // At a backslash. Outside classes this yields literals, classes and assertions; inside,
  // literals and classes only.
  bool parse_escape(Ast& out, bool in_class) {
    size_t start = pos_;
    bump();  // backslash
    if (eof()) return fail(ErrorKind::EscapeUnexpectedEof, {start, pos_});
    size_t len;
    char32_t c = char_at(pos_, &len);
    // The escaped character is consumed before the switch, so spans ending at `pos_` already
    // include it.
    pos_ += len;
    using AK = ast::AssertionKind;
    switch (c) {
      case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        // Backreferences get an error kind of their own. "\0" is not in the list and ends up as an
        // unrecognized escape.
        return fail(ErrorKind::Backreference, {start, pos_});
      case 'k':
        if (is('<') || is('{')) return fail(ErrorKind::Backreference, {start, pos_ + 1});
        return fail(ErrorKind::EscapeUnrecognized, {start, pos_});
      case 'x': case 'u': case 'U': return parse_hex(out, start, c);
      case 'p': case 'P': return parse_unicode_class(out, start, c == 'P');
      case 'd': case 's': case 'w': case 'D': case 'S': case 'W':
        out.kind = Kind::ClassPerl;
        out.span = {start, pos_};
        // Upper-case letters sort before 'a' in ASCII, so "\D", "\S" and "\W" are the negated
        // forms. Setting bit 0x20 below folds both cases together: 'D' is 0x44 and becomes 0x64,
        // 'd'.
        out.negated = c < 'a';
        out.perl = (c | 0x20) == 'd' ? ast::PerlClass::Digit
                   : (c | 0x20) == 's' ? ast::PerlClass::Space
                                       : ast::PerlClass::Word;
        return true;
      case 't': out = literal_node(start, '\t', ast::LiteralKind::Special); return true;
      case 'n': out = literal_node(start, '\n', ast::LiteralKind::Special); return true;
      case 'r': out = literal_node(start, '\r', ast::LiteralKind::Special); return true;
      case 'f': out = literal_node(start, '\f', ast::LiteralKind::Special); return true;
      case 'v': out = literal_node(start, '\v', ast::LiteralKind::Special); return true;
      case 'a': out = literal_node(start, '\a', ast::LiteralKind::Special); return true;
      case 'A': return assertion(out, start, AK::StartText, in_class);
      case 'z': return assertion(out, start, AK::EndText, in_class);
      case 'B': return assertion(out, start, AK::NotWordBoundary, in_class);
      case 'b': {
        if (in_class) return fail(ErrorKind::ClassEscapeInvalid, {start, pos_});
        AK kind = AK::WordBoundary;
        // Only a letter after the brace starts a boundary name. "\b{2}" is therefore a plain word
        // boundary, and the main loop then reads "{2}" as a count.
        if (is('{') && pos_ + 1 < p_.size() &&
            ((p_[pos_ + 1] >= 'a' && p_[pos_ + 1] <= 'z') || (p_[pos_ + 1] >= 'A' && p_[pos_ + 1] <= 'Z'))) {
          size_t name_start = pos_ + 1;
          size_t close = p_.find('}', name_start);
          if (close == std::string_view::npos) {
            return fail(ErrorKind::WordBoundaryUnclosed, {start, p_.size()});
          }
          std::string_view name = p_.substr(name_start, close - name_start);
          // Moved past the brace before the name is checked, so an unknown name is reported with
          // its full span.
          pos_ = close + 1;
          if (name == "start") kind = AK::WordStart;
          else if (name == "end") kind = AK::WordEnd;
          else if (name == "start-half") kind = AK::WordStartHalf;
          else if (name == "end-half") kind = AK::WordEndHalf;
          else return fail(ErrorKind::WordBoundaryUnrecognized, {start, pos_});
        }
        return assertion(out, start, kind, false);
      }
      case '<':
      case '>':
        if (in_class) {
          // Inside a class the angle bracket is an ordinary character, since a word edge would
          // make no sense there.
          out = literal_node(start, c, ast::LiteralKind::Superfluous);
          return true;
        }
        return assertion(out, start, c == '<' ? AK::WordStartAngle : AK::WordEndAngle, false);
      default:
        break;
    }
    if (is_meta_character(c)) {
      out = literal_node(start, c, ast::LiteralKind::Meta);
      return true;
    }
    // Printable ASCII that is neither a letter, a digit nor '_' may be escaped needlessly. An
    // escaped space is one such case, and is how verbose mode gets a literal space.
    if (c < 0x80 && c >= 0x20 && c != 0x7F && !is_ascii_alnum(c) && c != '_') {
      out = literal_node(start, c, ast::LiteralKind::Superfluous);
      return true;
    }
    // Unassigned letters, such as in "\y", as well as '_' and non-ASCII characters, are errors
    // instead of standing for themselves.
    return fail(ErrorKind::EscapeUnrecognized, {start, pos_});
  }

  // Handles the braced form with any number of digits and the fixed form with exactly 2, 4 or 8.
  // Both refuse surrogates and values above the largest code point.
  bool parse_hex(Ast& out, size_t start, char32_t which) {
    uint32_t v = 0;
    if (is('{')) {
      bump();
      // Counted separately because the value is 0 for both "{}" and "{0}", and only the first is
      // an error.
      size_t digits = 0;
      while (!eof() && !is('}')) {
        int h = hex_value(cur());
        if (h < 0) return fail(ErrorKind::EscapeHexInvalidDigit, span_of_char(pos_));
        // Past the largest scalar value, keep scanning for the brace without overflowing.
        if (v <= kMaxCodepoint) v = v * 16 + uint32_t(h);
        ++digits;
        // A hex digit is one byte, so a plain increment stays on a character boundary.
        ++pos_;
      }
      if (eof()) return fail(ErrorKind::EscapeHexUnclosed, {start, pos_});
      bump();  // }
      if (digits == 0) return fail(ErrorKind::EscapeHexEmpty, {start, pos_});
      if (v > kMaxCodepoint || is_surrogate(v)) return fail(ErrorKind::EscapeHexInvalid, {start, pos_});
      out = literal_node(start, v, ast::LiteralKind::HexBrace);
      return true;
    }
    int n = which == 'x' ? 2 : which == 'u' ? 4 : 8;
    for (int i = 0; i < n; ++i) {
      if (eof()) return fail(ErrorKind::EscapeUnexpectedEof, {start, pos_});
      int h = hex_value(cur());
      if (h < 0) return fail(ErrorKind::EscapeHexInvalidDigit, span_of_char(pos_));
      // Eight digits fill 32 bits exactly, so this cannot overflow before the range check.
      v = v * 16 + uint32_t(h);
      ++pos_;
    }
    if (v > kMaxCodepoint || is_surrogate(v)) return fail(ErrorKind::EscapeHexInvalid, {start, pos_});
    out = literal_node(start, v, ast::LiteralKind::HexFixed);
    return true;
  }

  // Splits the property text into name and value but looks neither up; an unknown or empty name
  // goes into the tree as it is.
  bool parse_unicode_class(Ast& out, size_t start, bool negated) {
    if (eof()) return fail(ErrorKind::EscapeUnexpectedEof, {start, pos_});
    out.kind = Kind::ClassUnicode;
    out.negated = negated;
    if (is('{')) {
      size_t close = p_.find('}', pos_);
      if (close == std::string_view::npos) return fail(ErrorKind::UnicodeClassUnclosed, {start, p_.size()});
      std::string_view body = p_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      if (!body.empty() && body[0] == '^') {
        // Each negation flips the last one, so "\P{^L}" is the same as "\p{L}".
        out.negated = !out.negated;
        body.remove_prefix(1);
      }
      size_t op = body.find_first_of("=:!");
      if (op != std::string_view::npos && body[op] == '!' && (op + 1 >= body.size() || body[op + 1] != '=')) {
        op = std::string_view::npos;  // a '!' that is not "!=" is part of the name
      }
      if (op == std::string_view::npos) {
        out.unicode_form = ast::UnicodeForm::Named;
        out.name = std::string(body);
      } else {
        out.unicode_form = ast::UnicodeForm::NamedValue;
        out.name = std::string(body.substr(0, op));
        size_t value_at = op + 1;
        if (body[op] == '!') {
          // "!=" flips the sign as well, and its value starts one byte later than after '=' or
          // ':'.
          out.negated = !out.negated;
          value_at = op + 2;
        }
        out.value = std::string(body.substr(value_at));
      }
    } else {
      size_t len;
      char_at(pos_, &len);
      out.unicode_form = ast::UnicodeForm::OneLetter;
      // The short form takes one whole character, even a multi-byte one, and does not judge
      // whether it is a known letter.
      out.name = std::string(p_.substr(pos_, len));
      pos_ += len;
    }
    out.span = {start, pos_};
    return true;
  }

  // ---- classes ----
  bool open_bracket(std::vector<Bracket>& brackets) {
    size_t start = pos_;
    // Open groups and open brackets share one budget, so a class deep inside groups has fewer
    // levels left.
    if (brackets.size() + stack_.size() + 1 > limit_) {
      return fail(ErrorKind::NestLimitExceeded, {start, start + 1}, std::nullopt, std::to_string(limit_));
    }
    bump();  // [
    skip_space();
    Bracket b{start, false, {}, pos_, std::nullopt};
    if (is('^')) {
      b.negated = true;
      bump();
      skip_space();
    }
    // Set again here because the '^' and the space after it are not part of the first operand.
    b.union_start = pos_;
    // A ']' first is a member, not the end.
    if (is(']')) {
      size_t at = pos_;
      bump();
      // In "[]a]" the members are ']' and 'a'. As it is added directly, this ']' cannot begin a
      // range: "[]-z]" has the members ']', '-' and 'z'.
      b.items.push_back(literal_node(at, ']', ast::LiteralKind::Verbatim));
    }
    brackets.push_back(std::move(b));
    return true;
  }

  // Gathers the members of the current operand into a union node, even when there is only one or
  // none, and leaves the list empty for the next operand. A union adds no nesting level.
  Ast make_union(Bracket& b) {
    Ast u;
    u.kind = Kind::ClassUnion;
    u.span = {b.union_start, pos_};
    u.height = max_height(b.items);
    u.children = std::move(b.items);
    b.items.clear();
    return u;
  }

  // Joins the pending left side, if there is one, with `rhs`; otherwise `rhs` passes through.
  // `parse_class` calls it at each operator and at the closing ']', which makes operators of equal
  // rank group to the left: "[a-z&&b-y--c]" subtracts 'c' from the intersection.
  bool combine(Bracket& b, Ast rhs, Ast& out) {
    if (!b.lhs) {
      out = std::move(rhs);
      return true;
    }
    Ast op;
    op.kind = Kind::ClassBinaryOp;
    op.class_op = b.op;
    op.span = {b.lhs->span.start, rhs.span.end};
    // Each operator adds a level, so a long chain such as "a&&b&&c" grows in height from left to
    // right.
    if (!nest(op, std::max(b.lhs->height, rhs.height))) return false;
    op.children.push_back(std::move(*b.lhs));
    op.children.push_back(std::move(rhs));
    b.lhs.reset();
    out = std::move(op);
    return true;
  }

  bool try_ascii_class(Ast& out) {
    // [:name:] or [:^name:]
    if (!peek_is(1, ':')) return false;
    // Nothing is consumed and no error is set until a name matches, so after a false return the
    // caller can read the same '[' as a nested class.
    size_t at = pos_ + 2;
    bool negated = false;
    if (at < p_.size() && p_[at] == '^') {
      negated = true;
      ++at;
    }
    // Names are at most six letters: look no further, so a class full of "[:" that are
    // not ASCII classes stays linear.
    size_t close = p_.substr(0, std::min(p_.size(), at + 8)).find(":]", at);
    // The longest name, "xdigit", and its ":]" just fill the eight bytes of the window.
    if (close == std::string_view::npos) return false;
    std::string_view name = p_.substr(at, close - at);
    static constexpr std::pair<std::string_view, ast::AsciiClass> names[] = {
        {"alnum", ast::AsciiClass::Alnum}, {"alpha", ast::AsciiClass::Alpha},
        {"ascii", ast::AsciiClass::Ascii}, {"blank", ast::AsciiClass::Blank},
        {"cntrl", ast::AsciiClass::Cntrl}, {"digit", ast::AsciiClass::Digit},
        {"graph", ast::AsciiClass::Graph}, {"lower", ast::AsciiClass::Lower},
        {"print", ast::AsciiClass::Print}, {"punct", ast::AsciiClass::Punct},
        {"space", ast::AsciiClass::Space}, {"upper", ast::AsciiClass::Upper},
        {"word", ast::AsciiClass::Word},   {"xdigit", ast::AsciiClass::Xdigit},
    };
    for (const auto& [n, k] : names) {
      if (n == name) {
        out.kind = Kind::ClassAscii;
        out.ascii = k;
        out.negated = negated;
        out.span = {pos_, close + 2};
        pos_ = close + 2;
        return true;
      }
    }
    // An unknown name is no error: "[[:foo:]]" becomes a nested class holding ':', 'f' and 'o'.
    return false;
  }

  // One class member that can end a range: a character or a literal escape.
  bool parse_class_literal(Ast& out, bool range_end) {
    if (is('\\')) {
      if (!parse_escape(out, true)) return false;
      // A class escape such as "\d" has no single value to end a range, so "[a-\d]" is refused.
      if (range_end && out.kind != Kind::Literal) return fail(ErrorKind::ClassRangeLiteral, out.span);
      return true;
    }
    // The main class loop takes a '[' before it gets here, except right after a range's '-', where
    // a nested class cannot be an end point.
    if (range_end && is('[')) return fail(ErrorKind::ClassRangeLiteral, span_of_char(pos_));
    size_t start = pos_;
    bool raw;
    size_t len;
    char32_t c = char_at(pos_, &len, &raw);
    pos_ += len;
    out = literal_node(start, c, raw ? ast::LiteralKind::RawByte : ast::LiteralKind::Verbatim);
    return true;
  }

  // Reads one member, or a range when a literal is followed by a suitable '-'. A class escape
  // never starts a range: "[\d-z]" holds the digits, '-' and 'z'.
  bool parse_class_item(Bracket& b) {
    Ast item;
    if (!parse_class_literal(item, false)) return false;
    if (item.kind == Kind::Literal) {
      // Lets verbose mode write a range as "a - z".
      skip_space();
      // "a-b" is a range unless the '-' ends the class or starts a "--" operator.
      if (is('-') && pos_ + 1 < p_.size() && p_[pos_ + 1] != ']' && p_[pos_ + 1] != '-') {
        bump();
        skip_space();
        if (eof()) return fail(ErrorKind::ClassUnclosed, {b.start, b.start + 1});
        Ast end;
        if (!parse_class_literal(end, true)) return false;
        // Equal ends are allowed, so "[a-a]" is a range of one character.
        if (item.c > end.c) return fail(ErrorKind::ClassRangeInvalid, {item.span.start, end.span.end});
        Ast range;
        range.kind = Kind::ClassRange;
        // Taken from both ends before they are moved into the children.
        range.span = {item.span.start, end.span.end};
        range.children.push_back(std::move(item));
        range.children.push_back(std::move(end));
        b.items.push_back(std::move(range));
        return true;
      }
    }
    b.items.push_back(std::move(item));
    return true;
  }

  // Reads a whole bracketed class, nested ones included, in one loop over its own stack, so
  // nesting does not use the call stack. It starts on the '[' and returns just past the matching
  // ']'.
  bool parse_class(Ast& out) {
    std::vector<Bracket> brackets;
    if (!open_bracket(brackets)) return false;
    for (;;) {
      skip_space();
      if (eof()) return fail(ErrorKind::ClassUnclosed, {brackets.back().start, brackets.back().start + 1});
      // Valid for this turn only: opening a nested bracket can reallocate the vector, so that path
      // goes back to the loop head and fetches it again.
      Bracket& top = brackets.back();
      char ch = p_[pos_];
      if (ch == '[') {
        Ast ascii;
        if (try_ascii_class(ascii)) {
          top.items.push_back(std::move(ascii));
        } else if (!open_bracket(brackets)) {
          return false;
        }
        continue;
      }
      if (ch == ']') {
        Ast set;
        // Folds the last operand into any pending operator. Without an operator the set is just
        // the union of the members.
        if (!combine(top, make_union(top), set)) return false;
        bump();
        Ast cls;
        cls.kind = Kind::ClassBracketed;
        cls.span = {top.start, pos_};
        cls.negated = top.negated;
        if (!nest(cls, set.height)) return false;
        cls.children.push_back(std::move(set));
        // Ends the life of `top`, whose start and negation were copied into the node above.
        brackets.pop_back();
        if (brackets.empty()) {
          out = std::move(cls);
          return true;
        }
        // A nested class becomes one member of the operand being read in the bracket around it.
        brackets.back().items.push_back(std::move(cls));
        continue;
      }
      // Only doubled characters are operators; a single '&', '-' or '~' is read as a member. In
      // "[a--b]" the range check in `parse_class_item` leaves the "--" for this test.
      if ((ch == '&' || ch == '-' || ch == '~') && peek_is(1, ch)) {
        Ast lhs;
        // The previous operator is applied here, before `op` is overwritten with the new one. An
        // empty side, as in "[&&a]", is accepted as a union without members.
        if (!combine(top, make_union(top), lhs)) return false;
        top.lhs = std::move(lhs);
        top.op = ch == '&' ? ast::ClassOp::Intersection
                 : ch == '-' ? ast::ClassOp::Difference
                             : ast::ClassOp::SymmetricDifference;
        pos_ += 2;
        top.union_start = pos_;
        continue;
      }
      if (!parse_class_item(top)) return false;
    }
  }

  // A view of the caller's text, which must outlive the parser.
  std::string_view p_;
  size_t pos_ = 0;
  uint32_t limit_;
  bool x_;
  // The index given to the latest capture group, raised before each use.
  uint32_t captures_ = 0;
  // The span of each group name's first use, kept across the whole pattern because names must be
  // unique in all of it.
  std::unordered_map<std::string, Span> names_;
  std::vector<Frame> stack_;
  // Items of the branch being read, in the innermost open group; `alts_` holds the finished
  // branches of the same group.
  std::vector<Ast> concat_;
  size_t concat_start_ = 0;
  std::vector<Ast> alts_;
  Ast result_;
  // Set by `fail` alone, and read only after a step has returned false.
  std::optional<Error> err_;
};

}  // namespace

std::expected<ast::Ast, Error> parse(std::string_view pattern, const ParseOptions& options) {
  return Parser(pattern, options).run();
}

}  // namespace rx
