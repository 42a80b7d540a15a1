// The short (-h) and long (--help) help texts, rendered from templates and the flag table.
#pragma once

#include <string>
#include <string_view>

#include "core/flags/flag.h"

namespace vlk::flags {

std::string render_short_help();
std::string render_long_help();

// The help templates, with their "!!VERSION!!" and "!!{category}!!" placeholders.
std::string_view short_help_template();
std::string_view long_help_template();

}  // namespace vlk::flags
