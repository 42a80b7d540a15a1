// Assembly of the built-in matcher's syntax tree from patterns and settings.
#include "regex/config.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/str_cat.h"
#include "regex/smart_case.h"
#include "regex/tree_checks.h"
#include "rx/parse.h"
#include "rx/translate.h"
#include "rx/utf8.h"

namespace quenn_regex {

namespace {

constexpr std::string_view kTarget = "quenn_regex::config";

bool holds_meta_character(std::string_view pattern) {
  // The meta characters are ASCII, so no byte of a multi-byte character can be one.
  for (char c : pattern) {
    if (rx::kMetaCharacters.find(c) != std::string_view::npos) return true;
  }
  return false;
}

bool holds_terminator(std::string_view pattern, const quenn_matcher::LineTerminator& lt) {
  if (lt.is_crlf()) return pattern.find_first_of("\r\n") != std::string_view::npos;
  return pattern.find(static_cast<char>(lt.byte())) != std::string_view::npos;
}

// A pattern that ends inside an "x" flag comment would swallow the closing parenthesis of
// its wrapping group; a line feed ends the comment and counts for nothing in that mode.
bool ends_in_comment(const std::string& pattern) {
  if (pattern.find('#') == std::string::npos) return false;
  rx::ParseOptions popts;
  popts.nest_limit = 1000;
  return rx::parse(pattern, popts).has_value() &&
         !rx::parse(base::str_cat("(?:", pattern, ")"), popts).has_value();
}

// Smart case over plain text: every character is a literal of the pattern.
bool plain_text_is_case_insensitive(std::span<const std::string> patterns) {
  bool saw_literal = false;
  for (const std::string& p : patterns) {
    for (std::size_t i = 0; i < p.size();) {
      auto d = rx::decode_utf8(std::string_view(p).substr(i));
      if (!d) return false;
      saw_literal = true;
      if (is_uppercase_char(d->cp)) return false;
      i += d->len;
    }
  }
  return saw_literal;
}

// The pattern-text path's tree of plain patterns, built directly: under folding, each
// letter becomes the class of its cases, made once per character and shared.
rx::Hir plain_text_tree(std::span<const std::string> patterns, bool fold, bool unicode) {
  std::vector<rx::Hir> alts;
  alts.reserve(patterns.size());
  rx::TranslateCache folded;
  std::vector<rx::Hir> pieces;
  for (const std::string& p : patterns) {
    if (!fold) {
      alts.push_back(rx::Hir::literal(p));
      continue;
    }
    pieces.clear();
    pieces.reserve(p.size());
    folded.for_each_case_folded(p, unicode, [&](const rx::Hir& h) { pieces.push_back(h); });
    alts.push_back(rx::Hir::concat(std::move(pieces)));
  }
  return rx::Hir::alternation(std::move(alts));
}

rx::Hir literal_tree(std::span<const std::string> patterns) {
  std::vector<rx::Hir> alts;
  alts.reserve(patterns.size());
  for (const std::string& p : patterns) alts.push_back(rx::Hir::literal(p));
  VLK_DEBUG(kTarget, "assembling HIR from ", patterns.size(), " fixed string literals");
  return rx::Hir::alternation(std::move(alts));
}

rx::TranslateOptions translate_options(const BuiltinRegexConfig& config, bool case_insensitive) {
  rx::TranslateOptions topts;
  topts.case_insensitive = case_insensitive;
  topts.multi_line = config.multi_line;
  topts.dot_matches_new_line = config.dot_matches_new_line;
  topts.unicode = config.unicode;
  topts.crlf = config.crlf;
  // Line feed even when records end in NUL: "^", "$" and "." keep their usual meaning.
  topts.line_terminator = '\n';
  topts.utf8 = false;
  return topts;
}

// The joined pattern's tree built pattern by pattern, each piece wrapped as in the joined
// text and numbering its groups after the pieces before it, so that only one pattern's
// syntax tree exists at a time and the letters under case folding share their classes.
// None on anything the joined text reports, which then reports it in its own words.
std::optional<rx::Hir> translate_pieces(std::span<const std::string> patterns, const BuiltinRegexConfig& config,
                                        rx::ParseOptions popts) {
  bool saw_literal = false, saw_uppercase = false;
  if (config.smart_case && !config.case_insensitive) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      auto ast = rx::parse(join_patterns(patterns.subspan(i, 1), config.fixed_strings), popts);
      if (!ast) return std::nullopt;
      SmartCaseScan scan(*ast);
      saw_literal = saw_literal || scan.saw_literal();
      saw_uppercase = saw_uppercase || scan.saw_uppercase();
    }
  }
  const rx::TranslateOptions topts =
      translate_options(config, config.case_insensitive || (saw_literal && !saw_uppercase));
  rx::TranslateCache cache;
  std::unordered_set<std::string> names;
  std::vector<rx::Hir> alts;
  alts.reserve(patterns.size());
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string piece = join_patterns(patterns.subspan(i, 1), config.fixed_strings);
    auto ast = rx::parse(piece, popts);
    if (!ast) return std::nullopt;
    auto tree = rx::translate(*ast, piece, topts, &cache);
    if (!tree) return std::nullopt;
    popts.captures_before += tree->properties().capture_count;
    for (const auto& name : rx::capture_names(*tree))
      if (name && !names.insert(*name).second) return std::nullopt;
    alts.push_back(std::move(*tree));
  }
  return rx::Hir::alternation(std::move(alts));
}

