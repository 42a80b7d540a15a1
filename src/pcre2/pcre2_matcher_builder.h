// Pcre2MatcherBuilder: joins the patterns into one PCRE2 pattern, chooses its options,
// compiles and JIT-compiles it and reads back its group names.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "pcre2/error.h"
#include "pcre2/pcre2_matcher.h"

namespace quenn_pcre2 {

// The settings, as the command line gives them.
struct Pcre2Config {
  bool case_insensitive = false;
  // Caseless unless the joined patterns hold an uppercase letter (one not after '\').
  bool smart_case = false;
  bool line_regexp = false;
  bool word_regexp = false;
  bool fixed_strings = false;
  // Dot matches line feed (multi-line search with dot-all).
  bool dot_matches_new_line = false;
  // '$' and '^' treat CR LF (and lone CR) as line ends.
  bool crlf = false;
  // UTF mode with Unicode properties; invalid UTF-8 in haystacks then never matches.
  bool unicode = true;
  std::uint64_t max_jit_stack_size = 10 * 1024 * 1024;
};

class Pcre2MatcherBuilder {
 public:
  Pcre2MatcherBuilder() = default;
  explicit Pcre2MatcherBuilder(const Pcre2Config& config) : config_(config) {}

  Pcre2Config& config() { return config_; }
  const Pcre2Config& config() const { return config_; }

  // Compiles the patterns (valid UTF-8, in order; none at all never matches). Fails only
  // on a compile or pattern-information error, or when memory runs out; without JIT it
  // falls back to the interpreter.
  std::expected<Pcre2Matcher, Error> build(std::span<const std::string> patterns) const;

  // The pattern text that build compiles, and whether it compiles it caselessly.
  struct FinalPattern {
    std::string text;
    bool caseless = false;
  };
  FinalPattern final_pattern(std::span<const std::string> patterns) const;

 private:
  std::expected<Pcre2Matcher, Error> build_unguarded(std::span<const std::string> patterns) const;
  // The options that decide how the pattern text parses.
  std::uint32_t parse_options() const;

  Pcre2Config config_;
};

// Whether `pattern` holds an uppercase letter that is not directly after a backslash:
// ASCII A-Z, or a non-ASCII character with the Unicode Uppercase property.
bool has_uppercase_literal(std::string_view pattern);

}  // namespace quenn_pcre2
