// Glob parsing into tokens and translation of the tokens into regular-expression text.
#include "globset/glob.h"

#include "base/bytes.h"
#include "base/str_cat.h"
#include "base/utf8.h"

namespace globset {

namespace {

// Turns a glob into tokens, and the tokens into a regular expression anchored at both ends.
// parse_glob runs a Parser over the decoded characters, then has glob_to_regex render its tokens,
// and the Glob keeps both results. While parsing, new tokens go to the last entry of a stack of
// branches; an opening brace adds a branch, a comma adds another, and the closing brace folds them
// into one Alternates token. Any parse error ends the work without a Glob.
std::string utf8_of(char32_t c) {
  std::string s;
  base::append_utf8(s, c);
  return s;
}

// Bytes that do not decode become the replacement character. The loop relies on d.len being above
// zero for them too, or it would not end.
std::vector<char32_t> decode_all(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  while (!text.empty()) {
    base::Utf8Decoded d = base::decode_utf8(text);
    out.push_back(d.valid() ? static_cast<char32_t>(d.cp) : base::kReplacementChar);
    text.remove_prefix(d.len);
  }
  return out;
}

// Only "/" separates path components here; a backslash in a file name is an ordinary byte.
bool is_separator(char32_t c) { return c == U'/'; }

constexpr std::size_t kMaxNesting = 200;

// Serves a single parse() call, which moves the result out of branches_. Entry 0 of branches_ is
// the top-level sequence and is present throughout; entries above it belong to open groups. glob_
// is only a view, so the caller's text must outlive the parser.
class Parser {
 public:
  Parser(std::string_view glob, const GlobOptions& opts)
      : glob_(glob), opts_(opts), chars_(decode_all(glob)) {
    branches_.emplace_back();
  }

  std::expected<Tokens, Error> parse() {
    while (pos_ < chars_.size()) {
      char32_t c = chars_[pos_++];
      bool ok = true;
      switch (c) {
        case U'?': push(Token::of(Token::Kind::Any)); break;
        case U'*': parse_star(); break;
        case U'[':
          // The failed scan reached the end of the glob, so no later '[' can be closed either.
          // Taking them as literals also spares a rescan for each one.
          if (seen_unclosed_class_) {
            push(Token::literal(U'['));
          } else {
            ok = parse_class();
          }
          break;
        case U'{':
          // Translation and matching recurse per level; bound it so no input can
          // exhaust the stack.
          if (groups_.size() >= kMaxNesting) {
            return std::unexpected(Error::regex(
                std::string(glob_), base::str_cat("alternate groups nested more than ",
                                                  kMaxNesting, " deep")));
          }
          // Records where the group's branches begin. In "a{b,c}" that is 1: branches_ grows to
          // hold a, b and c, and close_group takes entries 1 and 2.
          groups_.push_back(branches_.size());
          branches_.emplace_back();
          break;
        case U',':
          // A comma separates alternatives only inside a group; elsewhere it is an ordinary
          // character.
          if (!groups_.empty()) {
            branches_.emplace_back();
          } else {
            push(Token::literal(U','));
          }
          break;
        case U'}': ok = close_group(); break;
        case U'\\':
          if (opts_.backslash_escape) {
            // A backslash at the very end has no character to escape.
            if (pos_ >= chars_.size()) return fail(ErrorKind::DanglingEscape);
            push(Token::literal(chars_[pos_++]));
          } else {
            push(Token::literal(U'\\'));
          }
          break;
        default: push(Token::literal(c)); break;
      }
      // A helper that returns false must have set error_ first, since it is dereferenced here.
      if (!ok) return std::unexpected(*error_);
    }
    if (!groups_.empty()) return fail(ErrorKind::UnclosedAlternates);
    return std::move(branches_.front());
  }

 private:
  std::unexpected<Error> fail(ErrorKind kind) {
    return std::unexpected(Error(std::string(glob_), kind));
  }
  Tokens& top() { return branches_.back(); }
  void push(Token t) { top().push_back(std::move(t)); }
  std::optional<char32_t> peek() const {
    if (pos_ < chars_.size()) return chars_[pos_];
    return std::nullopt;
  }

