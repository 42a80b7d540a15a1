// Pattern text straight to a compiled regex: parse, translate, compile. For callers that
// need no access to the trees in between (globs, tests, benchmarks).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "rx/regex.h"

namespace rx {

struct PatternOptions {
  bool case_insensitive = false;
  bool multi_line = false;
  bool dot_matches_new_line = false;
  bool unicode = true;
  bool crlf = false;
  RegexConfig regex;
};

// The error is the engine's message (a diagnostic with a caret line for syntax errors).
std::expected<Regex, std::string> compile_pattern(std::string_view pattern, const PatternOptions& options = {});

}  // namespace rx
