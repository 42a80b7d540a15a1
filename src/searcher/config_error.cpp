// Texts of the searcher's configuration errors.
#include "searcher/config_error.h"

#include "base/str_cat.h"
#include "base/utf8.h"

namespace quenn_searcher {

// Renders a configuration error as a readable message or as a structural dump, and wraps the
// message in a general error. Both formatters switch on the kind and read just the fields
// belonging to it, while SearchUnavailable leaves the switch for the final return.
std::string SearcherConfigError::display() const {
  switch (kind_) {
    case Kind::SearchUnavailable:
      break;
    case Kind::MismatchedLineTerminators:
      return base::str_cat("quenn config error: mismatched line terminators, matcher has ",
                           matcher_.debug_string(), " but searcher has ", searcher_.debug_string());
    case Kind::UnknownEncoding:
      return base::str_cat("quenn config error: unknown encoding: ", base::utf8_lossy(label_));
  }
  return "quenn config error: no available searchers";
}

std::string SearcherConfigError::debug() const {
  switch (kind_) {
    case Kind::SearchUnavailable:
      break;
    case Kind::MismatchedLineTerminators:
      return base::str_cat("MismatchedLineTerminators { matcher: ", matcher_.debug_string(),
                           ", searcher: ", searcher_.debug_string(), " }");
    case Kind::UnknownEncoding: {
      std::string out = "UnknownEncoding { label: [";
      for (std::size_t i = 0; i < label_.size(); ++i) {
        if (i > 0) out += ", ";
        // Going through unsigned char keeps bytes from 80 up in 128 to 255 where char is signed;
        // the label "ab" prints as [97, 98].
        base::str_append(out, static_cast<unsigned>(static_cast<unsigned char>(label_[i])));
      }
      out += "] }";
      return out;
    }
  }
  return "SearchUnavailable";
}

base::Error config_error_to_io_error(SearcherConfigError error) {
  // Only the display text is passed on, not the kind or its fields.
  return base::Error::msg(error.display());
}

}  // namespace quenn_searcher
