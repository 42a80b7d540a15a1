// Small pieces every printer uses: decimal formatting without allocation, the range
// trimmers, line counting, and the printable form of an input's path.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "matcher/line_terminator.h"
#include "matcher/match.h"
#include "printer/hyperlink.h"

// Returns the error of a failed write from the enclosing function.
#define PRINTER_TRY(expr)                                                  \
  do {                                                                     \
    if (auto printer_try_r = (expr); !printer_try_r)                       \
      return std::unexpected(std::move(printer_try_r.error()));            \
  } while (0)

namespace quenn_printer {

using quenn_matcher::LineTerminator;
using quenn_matcher::Match;

// The ASCII decimal digits of a value, right-aligned in a fixed buffer.
class DecimalBuf {
 public:
  explicit DecimalBuf(uint64_t v) {
    std::size_t i = sizeof buf_;
    do {
      buf_[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    start_ = static_cast<uint8_t>(i);
  }
  std::string_view view() const { return std::string_view(buf_ + start_, sizeof buf_ - start_); }

 private:
  char buf_[20];
  uint8_t start_;
};

inline DecimalBuf format_decimal(uint64_t v) { return DecimalBuf(v); }

// The range with its start moved past leading ASCII white space. The terminator byte is
// never skipped (nor CR or LF in CRLF mode).
Match skip_leading_space(LineTerminator term, std::string_view bytes, Match range);

// The range without a trailing line terminator ("\r\n" or "\n" in CRLF mode).
Match trim_line_terminator(LineTerminator term, std::string_view bytes, Match range);

// Whether the bytes already end with the terminator (LF in CRLF mode).
inline bool ends_with_terminator(LineTerminator term, std::string_view bytes) {
  return !bytes.empty() && static_cast<uint8_t>(bytes.back()) == term.byte();
}

// Lines in `bytes`: one per terminator byte, plus an unterminated last line.
uint64_t count_lines(std::string_view bytes, uint8_t terminator);

// An input's path as printed, with its hyperlink form computed on first demand.
class PrintablePath {
 public:
  // On this platform "\" is an ordinary file-name byte: only "/" is replaced. Paths that
  // are not UTF-8 keep their raw bytes.
  PrintablePath(std::optional<uint8_t> separator, std::string_view path);

  std::string_view display() const { return display_ ? std::string_view(*display_) : std::string_view(path_); }
  std::string_view path() const { return path_; }
  // Absent when the path cannot be made into a link; remembered either way.
  const HyperlinkPath* hyperlink_path() const;

 private:
  std::string path_;
  std::optional<std::string> display_;  // only when a separator changes the path
  mutable std::optional<std::optional<HyperlinkPath>> hyperlink_;
};

}  // namespace quenn_printer
