// quenn_pcre2::Error: the PCRE2 matcher's error, a message built from a PCRE2 error code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenn_pcre2 {

class Error {
 public:
  enum class Kind { Regex };

  static Error regex(std::string message) { return Error(std::move(message)); }
  // "PCRE2: error compiling pattern at offset {offset}: " and PCRE2's text for `code`.
  static Error compile(int code, std::size_t offset);
  // "PCRE2: error getting info: " and PCRE2's text.
  static Error info(int code);
  // "PCRE2: error matching: " and PCRE2's text.
  static Error matching(int code);
  // "PCRE2: error JIT compiling pattern: " and PCRE2's text (only ever logged).
  static Error jit(int code);

  Kind kind() const { return Kind::Regex; }
  const std::string& message() const { return message_; }

  // The message, unchanged.
  std::string display() const { return message_; }
  // Error { kind: Regex("...") }; the alternate form spreads it over indented lines.
  std::string debug(bool alternate = false) const;
  std::string_view description() const { return "regex error"; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  explicit Error(std::string message) : message_(std::move(message)) {}
  std::string message_;
};

// PCRE2's message text for an error code.
std::string error_text(int code);

}  // namespace quenn_pcre2