std::expected<rx::Hir, BuiltinRegexError> pattern_text_tree(std::span<const std::string> patterns,
                                                            const BuiltinRegexConfig& config) {
  rx::ParseOptions popts;
  popts.nest_limit = config.nest_limit;
  // Each pattern must stand on its own: once wrapped and joined, a stray ")" or a
  // trailing "\\" would reach into its neighbours, be accepted or be blamed wrongly.
  if (!config.fixed_strings) {
    for (const std::string& p : patterns) {
      if (auto alone = rx::parse(p, popts); !alone)
        return std::unexpected(BuiltinRegexError::regex(alone.error().message()));
    }
  }
  std::optional<rx::Hir> tree = translate_pieces(patterns, config, popts);
  if (!tree) {
    const std::string text = join_patterns(patterns, config.fixed_strings);
    auto ast = rx::parse(text, popts);
    if (!ast) return std::unexpected(BuiltinRegexError::regex(ast.error().message()));
    const bool fold =
        config.case_insensitive || (config.smart_case && SmartCaseScan(*ast).should_be_case_insensitive());
    auto joined = rx::translate(*ast, text, translate_options(config, fold));
    if (!joined) return std::unexpected(BuiltinRegexError::regex(joined.error().message()));
    tree = std::move(*joined);
  }

  if (config.forbidden_byte) {
    if (auto ok = check_forbidden_byte(*tree); !ok) return std::unexpected(std::move(ok.error()));
  }
  if (config.line_terminator) {
    const quenn_matcher::LineTerminator& lt = *config.line_terminator;
    auto stripped = lt.is_crlf() ? strip_terminator(std::move(*tree), '\r')
                                 : strip_terminator(std::move(*tree), lt.byte());
    if (stripped && lt.is_crlf()) stripped = strip_terminator(std::move(*stripped), '\n');
    if (!stripped) return std::unexpected(std::move(stripped.error()));
    return std::move(*stripped);
  }
  return std::move(*tree);
}

rx::Hir with_boundaries(rx::Hir tree, const BuiltinRegexConfig& config) {
  const auto looks = boundary_looks(config);
  if (!looks) return tree;
  return rx::Hir::concat({rx::Hir::look(looks->first), std::move(tree), rx::Hir::look(looks->second)});
}

}  // namespace

rx::RegexConfig BuiltinRegexConfig::regex_config() const {
  rx::RegexConfig rc;
  rc.size_limit = size_limit;
  rc.dfa_size_limit = dfa_size_limit;
  // Unicode text is searched as characters: no empty match splits one.
  rc.utf8_empty = unicode;
  return rc;
}

