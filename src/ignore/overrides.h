// Overrides: the command line's include and exclude globs, a gitignore matcher read in the
// opposite sense.
#pragma once

#include <string>
#include <vector>

#include "ignore/gitignore.h"

namespace ignore {

namespace overrides {
// Why an override decided: no plain glob matched, or this rule matched.
struct Glob {
  const gitignore::Glob* matched = nullptr;  // null for UnmatchedIgnore
  bool is_unmatched() const { return matched == nullptr; }
  std::string debug() const;
};
}  // namespace overrides
using OverrideVerdict = MatchVerdict<overrides::Glob>;

class OverrideMatcher {
 public:
  OverrideMatcher() = default;  // no rules
  explicit OverrideMatcher(GitignoreMatcher m) : m_(std::move(m)) {}
  // The --glob / --iglob matcher rooted at `cwd`; the first bad glob ends it.
  static std::expected<OverrideMatcher, IgnoreError> build(const std::string& cwd,
                                                           const std::vector<std::string>& globs,
                                                           const std::vector<std::string>& iglobs,
                                                           bool glob_case_insensitive);
  OverrideVerdict matched(std::string_view path, bool is_dir) const;
  bool is_empty() const { return m_.is_empty(); }
  std::size_t len() const { return m_.len(); }
  std::size_t num_ignores() const { return m_.num_ignores(); }

 private:
  GitignoreMatcher m_;
};

}  // namespace ignore
