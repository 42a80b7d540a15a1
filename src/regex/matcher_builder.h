// BuiltinRegexMatcherBuilder: from patterns and settings to a BuiltinRegexMatcher, and
// the hints that go with its errors when they reach the user.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "regex/config.h"
#include "regex/error.h"
#include "regex/matcher.h"

namespace quenn_regex {

class BuiltinRegexMatcherBuilder {
 public:
  BuiltinRegexMatcherBuilder() = default;
  explicit BuiltinRegexMatcherBuilder(const BuiltinRegexConfig& config) : config_(config) {}

  BuiltinRegexConfig& config() { return config_; }
  const BuiltinRegexConfig& config() const { return config_; }
  // Case-folded lists of plain words are planned from the words, without their syntax
  // tree; off, they are compiled from the tree like any other pattern (tests compare the
  // two roads).
  BuiltinRegexMatcherBuilder& plan_words_directly(bool yes) {
    plan_words_ = yes;
    return *this;
  }

  // Patterns in order (valid UTF-8); none at all gives a matcher that never matches.
  // Memory running out while building is an error of the build.
  std::expected<BuiltinRegexMatcher, BuiltinRegexError> build(
      std::span<const std::string> patterns) const;

 private:
  std::expected<BuiltinRegexMatcher, BuiltinRegexError> build_unguarded(
      std::span<const std::string> patterns) const;
  std::optional<std::expected<BuiltinRegexMatcher, BuiltinRegexError>> build_case_folded_words(
      std::span<const std::string> patterns) const;

  BuiltinRegexConfig config_;
  bool plan_words_ = true;
};

// The error's message with the hints for the user appended: how to match a line
// terminator (multi-line mode), and how to match NUL (text mode).
std::string error_text_with_hints(const BuiltinRegexError& error);

// Builds the run's matcher; a failure is the program's error, whose one message is the
// error's text with the hints.
base::Result<BuiltinRegexMatcher> build_builtin_matcher(std::span<const std::string> patterns,
                                                        const BuiltinRegexConfig& config);

}  // namespace quenn_regex
