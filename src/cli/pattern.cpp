// Pattern lines: terminator removal, UTF-8 checks and their messages.
#include "cli/pattern.h"

#include <array>

#include "base/str_cat.h"
#include "base/utf8.h"
#include "platform/file.h"

namespace quenn_cli {

// Reads patterns line by line and refuses those that are not UTF-8. read_pattern_lines gathers the
// descriptor's bytes and passes each finished line to read_pattern_line, which strips the
// terminator, counts the line, and either stores it or fails with its number, the offset and the
// text from escape_pattern_bytes. The first bad line ends the reading, and patterns stored before
// it stay in the vector.
std::string escape_pattern_bytes(std::string_view line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    auto b = static_cast<unsigned char>(line[i]);
    // A byte that starts no valid sequence falls through and is escaped alone; decoding resumes at
    // the next byte. C3 A9 C3 thus keeps the first two bytes and ends in \xC3.
    if (b >= 0x80) {
      base::Utf8Decoded d = base::decode_utf8(line.substr(i));
      if (d.valid()) {
        out.append(line.substr(i, d.len));
        i += d.len;
        continue;
      }
    }
    switch (b) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (b >= '!' && b <= '~') {
          out.push_back(static_cast<char>(b));
        } else {
          out += "\\x";
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 0xF]);
        }
    }
    i++;
  }
  return out;
}

std::string PatternUtf8Error::display() const {
  return base::str_cat("found invalid UTF-8 in pattern at byte offset ", offset, ": ", escaped,
                       " (disable Unicode mode and use hex escape sequences to match arbitrary "
                       "bytes in a pattern, e.g., '(?-u)\\xFF')");
}

base::Result<void> read_pattern_line(std::string_view line, uint32_t& line_number,
                                     std::vector<std::string>& patterns) {
  // A carriage return is dropped only in front of a newline, so an unterminated "c\r" keeps it.
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  line_number++;
  // Ends as the length of the valid prefix: for "a " followed by FF the loop stops at 2, the
  // offset reported.
  std::size_t valid = 0;
  while (valid < line.size()) {
    base::Utf8Decoded d = base::decode_utf8(line.substr(valid));
    if (!d.valid()) break;
    valid += d.len;
  }
  if (valid == line.size()) {
    patterns.emplace_back(line);
    return {};
  }
  PatternUtf8Error err{valid, escape_pattern_bytes(line)};
  return std::unexpected(base::Error::msg(base::str_cat(line_number, ": ", err.display())));
}

base::Result<void> read_pattern_lines(int fd, std::vector<std::string>& patterns) {
  std::array<char, 8192> buf;
  std::string pending;
  uint32_t line_number = 0;
  for (;;) {
    auto n = platform::read_some(fd, buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    pending.append(buf.data(), *n);
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      auto r = read_pattern_line(std::string_view(pending).substr(start, nl + 1 - start),
                                 line_number, patterns);
      if (!r) return r;
    }
    // Keeps just the unfinished line, which the next read continues. The views handed out above
    // point into this buffer and must not be used after the erase.
    pending.erase(0, start);
  }
  // A last line without a newline still counts. Input that ends in a newline leaves nothing here,
  // so no extra empty pattern appears.
  if (!pending.empty()) return read_pattern_line(pending, line_number, patterns);
  return {};
}

}  // namespace quenn_cli
