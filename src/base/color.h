// The terminal colour writer: colour values and styles, their ANSI escape sequences, the
// automatic colour choice, and the stream, in-memory buffer and buffer-printing writers.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

enum class NamedColor : uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

struct ColorValue {
  enum class Kind : uint8_t { Named, Ansi256, Rgb };
  Kind kind = Kind::Named;
  NamedColor named = NamedColor::Black;
  uint8_t index = 0;  // Ansi256
  uint8_t r = 0, g = 0, b = 0;

  static ColorValue of(NamedColor c) { return ColorValue{Kind::Named, c, 0, 0, 0, 0}; }
  static ColorValue ansi256(uint8_t i) { return ColorValue{Kind::Ansi256, NamedColor::Black, i, 0, 0, 0}; }
  static ColorValue rgb(uint8_t r, uint8_t g, uint8_t b) {
    return ColorValue{Kind::Rgb, NamedColor::Black, 0, r, g, b};
  }
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

// Why a colour value did not parse; message() is the text users see.
struct ColorParseError {
  enum class Kind : uint8_t { UnrecognizedName, InvalidAnsi256, InvalidRgb };
  Kind kind;
  std::string given;
  std::string message() const;
};

// A colour name (any case), an ANSI 256-colour number, or an "r,g,b" triple; numbers are
// decimal or "0x" hexadecimal, optionally with a leading "+".
std::expected<ColorValue, ColorParseError> parse_color(std::string_view text);

struct ColorStyle {
  std::optional<ColorValue> fg;
  std::optional<ColorValue> bg;
  bool bold = false;
  bool intense = false;
  bool underline = false;
  bool dimmed = false;
  bool italic = false;
  bool strikethrough = false;
  // Emit a reset before the style's own sequences, so nothing of the previous style leaks.
  bool reset = true;

  // The reset flag does not count: an empty style changes nothing visible.
  bool is_empty() const {
    return !fg && !bg && !bold && !intense && !underline && !dimmed && !italic && !strikethrough;
  }
  friend bool operator==(const ColorStyle&, const ColorStyle&) = default;
};

inline constexpr std::string_view kAnsiReset = "\x1b[0m";

void append_ansi_style(std::string& out, const ColorStyle& style);
// An open hyperlink to `uri`, or the closing sequence when uri is absent.
void append_ansi_hyperlink(std::string& out, std::optional<std::string_view> uri);

enum class ColorChoice : uint8_t { Never, Auto, Always, AlwaysAnsi };

// Whether a writer with this choice emits escape sequences. Auto consults the environment:
// no colour when NO_COLOR is set (to anything) or TERM is "dumb".
bool color_choice_uses_ansi(ColorChoice choice);
// The same decision with the environment given, for tests and callers that cache it.
bool color_choice_uses_ansi(ColorChoice choice, std::optional<std::string_view> no_color,
                            std::optional<std::string_view> term);

// A byte sink over a file descriptor: one write(2) per call, so it may accept only part of
// the bytes; EINTR comes back as an error for the caller to retry.
class FdOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  Result<std::size_t> write(std::string_view bytes);
  Result<void> flush() { return {}; }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Writes every byte through an output whose write may be partial, retrying interruptions.
template <class Out>
Result<void> write_all_to(Out& out, std::string_view bytes) {
  while (!bytes.empty()) {
    auto n = out.write(bytes);
    if (!n) {
      if (n.error().io_errno() == EINTR) continue;
      return std::unexpected(std::move(n.error()));
    }
    if (*n == 0) return std::unexpected(Error::msg("failed to write whole buffer"));
    bytes.remove_prefix(*n);
  }
  return {};
}

// The stream form: bytes pass straight to the output; styles and hyperlinks become escape
// sequences when colour is on, and vanish when it is off.
template <class Out>
class ColorStream {
 public:
  ColorStream(Out out, bool ansi) : out_(std::move(out)), ansi_(ansi) {}

  Result<std::size_t> write(std::string_view bytes) { return out_.write(bytes); }
  Result<void> flush() { return out_.flush(); }
  Result<void> set_color(const ColorStyle& style) {
    if (!ansi_) return {};
    scratch_.clear();
    append_ansi_style(scratch_, style);
    return write_all_to(out_, scratch_);
  }
  Result<void> reset() {
    if (!ansi_) return {};
    return write_all_to(out_, kAnsiReset);
  }
  Result<void> set_hyperlink(std::optional<std::string_view> uri) {
    if (!ansi_) return {};
    scratch_.clear();
    append_ansi_hyperlink(scratch_, uri);
    return write_all_to(out_, scratch_);
  }
  bool supports_color() const { return ansi_; }
  bool supports_hyperlinks() const { return ansi_; }
  Out& output() { return out_; }

 private:
  Out out_;
  bool ansi_;
  std::string scratch_;
};

// The in-memory form: everything is appended to a byte buffer, escape sequences included
// when colour is on. Writing cannot fail.
class ColorBuffer {
 public:
  explicit ColorBuffer(bool ansi = false) : ansi_(ansi) {}

  Result<std::size_t> write(std::string_view bytes) {
    bytes_.append(bytes);
    return bytes.size();
  }
  Result<void> flush() { return {}; }
  Result<void> set_color(const ColorStyle& style) {
    if (ansi_) append_ansi_style(bytes_, style);
    return {};
  }
  Result<void> reset() {
    if (ansi_) bytes_.append(kAnsiReset);
    return {};
  }
  Result<void> set_hyperlink(std::optional<std::string_view> uri) {
    if (ansi_) append_ansi_hyperlink(bytes_, uri);
    return {};
  }
  bool supports_color() const { return ansi_; }
  bool supports_hyperlinks() const { return ansi_; }

  const std::string& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
  bool ansi_;
};

// The buffer-printing form: hands out buffers in its colour mode and prints each one whole
// to its descriptor under the standard-output lock (base/messages.h), with an optional separator line
// between non-empty buffers.
class BufferWriter {
 public:
  BufferWriter(int fd, ColorChoice choice, std::optional<std::string> separator = std::nullopt);

  ColorBuffer buffer() const { return ColorBuffer(ansi_); }
  // An empty buffer prints nothing and does not count as printed.
  Result<void> print(const ColorBuffer& buf);
  bool uses_ansi() const { return ansi_; }

 private:
  FdOutput out_;
  bool ansi_;
  std::optional<std::string> separator_;
  bool printed_ = false;  // guarded by the standard-output lock
};

}  // namespace base
