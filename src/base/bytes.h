// Byte-string helpers: trimming and the escaped debug form used in logs and messages.
#pragma once

#include <string>
#include <string_view>

namespace base {

// ASCII white space: space, \t, \n, \v, \f, \r.
inline bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim_ascii(std::string_view s);
std::string_view trim_ascii_start(std::string_view s);
std::string_view trim_ascii_end(std::string_view s);

// The bytes in double quotes with \n \r \t \0 \\ \" escaped, \xNN for other control
// bytes and for bytes that are not valid UTF-8; valid non-ASCII UTF-8 stays as it is.
std::string debug_bytes(std::string_view s);
// The same without the surrounding quotes.
void append_escaped(std::string& out, std::string_view s);

}  // namespace base