  bool close_group() {
    if (groups_.empty()) {
      error_ = Error(std::string(glob_), ErrorKind::UnopenedAlternates);
      return false;
    }
    std::size_t height = groups_.back();
    groups_.pop_back();
    Token alt = Token::of(Token::Kind::Alternates);
    for (std::size_t i = height; i < branches_.size(); ++i)
      alt.alternates.push_back(std::move(branches_[i]));
    // Must come before the push: only after the group's branches are dropped is the enclosing
    // branch on top to receive the Alternates token.
    branches_.resize(height);
    push(std::move(alt));
    return true;
  }

  // Tells "*" from the recursive forms of "**". A double star is recursive only where it fills a
  // whole path component; otherwise, as in "a**b", it becomes two ordinary stars.
  void parse_star() {
    // pos_ is just past the first '*'.
    std::optional<char32_t> prev;
    if (pos_ >= 2) prev = chars_[pos_ - 2];
    if (peek() != U'*') {
      push(Token::of(Token::Kind::ZeroOrMore));
      return;
    }
    ++pos_;
    auto two_stars = [this] {
      push(Token::of(Token::Kind::ZeroOrMore));
      push(Token::of(Token::Kind::ZeroOrMore));
    };
    if (top().empty()) {
      std::optional<char32_t> next = peek();
      if (!next || is_separator(*next)) {
        push(Token::of(Token::Kind::RecursivePrefix));
        if (next) ++pos_;
      } else {
        two_stars();
      }
      return;
    }
    bool recursive = (prev && is_separator(*prev)) ||
                     (!groups_.empty() && prev && (*prev == U',' || *prev == U'{'));
    if (!recursive) {
      two_stars();
      return;
    }
    bool suffix;
    std::optional<char32_t> next = peek();
    if (!next) {
      suffix = true;
    } else if (!groups_.empty() && (*next == U',' || *next == U'}')) {
      suffix = true;
    } else if (is_separator(*next)) {
      suffix = false;
      // The slash after the stars is consumed here, as the token's expression already ends with
      // it.
      ++pos_;
    } else {
      two_stars();
      return;
    }
    Token last = std::move(top().back());
    top().pop_back();
    if (last.kind == Token::Kind::RecursivePrefix) {
      push(Token::of(Token::Kind::RecursivePrefix));
    } else if (last.kind == Token::Kind::RecursiveSuffix) {
      push(Token::of(Token::Kind::RecursiveSuffix));
    } else {
      push(Token::of(suffix ? Token::Kind::RecursiveSuffix : Token::Kind::RecursiveZeroOrMore));
    }
  }

  // pos_ is just past the '['. Returns false with error_ set on a hard failure.
  bool parse_class() {
    std::size_t restart = pos_;
    Token cls = Token::of(Token::Kind::Class);
    bool closed = false;
    if (peek() == U'!' || peek() == U'^') {
      cls.negated = true;
      ++pos_;
    }
    if (pos_ < chars_.size()) {
      // The first character is a member whatever it is, so "[]a]" contains ']' and 'a', while
      // "[!]" remains unclosed.
      char32_t first = chars_[pos_++];
      cls.ranges.emplace_back(first, first);
      bool pending = false;
      while (pos_ < chars_.size()) {
        char32_t c = chars_[pos_++];
        if (c == U']') {
          closed = true;
          break;
        }
        if (c == U'-') {
          // A second '-' serves as the end of the range: "[+--]" runs from '+' to '-', while
          // "[a--]" is an error because 'a' sorts after '-'.
          if (pending) {
            auto& r = cls.ranges.back();
            if (r.first > U'-') {
              error_ = Error::invalid_range(std::string(glob_), r.first, U'-');
              return false;
            }
            r.second = U'-';
            pending = false;
          } else {
            pending = true;
          }
          continue;
        }
        if (pending) {
          // Extends the last entry in place: for "[a-z]" the pair (a, a) becomes (a, z). A
          // reversed range such as "[z-a]" is an error.
          auto& r = cls.ranges.back();
          if (c < r.first) {
            error_ = Error::invalid_range(std::string(glob_), r.first, c);
            return false;
          }
          r.second = c;
          pending = false;
        } else {
          cls.ranges.emplace_back(c, c);
        }
      }
      // A '-' just before the ']' has no upper end and stands for itself, as in "[a-]".
      if (closed && pending) cls.ranges.emplace_back(U'-', U'-');
    }
    if (!closed) {
      if (!opts_.allow_unclosed_class) {
        error_ = Error(std::string(glob_), ErrorKind::UnclosedClass);
        return false;
      }
      // Drops the partial class and rewinds, so its text is read again as ordinary glob syntax:
      // "[a*" becomes the literals '[' and 'a', then a star.
      pos_ = restart;
      push(Token::literal(U'['));
      seen_unclosed_class_ = true;
      return true;
    }
    push(std::move(cls));
    return true;
  }

