// Scanning for flag references and resolving their names.
#include "core/flags/doc/flag_refs.h"

#include "base/fatal.h"
#include "base/str_cat.h"
#include "core/flags/parse.h"

namespace vlk::flags {

// Consumes the text from the left, so what replace appends is not scanned again in the same call.
// For "a \flag{x}." it copies "a ", calls replace with "x", then copies the final ".".
std::string expand_flag_references(std::string_view text, std::string_view tag,
                                   const std::function<void(std::string_view name, std::string& out)>& replace) {
  // The brace belongs to the search string, which keeps the tag "flag" from matching inside
  // "\flag-negate{".
  std::string start = base::str_cat("\\", tag, "{");
  std::string out;
  out.reserve(text.size());
  for (;;) {
    std::size_t at = text.find(start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(0, at));
    text.remove_prefix(at + start.size());
    // The first closing brace ends the name, so a name cannot contain one itself.
    std::size_t close = text.find('}');
    if (close == std::string_view::npos) base::fatal(base::str_cat("found ", start, " without closing }"));
    replace(text.substr(0, close), out);
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

const Flag& referenced_flag(std::string_view tag, std::string_view name, std::string_view docs) {
  const FlagParser& parser = FlagParser::get();
  std::optional<std::size_t> found = parser.lookup(name);
  if (!found) base::fatal(base::str_cat("found unrecognized \\", tag, "{", name, "} in ", docs, " docs"));
  // The lookup yields an index, which the parser's entry table turns into the flag.
  return *parser.entry(*found).flag;
}

std::string_view referenced_negation(std::string_view name, std::string_view docs) {
  const Flag& flag = referenced_flag("flag-negate", name, docs);
  std::optional<std::string_view> neg = flag.negated_name();
  if (!neg)
    base::fatal(base::str_cat("found \\flag-negate{", name, "} in ", docs, " docs but ", name,
                              " does not have a negation"));
  return *neg;
}

}  // namespace vlk::flags
