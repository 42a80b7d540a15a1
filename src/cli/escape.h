// Escape sequences in flag values: \\ \0 \n \r \t and \xHH decode to bytes.
#pragma once

#include <string>
#include <string_view>

namespace quenn_cli {

// Decodes the escapes above into arbitrary bytes; any other backslash sequence (and a
// \x without two hexadecimal digits) is kept as written.
std::string unescape(std::string_view text);

}  // namespace quenn_cli
