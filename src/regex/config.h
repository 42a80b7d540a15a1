// BuiltinRegexConfig, the built-in matcher's settings, and the assembly of one syntax tree
// from the run's patterns under those settings.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "matcher/line_terminator.h"
#include "regex/error.h"
#include "rx/hir.h"
#include "rx/regex.h"

namespace quenn_regex {

struct BuiltinRegexConfig {
  // Bytes the compiled program may take.
  std::uint64_t size_limit = 100 * (std::uint64_t{1} << 20);
  // Bytes the lazily built DFA cache may take.
  std::uint64_t dfa_size_limit = 1000 * (std::uint64_t{1} << 20);
  // Deepest nesting the parser accepts.
  std::uint32_t nest_limit = 250;
  // What no match may contain; absent in multi-line search.
  std::optional<quenn_matcher::LineTerminator> line_terminator;
  // A byte the pattern must not be able to match (NUL while binary detection is on).
  std::optional<std::uint8_t> forbidden_byte;
  // At most one of these two is set.
  bool case_insensitive = false;
  bool smart_case = false;
  bool multi_line = true;
  bool dot_matches_new_line = false;
  bool unicode = true;
  bool crlf = false;
  // At most one of these two is set.
  bool word_regexp = false;
  bool line_regexp = false;
  bool fixed_strings = false;

  // The engine settings the main regex is compiled with.
  rx::RegexConfig regex_config() const;
};

// What the run's settings say about matching, in the terms of the command line; the
// argument record fills it to derive a BuiltinRegexConfig.
struct BuiltinMatcherSettings {
  enum class Case { Sensitive, Insensitive, Smart };
  enum class Boundary { None, Line, Word };
  Case case_mode = Case::Sensitive;
  Boundary boundary = Boundary::None;
  bool fixed_strings = false;
  bool crlf = false;
  bool multiline = false;
  bool multiline_dotall = false;
  bool no_unicode = false;
  bool null_data = false;
  std::optional<std::uint64_t> regex_size_limit = std::nullopt;
  std::optional<std::uint64_t> dfa_size_limit = std::nullopt;
  // Whether binary detection is on for explicit or for walked haystacks (it is off for
  // both in text mode and with null data).
  bool binary_detection = true;
};

// The config of the run: no terminator in multi-line search, else NUL with null data
// (over CRLF), else CRLF, else line feed; NUL forbidden while binary detection is on.
BuiltinRegexConfig builtin_config_from(const BuiltinMatcherSettings& settings);

enum class AssemblyPath {
  // One literal node per pattern: no parsing, translation or rewriting.
  Literal,
  // The same plain patterns under -i or smart case: one literal per pattern, its letters
  // case-folded when matching ignores case. The tree the pattern-text path would give,
  // without parsing the patterns (which huge word lists make costly).
  PlainText,
  // The patterns joined as "(?:p1)|(?:p2)|...", parsed and translated.
  PatternText,
};

// The literal path serves plain words and fixed strings matched case-sensitively that
// cannot hold the line terminator; no pattern at all always takes it. The same patterns
// under a case setting take the plain-text path, unless one holds a byte that only the
// pattern-text path reports (NUL with binary detection) or is not UTF-8.
AssemblyPath choose_assembly_path(std::span<const std::string> patterns,
                                  const BuiltinRegexConfig& config);

// Whether the plain-text path folds the case of the patterns: always under -i, under
// smart case when no letter is uppercase.
bool plain_text_folds(std::span<const std::string> patterns, const BuiltinRegexConfig& config);

// The assertions whole lines (-x) or whole words (-w) put at the two ends of the tree.
std::optional<std::pair<rx::Look, rx::Look>> boundary_looks(const BuiltinRegexConfig& config);

// The one pattern text of the pattern-text path.
std::string join_patterns(std::span<const std::string> patterns, bool fixed_strings);

// The final tree: assembled by the chosen path, checked for the forbidden byte and
// stripped of the line terminator (pattern-text path), then wrapped in the line or word
// boundaries.
std::expected<rx::Hir, BuiltinRegexError> assemble_tree(std::span<const std::string> patterns,
                                                        const BuiltinRegexConfig& config);

}  // namespace quenn_regex
