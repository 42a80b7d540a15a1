// BuiltinRegexError: why the built-in matcher could not be built, and the conversion of
// the engine's compile errors into it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "rx/regex.h"

namespace quenn_regex {

class BuiltinRegexError {
 public:
  enum class Kind {
    Regex,                  // the engine's own message (syntax, translation, compile)
    NotAllowed,             // a literal that holds the line terminator
    InvalidLineTerminator,  // a terminator byte outside ASCII
    Banned,                 // a part that can only match the forbidden byte
  };

  static BuiltinRegexError regex(std::string message) {
    return BuiltinRegexError(Kind::Regex, std::move(message), 0);
  }
  static BuiltinRegexError not_allowed(std::string literal) {
    return BuiltinRegexError(Kind::NotAllowed, std::move(literal), 0);
  }
  static BuiltinRegexError invalid_line_terminator(std::uint8_t byte) {
    return BuiltinRegexError(Kind::InvalidLineTerminator, {}, byte);
  }
  static BuiltinRegexError banned(std::uint8_t byte) {
    return BuiltinRegexError(Kind::Banned, {}, byte);
  }

  Kind kind() const { return kind_; }
  // The engine's message for Regex, the offending literal for NotAllowed.
  const std::string& text() const { return text_; }
  // The byte of InvalidLineTerminator and Banned.
  std::uint8_t byte() const { return byte_; }

  // The message the user sees (before any hints).
  std::string display() const;

  friend bool operator==(const BuiltinRegexError&, const BuiltinRegexError&) = default;

 private:
  BuiltinRegexError(Kind kind, std::string text, std::uint8_t byte)
      : kind_(kind), text_(std::move(text)), byte_(byte) {}
  Kind kind_;
  std::string text_;
  std::uint8_t byte_;
};

// The engine's compile error as the user reads it: an exceeded program size names the
// limit; any other failure to build the automaton is "error building NFA".
BuiltinRegexError size_limit_message(rx::CompileError error);

}  // namespace quenn_regex
