// Greedy wrapping of plain text to a column width, for help output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Wraps `text` at ASCII spaces into lines of at most `width` characters (UTF-8 code
// points). Each word keeps the spaces that follow it, except at a line end, where they
// are dropped. Words are never split at hyphens; a word wider than `width` is cut into
// pieces of `width` characters. Lines are joined with "\n". A zero width is taken as 1.
std::string wrap_text(std::string_view text, std::size_t width);

// Puts `indent` in front of every line that holds anything but white space.
std::string indent_lines(std::string_view text, std::string_view indent);

}  // namespace base
