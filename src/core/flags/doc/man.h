// The manual page in roff, rendered from a template and the flag table.
#pragma once

#include <string>
#include <string_view>

namespace vlk::flags {

std::string render_man_page();

// The page's fixed text, with the "!!VERSION!!" and "!!{category}!!" placeholders.
std::string_view man_page_template();

}  // namespace vlk::flags