  std::string_view glob_;
  GlobOptions opts_;
  std::vector<char32_t> chars_;
  std::size_t pos_ = 0;
  std::vector<Tokens> branches_;
  std::vector<std::size_t> groups_;
  bool seen_unclosed_class_ = false;
  std::optional<Error> error_;
};

void debug_char(std::string& out, char32_t c) {
  out += '\'';
  if (c == U'\'') {
    out += "\\'";
  } else if (c == U'\\') {
    out += "\\\\";
  } else {
    base::append_escaped(out, utf8_of(c));
  }
  out += '\'';
}

void debug_tokens(std::string& out, const Tokens& tokens) {
  out += "Tokens([";
  bool first = true;
  for (const Token& t : tokens) {
    if (!first) out += ", ";
    first = false;
    switch (t.kind) {
      case Token::Kind::Literal:
        out += "Literal(";
        debug_char(out, t.ch);
        out += ')';
        break;
      case Token::Kind::Any: out += "Any"; break;
      case Token::Kind::ZeroOrMore: out += "ZeroOrMore"; break;
      case Token::Kind::RecursivePrefix: out += "RecursivePrefix"; break;
      case Token::Kind::RecursiveSuffix: out += "RecursiveSuffix"; break;
      case Token::Kind::RecursiveZeroOrMore: out += "RecursiveZeroOrMore"; break;
      case Token::Kind::Class: {
        base::str_append(out, "Class { negated: ", t.negated, ", ranges: [");
        for (std::size_t i = 0; i < t.ranges.size(); ++i) {
          if (i) out += ", ";
          out += '(';
          debug_char(out, t.ranges[i].first);
          out += ", ";
          debug_char(out, t.ranges[i].second);
          out += ')';
        }
        out += "] }";
        break;
      }
      case Token::Kind::Alternates: {
        out += "Alternates([";
        for (std::size_t i = 0; i < t.alternates.size(); ++i) {
          if (i) out += ", ";
          debug_tokens(out, t.alternates[i]);
        }
        out += "])";
        break;
      }
    }
  }
  out += "])";
}

}  // namespace

std::string Error::kind_text() const {
  switch (kind_) {
    case ErrorKind::UnclosedClass: return "unclosed character class; missing ']'";
    case ErrorKind::InvalidRange:
      return base::str_cat("invalid range; '", utf8_of(first_), "' > '", utf8_of(last_), "'");
    case ErrorKind::UnopenedAlternates:
      return "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
    case ErrorKind::UnclosedAlternates:
      return "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
    case ErrorKind::DanglingEscape: return "dangling '\\'";
    case ErrorKind::Regex: return message_;
  }
  return {};
}

std::string Error::display() const {
  if (glob_) return base::str_cat("error parsing glob '", *glob_, "': ", kind_text());
  return kind_text();
}

std::string Glob::debug() const {
  std::string out = "Glob { glob: ";
  out += base::debug_bytes(glob_);
  out += ", re: ";
  out += base::debug_bytes(re_);
  base::str_append(out, ", opts: GlobOptions { case_insensitive: ", opts_.case_insensitive,
                   ", literal_separator: ", opts_.literal_separator,
                   ", backslash_escape: ", opts_.backslash_escape,
                   ", empty_alternates: ", opts_.empty_alternates,
                   ", allow_unclosed_class: ", opts_.allow_unclosed_class, " }, tokens: ");
  debug_tokens(out, tokens_);
  out += " }";
  return out;
}

std::expected<Glob, Error> parse_glob(std::string_view text, const GlobOptions& opts) {
  Parser p(text, opts);
  auto tokens = p.parse();
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  Glob g;
  g.glob_ = std::string(text);
  g.opts_ = opts;
  g.tokens_ = std::move(*tokens);
  // Reads g.tokens_, so the tokens must be in place first.
  g.re_ = glob_to_regex(g.tokens_, opts);
  return g;
}

// Writes text that matches the character's UTF-8 bytes. Bytes from 0x80 up become hex escapes, so
// U+00E9 gives "\xc3\xa9". The set of escaped signs includes '-', '&' and '~' because class
// members pass through here as well.
void escape_char(char32_t c, std::string& out) {
  static constexpr std::string_view kMeta = "\\.+*?()|[]{}^$#&-~";
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char b : utf8_of(c)) {
    if (b >= 0x80) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      if (kMeta.find(static_cast<char>(b)) != std::string_view::npos) out += '\\';
      out += static_cast<char>(b);
    }
  }
}

