// The debug form of LineTerminator, used in the searcher's mismatch error.
#include "matcher/line_terminator.h"

#include "base/str_cat.h"

namespace quenn_matcher {

std::string LineTerminator::debug_string() const {
  if (is_crlf()) return "LineTerminator(CRLF)";
  return base::str_cat("LineTerminator(Byte(", static_cast<unsigned>(byte_), "))");
}

}  // namespace quenn_matcher
