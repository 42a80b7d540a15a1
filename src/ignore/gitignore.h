// Gitignore-format rules: reading rule files and lines into a matcher rooted at a
// directory, and judging paths against it (the last matching rule wins).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "globset/glob_set.h"
#include "ignore/error.h"
#include "ignore/match_verdict.h"
#include "platform/fd.h"

namespace ignore {

namespace gitignore {
// One rule.
struct Glob {
  std::optional<std::string> from;
  std::string original;
  std::string actual;
  bool is_whitelist = false;
  bool is_only_dir = false;
  std::string debug() const;
};
}  // namespace gitignore

// A verdict's reason points at the deciding rule inside the matcher that gave it.
struct RuleRef {
  const gitignore::Glob* rule = nullptr;
  std::string debug() const { return rule->debug(); }
};
using GitignoreVerdict = MatchVerdict<RuleRef>;

class GitignoreMatcher {
 public:
  // The empty matcher: no rules, answers None without looking at the path.
  GitignoreMatcher();
  static GitignoreMatcher empty(std::string_view root = ".");

  GitignoreVerdict matched(std::string_view path, bool is_dir) const;
  GitignoreVerdict match_relative(std::string_view path, bool is_dir) const;
  std::string_view strip(std::string_view path) const;

  bool is_empty() const { return d_->rules->empty(); }
  std::size_t len() const { return d_->rules->size(); }
  std::size_t num_ignores() const { return d_->num_ignores; }
  std::size_t num_whitelists() const { return d_->num_whitelists; }
  const std::string& root() const { return d_->root; }
  const std::vector<gitignore::Glob>& rules() const { return *d_->rules; }

 private:
  friend class GitignoreMatcherBuilder;
  struct Data {
    globset::GlobSet set;
    std::string root = ".";
    // Shared with the builder until it adds more.
    std::shared_ptr<const std::vector<gitignore::Glob>> rules = std::make_shared<std::vector<gitignore::Glob>>();
    std::size_t num_ignores = 0;
    std::size_t num_whitelists = 0;
  };
  std::shared_ptr<const Data> d_;
};

class GitignoreMatcherBuilder {
 public:
  explicit GitignoreMatcherBuilder(std::string_view root);
  GitignoreMatcherBuilder& case_insensitive(bool yes) {
    case_insensitive_ = yes;
    return *this;
  }
  GitignoreMatcherBuilder& allow_unclosed_class(bool yes) {
    allow_unclosed_class_ = yes;
    return *this;
  }
  // Reads a rule file; the rules before an error are kept, bad lines are reported with
  // their line number and the others still count.
  std::optional<IgnoreError> add_file(const std::string& path);
  // The same for a file already opened (or failed to open) some other way; `path` names
  // it in messages.
  std::optional<IgnoreError> add_file(const std::string& path, base::Result<platform::UniqueFd> opened);
  std::optional<IgnoreError> add_line(std::optional<std::string> from, std::string_view line);
  std::expected<GitignoreMatcher, IgnoreError> build() const;
  bool is_empty() const { return rules_->empty(); }

 private:
  std::string root_;
  globset::GlobSetBuilder set_;
  // Shared with the matchers built so far: a large ignore file's rules stand once.
  std::shared_ptr<std::vector<gitignore::Glob>> rules_ = std::make_shared<std::vector<gitignore::Glob>>();
  bool case_insensitive_ = false;
  bool allow_unclosed_class_ = true;
};

// Removes trailing Unicode white space.
std::string_view trim_end_unicode_space(std::string_view s);

}  // namespace ignore