BuiltinRegexConfig builtin_config_from(const BuiltinMatcherSettings& s) {
  using Case = BuiltinMatcherSettings::Case;
  using Boundary = BuiltinMatcherSettings::Boundary;
  BuiltinRegexConfig c;
  if (s.regex_size_limit) c.size_limit = *s.regex_size_limit;
  if (s.dfa_size_limit) c.dfa_size_limit = *s.dfa_size_limit;
  if (s.multiline) {
    c.line_terminator.reset();
  } else if (s.null_data) {
    c.line_terminator = quenn_matcher::LineTerminator::of_byte(0);
  } else if (s.crlf) {
    c.line_terminator = quenn_matcher::LineTerminator::crlf();
  } else {
    c.line_terminator = quenn_matcher::LineTerminator::of_byte('\n');
  }
  if (s.binary_detection) c.forbidden_byte = 0;
  c.case_insensitive = s.case_mode == Case::Insensitive;
  c.smart_case = s.case_mode == Case::Smart;
  c.multi_line = true;
  c.dot_matches_new_line = s.multiline && s.multiline_dotall;
  c.unicode = !s.no_unicode;
  c.crlf = s.crlf;
  c.word_regexp = s.boundary == Boundary::Word;
  c.line_regexp = s.boundary == Boundary::Line;
  c.fixed_strings = s.fixed_strings;
  return c;
}

AssemblyPath choose_assembly_path(std::span<const std::string> patterns,
                                  const BuiltinRegexConfig& config) {
  if (patterns.empty()) return AssemblyPath::Literal;
  const bool with_case = config.case_insensitive || config.smart_case;
  for (const std::string& p : patterns) {
    if (!config.fixed_strings && holds_meta_character(p)) return AssemblyPath::PatternText;
    if (config.line_terminator && holds_terminator(p, *config.line_terminator))
      return AssemblyPath::PatternText;
    const bool forbidden =
        config.forbidden_byte && p.find(static_cast<char>(*config.forbidden_byte)) != std::string::npos;
    if (with_case && (forbidden || !rx::is_valid_utf8(p))) return AssemblyPath::PatternText;
  }
  return with_case ? AssemblyPath::PlainText : AssemblyPath::Literal;
}

bool plain_text_folds(std::span<const std::string> patterns, const BuiltinRegexConfig& config) {
  return config.case_insensitive || plain_text_is_case_insensitive(patterns);
}

std::optional<std::pair<rx::Look, rx::Look>> boundary_looks(const BuiltinRegexConfig& config) {
  using rx::Look;
  if (config.line_regexp) {
    if (config.crlf) return std::pair{Look::StartCRLF, Look::EndCRLF};
    return std::pair{Look::StartLF, Look::EndLF};
  }
  if (config.word_regexp) {
    // Half assertions, so a match may begin or end with a non-word character: -w @foo
    // matches in "x @foo y".
    if (config.unicode) return std::pair{Look::WordStartHalfUnicode, Look::WordEndHalfUnicode};
    return std::pair{Look::WordStartHalfAscii, Look::WordEndHalfAscii};
  }
  return std::nullopt;
}

std::string join_patterns(std::span<const std::string> patterns, bool fixed_strings) {
  std::string out;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) out.push_back('|');
    out.append("(?:");
    out.append(fixed_strings ? rx::escape(patterns[i]) : patterns[i]);
    if (!fixed_strings && ends_in_comment(patterns[i])) out.push_back('\n');
    out.push_back(')');
  }
  return out;
}

std::expected<rx::Hir, BuiltinRegexError> assemble_tree(std::span<const std::string> patterns,
                                                        const BuiltinRegexConfig& config) {
  const AssemblyPath path = choose_assembly_path(patterns, config);
  if (path == AssemblyPath::Literal) return with_boundaries(literal_tree(patterns), config);
  if (path == AssemblyPath::PlainText) {
    return with_boundaries(plain_text_tree(patterns, plain_text_folds(patterns, config), config.unicode), config);
  }
  auto tree = pattern_text_tree(patterns, config);
  if (!tree) return tree;
  return with_boundaries(std::move(*tree), config);
}

}  // namespace quenn_regex
