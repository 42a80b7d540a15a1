// NoError: the error type of a matcher that cannot fail.
#pragma once

#include <string>

namespace quenn_matcher {

// Stops the program: a NoError value was displayed or converted, which no operation of an
// infallible matcher can cause.
[[noreturn]] void no_error_bug();

// No operation ever produces one. Code shared with fallible matchers keeps its error
// branch; for NoError that branch is dead (see MatchResult) and, if ever reached, fatal.
struct NoError {
  [[noreturn]] std::string display() const { no_error_bug(); }
  friend constexpr bool operator==(const NoError&, const NoError&) { return true; }
};

}  // namespace quenn_matcher