void tokens_to_regex(const Tokens& tokens, bool literal_separator, bool empty_alternates,
                     std::string& out) {
  for (const Token& t : tokens) {
    switch (t.kind) {
      case Token::Kind::Literal: escape_char(t.ch, out); break;
      // With literal_separator, "?" and "*" cannot cross a '/', so "*.c" does not match "x/y.c".
      case Token::Kind::Any: out += literal_separator ? "[^/]" : "."; break;
      case Token::Kind::ZeroOrMore: out += literal_separator ? "[^/]*" : ".*"; break;
      case Token::Kind::RecursivePrefix: out += "(?:/?|.*/)"; break;
      case Token::Kind::RecursiveSuffix: out += "/.*"; break;
      case Token::Kind::RecursiveZeroOrMore: out += "(?:/|/.*/)"; break;
      case Token::Kind::Class:
        out += '[';
        if (t.negated) out += '^';
        for (const auto& [first, last] : t.ranges) {
          escape_char(first, out);
          if (first != last) {
            out += '-';
            escape_char(last, out);
          }
        }
        out += ']';
        break;
      case Token::Kind::Alternates: {
        std::vector<std::string> parts;
        for (const Tokens& branch : t.alternates) {
          std::string s;
          tokens_to_regex(branch, literal_separator, empty_alternates, s);
          // An empty branch counts only with empty_alternates: "a{,b}" then gives "a(?:|b)",
          // otherwise "a(?:b)". If no branch is left, no group is written.
          if (!s.empty() || empty_alternates) parts.push_back(std::move(s));
        }
        if (!parts.empty()) {
          out += "(?:";
          for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) out += '|';
            out += parts[i];
          }
          out += ')';
        }
        break;
      }
    }
  }
}

std::string glob_to_regex(const Tokens& tokens, const GlobOptions& opts) {
  // Turns Unicode mode off, so that the hex escapes from escape_char stand for single bytes.
  std::string re = "(?-u)";
  if (opts.case_insensitive) re += "(?i)";
  re += '^';
  // A lone "**" has to match everything. The usual prefix expression, anchored at the end, would
  // accept only an empty path or one ending in '/'.
  if (tokens.size() == 1 && tokens[0].kind == Token::Kind::RecursivePrefix) {
    re += ".*$";
    return re;
  }
  tokens_to_regex(tokens, opts.literal_separator, opts.empty_alternates, re);
  re += '$';
  return re;
}

}  // namespace globset
