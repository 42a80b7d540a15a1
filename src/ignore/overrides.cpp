// Override matching: a plain glob includes, "!" excludes, plain globs exclude the rest.
#include "ignore/overrides.h"

namespace ignore {

// Builds command-line globs into a gitignore matcher and swaps its answers: a plain glob that
// matches includes the path, a "!" glob excludes it. A verdict may point at the deciding rule
// inside the matcher, so the matcher's data must outlive it.
std::string overrides::Glob::debug() const {
  if (matched == nullptr) return "Glob(UnmatchedIgnore)";
  return "Glob(Matched(" + matched->debug() + "))";
}

std::expected<OverrideMatcher, IgnoreError> OverrideMatcher::build(
    const std::string& cwd, const std::vector<std::string>& globs,
    const std::vector<std::string>& iglobs, bool glob_case_insensitive) {
  if (globs.empty() && iglobs.empty()) return OverrideMatcher();
  GitignoreMatcherBuilder b(cwd);
  b.allow_unclosed_class(false).case_insensitive(glob_case_insensitive);
  for (const std::string& g : globs)
    if (auto e = b.add_line(std::nullopt, g)) return std::unexpected(std::move(*e));
  // add_line reads the flag as it parses, so the change affects only the iglobs. Coming later,
  // they also win over globs.
  b.case_insensitive(true);
  for (const std::string& g : iglobs)
    if (auto e = b.add_line(std::nullopt, g)) return std::unexpected(std::move(*e));
  auto m = b.build();
  if (!m) return std::unexpected(std::move(m.error()));
  return OverrideMatcher(std::move(*m));
}

OverrideVerdict OverrideMatcher::matched(std::string_view path, bool is_dir) const {
  if (m_.is_empty()) return OverrideVerdict::none();
  GitignoreVerdict v = m_.matched(path, is_dir);
  if (v.is_ignore()) return OverrideVerdict::whitelist(overrides::Glob{v.reason().rule});
  if (v.is_whitelist()) return OverrideVerdict::ignore(overrides::Glob{v.reason().rule});
  // With "*.rs" alone, README is excluded, but the directory src gets None, so files below it can
  // still be judged.
  if (!is_dir && m_.num_ignores() > 0) return OverrideVerdict::ignore(overrides::Glob{});
  return OverrideVerdict::none();
}

}  // namespace ignore
