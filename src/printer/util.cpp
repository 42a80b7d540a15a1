// Range trimmers, line counting and printable paths.
#include "printer/util.h"

#include <algorithm>

namespace quenn_printer {

// Narrows text ranges, counts lines and prepares paths for display and links. The trimmers change
// no bytes: they return a smaller range with offsets into the same buffer. Leading space stops at
// the line terminator, so a blank line keeps it. PrintablePath holds the path as given beside an
// optional display copy, and links are made from the former.
Match skip_leading_space(LineTerminator term, std::string_view bytes, Match range) {
  std::size_t i = range.start();
  while (i < range.end()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool space;
    if (term.is_crlf()) {
      space = c == '\t' || c == '\v' || c == '\f' || c == ' ';
    } else {
      space = (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') && c != term.byte();
    }
    if (!space) break;
    ++i;
  }
  return Match(i, range.end());
}

Match trim_line_terminator(LineTerminator term, std::string_view bytes, Match range) {
  uint64_t end = range.end();
  if (end > range.start() && static_cast<uint8_t>(bytes[end - 1]) == term.byte()) {
    --end;
    // CR goes only together with the LF after it, and never from before the range.
    if (term.is_crlf() && end > range.start() && bytes[end - 1] == '\r') --end;
  }
  return Match(range.start(), end);
}

uint64_t count_lines(std::string_view bytes, uint8_t terminator) {
  uint64_t n = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), static_cast<char>(terminator)));
  // An unterminated last line counts too: "a\nb" has one terminator but two lines.
  if (!bytes.empty() && static_cast<uint8_t>(bytes.back()) != terminator) ++n;
  return n;
}

PrintablePath::PrintablePath(std::optional<uint8_t> separator, std::string_view path) : path_(path) {
  if (separator && *separator != '/' && path_.find('/') != std::string::npos) {
    display_.emplace(path_);
    std::replace(display_->begin(), display_->end(), '/', static_cast<char>(*separator));
  }
}

const HyperlinkPath* PrintablePath::hyperlink_path() const {
  // The outer optional records that the conversion was tried, so a failed one is not repeated.
  if (!hyperlink_) hyperlink_.emplace(HyperlinkPath::from_path(path_));
  return *hyperlink_ ? &**hyperlink_ : nullptr;
}

}  // namespace quenn_printer
