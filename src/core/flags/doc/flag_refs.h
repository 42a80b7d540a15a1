// Expansion of the \flag{...} and \flag-negate{...} references in flag documentation,
// shared by the help and the man page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/flags/flag.h"

namespace vlk::flags {

// Replaces every "\" + tag + "{" + name + "}" in `text` by what `replace` appends for
// that name. A reference without its closing brace is fatal.
std::string expand_flag_references(std::string_view text, std::string_view tag,
                                   const std::function<void(std::string_view name, std::string& out)>& replace);

// The flag a reference names, found by the parser's lookup; fatal when unknown.
// `docs` names the documentation in the message ("--help" or "roff").
const Flag& referenced_flag(std::string_view tag, std::string_view name, std::string_view docs);

// The negated name of a "flag-negate" reference; fatal when the flag has none.
std::string_view referenced_negation(std::string_view name, std::string_view docs);

}  // namespace vlk::flags
