// Messages of BuiltinRegexError.
#include "regex/error.h"

#include <string_view>

#include "base/bytes.h"
#include "base/str_cat.h"

namespace quenn_regex {

// Turns an error's kind, text and byte into the sentence shown to the user, and maps engine
// compile errors to errors of kind Regex.
std::string BuiltinRegexError::display() const {
  switch (kind_) {
    case Kind::Regex:
      return text_;
    case Kind::NotAllowed:
      return base::str_cat("the literal ", base::debug_bytes(text_), " is not allowed in a regex");
    case Kind::InvalidLineTerminator: {
      // The byte is copied to a local char so that a one-byte view can point at it; str_cat builds
      // its own string before b goes away.
      char b = static_cast<char>(byte_);
      return base::str_cat("line terminators must be ASCII, but ",
                           base::debug_bytes(std::string_view(&b, 1)), " is not");
    }
    case Kind::Banned: {
      char b = static_cast<char>(byte_);
      return base::str_cat("pattern contains ", base::debug_bytes(std::string_view(&b, 1)),
                           " but it is impossible to match");
    }
  }
  // Reached only if kind_ holds none of the enumerators.
  return text_;
}

BuiltinRegexError size_limit_message(rx::CompileError error) {
  if (error.kind == rx::CompileError::Kind::SizeLimit)
    return BuiltinRegexError::regex(
        base::str_cat("compiled regex exceeds size limit of ", error.limit));
  return BuiltinRegexError::regex("error building NFA");
}

}  // namespace quenn_regex
