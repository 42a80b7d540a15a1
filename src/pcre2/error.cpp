// PCRE2 error messages.
#include "pcre2/error.h"

#include "pcre2/pcre2_api.h"

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/str_cat.h"

namespace quenn_pcre2 {

std::string error_text(int code) {
  PCRE2_UCHAR buf[240];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  // Both refusals (an unknown code, a buffer too small) are bugs here: every code comes
  // from PCRE2 itself and its longest message fits.
  VLK_ASSERT(n >= 0, "pcre2_get_error_message refused the error code or buffer");
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

Error Error::compile(int code, std::size_t offset) {
  return Error(base::str_cat("PCRE2: error compiling pattern at offset ", offset, ": ",
                             error_text(code)));
}

Error Error::info(int code) {
  return Error(base::str_cat("PCRE2: error getting info: ", error_text(code)));
}

Error Error::matching(int code) {
  return Error(base::str_cat("PCRE2: error matching: ", error_text(code)));
}

Error Error::jit(int code) {
  return Error(base::str_cat("PCRE2: error JIT compiling pattern: ", error_text(code)));
}

std::string Error::debug(bool alternate) const {
  std::string quoted = base::debug_bytes(message_);
  if (!alternate) return base::str_cat("Error { kind: Regex(", quoted, ") }");
  return base::str_cat("Error {\n    kind: Regex(\n        ", quoted, ",\n    ),\n}");
}

}  // namespace quenn_pcre2
