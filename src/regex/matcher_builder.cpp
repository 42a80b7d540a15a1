// Building BuiltinRegexMatcher: assembly, compilation, never-matching bytes, the fast line
// regex and the reported line terminator.
#include "regex/matcher_builder.h"

#include <optional>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/log.h"
#include "base/out_of_memory.h"
#include "regex/literal.h"
#include "regex/tree_checks.h"
#include "rx/literal_plan.h"
#include "rx/print.h"

namespace quenn_regex {

std::expected<BuiltinRegexMatcher, BuiltinRegexError> BuiltinRegexMatcherBuilder::build(
    std::span<const std::string> patterns) const {
  return base::unless_out_of_memory([&] { return build_unguarded(patterns); }, [] {
    return BuiltinRegexError::regex("out of memory while compiling the patterns");
  });
}

namespace {

// Tracing shows the tree the words stand for and what the fast line regex makes of it, as
// for any other pattern; the tree is built for the trace alone.
void trace_case_folded_words(std::span<const std::string> patterns, const BuiltinRegexConfig& config,
                             const rx::Regex& regex) {
  auto tree = assemble_tree(patterns, config);
  if (!tree) return;
  VLK_TRACE("quenn_regex::matcher", "final regex: ", base::debug_bytes(rx::print(*tree)));
  (void)make_fast_line_regex(*tree, regex, config.line_terminator);
}

}  // namespace

// A list of plain words under case folding builds a tree of one class per letter, which
// costs more than the literal searchers it plans as; the plan is made from the words
// instead, wherever nothing else needs the tree. The fast line regex of Unicode word
// bounds is drawn from it; without those, a regex of literals has no fast line regex.
std::optional<std::expected<BuiltinRegexMatcher, BuiltinRegexError>>
BuiltinRegexMatcherBuilder::build_case_folded_words(std::span<const std::string> patterns) const {
  const rx::RegexConfig rc = config_.regex_config();
  if (!plan_words_ || !rc.use_prefilter || (config_.word_regexp && config_.unicode) ||
      choose_assembly_path(patterns, config_) != AssemblyPath::PlainText || !plain_text_folds(patterns, config_))
    return std::nullopt;
  rx::prefilter::Bounds bounds;
  bounds.line_terminator = rc.line_terminator;
  if (auto looks = boundary_looks(config_)) bounds = {looks->first, looks->second, rc.line_terminator};
  auto plan = rx::plan_case_folded_words(patterns, config_.unicode, bounds);
  if (!plan) return std::nullopt;
  auto regex = rx::Regex::compile_literals(*plan, rc);
  if (!regex) return std::unexpected(size_limit_message(std::move(regex.error())));
  if (base::log_enabled(base::LogLevel::Trace)) trace_case_folded_words(patterns, config_, *regex);
  quenn_matcher::ByteMask never_matching = quenn_matcher::ByteMask::all();
  collect_never_matching_bytes(*plan->units, plan->bounds, never_matching);
  return BuiltinRegexMatcher(config_, std::move(*regex), std::nullopt, never_matching, config_.line_terminator);
}

std::expected<BuiltinRegexMatcher, BuiltinRegexError> BuiltinRegexMatcherBuilder::build_unguarded(
    std::span<const std::string> patterns) const {
  if (auto built = build_case_folded_words(patterns)) return std::move(*built);
  auto tree = assemble_tree(patterns, config_);
  if (!tree) return std::unexpected(std::move(tree.error()));

  auto regex = rx::Regex::compile(*tree, config_.regex_config());
  if (!regex) return std::unexpected(size_limit_message(std::move(regex.error())));
  VLK_TRACE("quenn_regex::matcher", "final regex: ", base::debug_bytes(rx::print(*tree)));

  quenn_matcher::ByteMask never_matching = quenn_matcher::ByteMask::all();
  collect_never_matching_bytes(*tree, never_matching);

  auto fast = make_fast_line_regex(*tree, *regex, config_.line_terminator);
  if (!fast) return std::unexpected(std::move(fast.error()));

  // \A and \z hold at the ends of whatever slice is searched; only a line-by-line
  // search makes them mean the ends of each line.
  std::optional<quenn_matcher::LineTerminator> reported = config_.line_terminator;
  if (tree->properties().look_set.contains_anchor_text()) reported.reset();

  return BuiltinRegexMatcher(config_, std::move(*regex), std::move(*fast), never_matching,
                             reported);
}

std::string error_text_with_hints(const BuiltinRegexError& error) {
  std::string text = error.display();
  if (text.find("the literal") != std::string::npos &&
      text.find("not allowed") != std::string::npos) {
    text.append(
        "\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
        "When multiline mode is enabled, new line characters can be matched.");
  }
  if (text.find("pattern contains \"\\0\"") != std::string::npos) {
    text.append(
        "\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
        "binary detection is enabled and matching a NUL byte is impossible.");
  }
  return text;
}

base::Result<BuiltinRegexMatcher> build_builtin_matcher(std::span<const std::string> patterns,
                                                        const BuiltinRegexConfig& config) {
  auto m = BuiltinRegexMatcherBuilder(config).build(patterns);
  if (!m) return std::unexpected(base::Error::msg(error_text_with_hints(m.error())));
  return std::move(*m);
}

}  // namespace quenn_regex
