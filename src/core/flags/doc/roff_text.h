// Plain text from the small roff markup of the flag documentation (for --help).
#pragma once

#include <string>
#include <string_view>

namespace vlk::flags {

// Paragraph requests become empty lines, ".IP" items keep their label, a line that is
// one bold phrase becomes a heading ending in ":", other requests vanish, and the
// in-line font and escape sequences are resolved.
std::string roff_to_text(std::string_view roff);

}  // namespace vlk::flags
