// Trimming of Unicode white space (the White_Space property) from byte strings.
#pragma once

#include <string_view>

namespace quenn_cli {

bool is_unicode_white_space(char32_t cp);

// Removes every White_Space character at both ends; bytes that are not valid UTF-8 are
// never white space.
std::string_view trim_white_space(std::string_view s);

}  // namespace quenn_cli
