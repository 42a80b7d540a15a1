// Pattern text to Regex through the front end's parser and translator.
#include "rx/regex_pattern.h"

#include "rx/translate.h"

namespace rx {

std::expected<Regex, std::string> compile_pattern(std::string_view pattern, const PatternOptions& options) {
  TranslateOptions t;
  t.case_insensitive = options.case_insensitive;
  t.multi_line = options.multi_line;
  t.dot_matches_new_line = options.dot_matches_new_line;
  t.unicode = options.unicode;
  t.crlf = options.crlf;
  // Taken from the engine's own config, so the translated tree and the compiled program agree on
  // one terminator byte.
  t.line_terminator = options.regex.line_terminator;
  // Patterns may match bytes that are not valid UTF-8, as (?-u:\xFF) does.
  t.utf8 = false;
  auto tree = parse_to_hir(pattern, {}, t);
  if (!tree) return std::unexpected(tree.error().message());
  auto re = Regex::compile(*tree, options.regex);
  if (!re) return std::unexpected(re.error().message);
  // `*re` is an lvalue, so without the move this would copy the Regex and build a second cache
  // pool.
  return std::move(*re);
}

}  // namespace rx
