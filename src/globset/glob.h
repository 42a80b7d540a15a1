// One glob: its options, its tokens, the regular-expression text derived from them, and
// the parse errors.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace globset {

struct GlobOptions {
  bool case_insensitive = false;
  bool literal_separator = false;
  bool backslash_escape = false;
  bool empty_alternates = false;
  bool allow_unclosed_class = false;
  friend bool operator==(const GlobOptions&, const GlobOptions&) = default;
};

struct Token;
using Tokens = std::vector<Token>;

struct Token {
  enum class Kind {
    Literal,
    Any,
    ZeroOrMore,
    RecursivePrefix,
    RecursiveSuffix,
    RecursiveZeroOrMore,
    Class,
    Alternates,
  };
  Kind kind = Kind::Literal;
  char32_t ch = 0;                                    // Literal
  bool negated = false;                               // Class
  std::vector<std::pair<char32_t, char32_t>> ranges;  // Class
  std::vector<Tokens> alternates;                     // Alternates

  static Token literal(char32_t c) {
    Token t;
    t.kind = Kind::Literal;
    t.ch = c;
    return t;
  }
  static Token of(Kind k) {
    Token t;
    t.kind = k;
    return t;
  }
  bool is_literal() const { return kind == Kind::Literal; }
  bool is_literal(char32_t c) const { return kind == Kind::Literal && ch == c; }
  friend bool operator==(const Token&, const Token&) = default;
};

enum class ErrorKind {
  UnclosedClass,
  InvalidRange,
  UnopenedAlternates,
  UnclosedAlternates,
  DanglingEscape,
  Regex,
};

class Error {
 public:
  Error(std::optional<std::string> glob, ErrorKind kind) : glob_(std::move(glob)), kind_(kind) {}
  static Error invalid_range(std::string glob, char32_t first, char32_t last) {
    Error e(std::move(glob), ErrorKind::InvalidRange);
    e.first_ = first;
    e.last_ = last;
    return e;
  }
  static Error regex(std::optional<std::string> glob, std::string message) {
    Error e(std::move(glob), ErrorKind::Regex);
    e.message_ = std::move(message);
    return e;
  }
  const std::optional<std::string>& glob() const { return glob_; }
  ErrorKind kind() const { return kind_; }
  // The kind's own text, e.g. "unclosed character class; missing ']'".
  std::string kind_text() const;
  // "error parsing glob '<glob>': <kind text>", or the kind text alone.
  std::string display() const;

 private:
  std::optional<std::string> glob_;
  ErrorKind kind_;
  char32_t first_ = 0;
  char32_t last_ = 0;
  std::string message_;
};

class Glob {
 public:
  const std::string& glob() const { return glob_; }
  const std::string& regex() const { return re_; }
  const GlobOptions& opts() const { return opts_; }
  const Tokens& tokens() const { return tokens_; }
  // The structural debug form, as written to debug logs.
  std::string debug() const;

 private:
  friend std::expected<Glob, Error> parse_glob(std::string_view text, const GlobOptions& opts);
  std::string glob_;
  std::string re_;
  GlobOptions opts_;
  Tokens tokens_;
};

// Parses `text` (UTF-8) into a Glob; the error names the whole text.
std::expected<Glob, Error> parse_glob(std::string_view text, const GlobOptions& opts = {});

std::string glob_to_regex(const Tokens& tokens, const GlobOptions& opts);
void tokens_to_regex(const Tokens& tokens, bool literal_separator, bool empty_alternates,
                     std::string& out);

// Appends `c` escaped for a byte-oriented engine.
void escape_char(char32_t c, std::string& out);

}  // namespace globset
