// Substring replacement for filling the documentation templates.
#pragma once

#include <string>
#include <string_view>

namespace vlk::flags {

// Replaces every occurrence of `from` in `s` by `to`, scanning left to right and never
// rescanning replaced text.
void replace_all(std::string& s, std::string_view from, std::string_view to);

}  // namespace vlk::flags
