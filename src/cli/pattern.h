// Reading patterns from a pattern file or standard input, one pattern per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace quenn_cli {

// A pattern line that is not valid UTF-8.
struct PatternUtf8Error {
  std::size_t offset = 0;  // length of the valid prefix
  std::string escaped;     // the whole line in escaped form

  std::string display() const;
};

// The escaped form used in pattern errors: valid non-ASCII characters and the printable
// ASCII bytes but the blank and backslash stay; \0 \t \n \r \\; everything else \xHH.
std::string escape_pattern_bytes(std::string_view line);

// Appends one pattern from `line` (which may end with "\n" or "\r\n"), counting the
// line in `line_number` first. An invalid line fails with "{line}: {PatternUtf8Error}".
base::Result<void> read_pattern_line(std::string_view line, uint32_t& line_number,
                                     std::vector<std::string>& patterns);

// Reads every line of `fd` through an 8 KiB buffer with read_pattern_line. Read errors
// and invalid lines are returned as they are; the caller names the source.
base::Result<void> read_pattern_lines(int fd, std::vector<std::string>& patterns);

}  // namespace quenn_cli
