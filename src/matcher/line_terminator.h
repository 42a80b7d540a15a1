// LineTerminator: how lines end, a single byte or CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenn_matcher {

// `Byte` ends lines in one byte (line feed by default, NUL in null-data mode). `CRLF`
// ends them in line feed, with a carriage return directly before it belonging to the
// terminator; wherever lines are found byte by byte its byte is line feed.
class LineTerminator {
 public:
  enum class Kind : std::uint8_t { Byte, CRLF };

  // Line feed.
  constexpr LineTerminator() = default;
  static constexpr LineTerminator of_byte(std::uint8_t b) { return LineTerminator(Kind::Byte, b); }
  static constexpr LineTerminator crlf() { return LineTerminator(Kind::CRLF, '\n'); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_crlf() const { return kind_ == Kind::CRLF; }
  // The byte the searcher looks for to delimit lines: b for Byte, '\n' for CRLF.
  constexpr std::uint8_t byte() const { return is_crlf() ? std::uint8_t{'\n'} : byte_; }
  // The bytes written after a line that lacks its terminator: b alone, or "\r\n".
  std::string_view bytes() const {
    if (is_crlf()) return std::string_view("\r\n", 2);
    return std::string_view(reinterpret_cast<const char*>(&byte_), 1);
  }

  // "LineTerminator(Byte(10))" or "LineTerminator(CRLF)".
  std::string debug_string() const;

  friend constexpr bool operator==(const LineTerminator& a, const LineTerminator& b) {
    if (a.is_crlf() || b.is_crlf()) return a.is_crlf() && b.is_crlf();
    return a.byte_ == b.byte_;
  }

 private:
  constexpr LineTerminator(Kind kind, std::uint8_t b) : kind_(kind), byte_(b) {}
  Kind kind_ = Kind::Byte;
  std::uint8_t byte_ = '\n';
};

}  // namespace quenn_matcher
