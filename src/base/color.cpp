// Colour values, styles as ANSI escape sequences, the colour choice and the writers.
#include "base/color.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/str_cat.h"

namespace base {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A byte value written in decimal, or in hexadecimal after "0x"; a "+" may precede digits.
std::optional<uint8_t> parse_byte_number(std::string_view s) {
  unsigned base = 10;
  if (s.starts_with("0x")) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && is_hex_digit(c)) {
      d = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + d;
    if (value > 255) return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

void append_color(std::string& out, const ColorValue& c, bool foreground, bool intense) {
  switch (c.kind) {
    case ColorValue::Kind::Named: {
      unsigned n = static_cast<unsigned>(c.named);
      if (intense) {
        str_append(out, foreground ? "\x1b[38;5;" : "\x1b[48;5;", n + 8, 'm');
      } else {
        str_append(out, foreground ? "\x1b[3" : "\x1b[4", n, 'm');
      }
      break;
    }
    case ColorValue::Kind::Ansi256:
      str_append(out, foreground ? "\x1b[38;5;" : "\x1b[48;5;", static_cast<unsigned>(c.index), 'm');
      break;
    case ColorValue::Kind::Rgb:
      str_append(out, foreground ? "\x1b[38;2;" : "\x1b[48;2;", static_cast<unsigned>(c.r), ';',
                 static_cast<unsigned>(c.g), ';', static_cast<unsigned>(c.b), 'm');
      break;
  }
}

}  // namespace

std::string ColorParseError::message() const {
  switch (kind) {
    case Kind::UnrecognizedName:
      return str_cat("unrecognized color name '", given,
                     "'. Choose from: black, blue, green, red, cyan, magenta, yellow, white");
    case Kind::InvalidAnsi256:
      return str_cat("unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '",
                     given, "'");
    case Kind::InvalidRgb:
      return str_cat(
          "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '",
          given, "'");
  }
  return {};
}

std::expected<ColorValue, ColorParseError> parse_color(std::string_view text) {
  static constexpr std::pair<std::string_view, NamedColor> kNames[] = {
      {"black", NamedColor::Black}, {"blue", NamedColor::Blue},       {"green", NamedColor::Green},
      {"red", NamedColor::Red},     {"cyan", NamedColor::Cyan},       {"magenta", NamedColor::Magenta},
      {"yellow", NamedColor::Yellow}, {"white", NamedColor::White}};
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  // The only non-ASCII character whose lower case is an ASCII letter of a colour name.
  if (auto k = lower.find("\xE2\x84\xAA"); k != std::string::npos) lower.replace(k, 3, "k");
  for (const auto& [name, color] : kNames) {
    if (lower == name) return ColorValue::of(color);
  }
  auto fail = [&](ColorParseError::Kind kind) {
    return std::unexpected(ColorParseError{kind, std::string(text)});
  };
  if (text.find(',') == std::string_view::npos) {
    if (auto n = parse_byte_number(text)) return ColorValue::ansi256(*n);
    for (char c : text) {
      if (!is_hex_digit(c)) return fail(ColorParseError::Kind::UnrecognizedName);
    }
    return fail(ColorParseError::Kind::InvalidAnsi256);
  }
  uint8_t parts[3];
  std::size_t count = 0;
  std::string_view rest = text;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (count == 3) return fail(ColorParseError::Kind::InvalidRgb);
    auto n = parse_byte_number(piece);
    if (!n) return fail(ColorParseError::Kind::InvalidRgb);
    parts[count++] = *n;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != 3) return fail(ColorParseError::Kind::InvalidRgb);
  return ColorValue::rgb(parts[0], parts[1], parts[2]);
}

void append_ansi_style(std::string& out, const ColorStyle& style) {
  if (style.reset) out.append(kAnsiReset);
  if (style.bold) out.append("\x1b[1m");
  if (style.dimmed) out.append("\x1b[2m");
  if (style.italic) out.append("\x1b[3m");
  if (style.underline) out.append("\x1b[4m");
  if (style.strikethrough) out.append("\x1b[9m");
  if (style.fg) append_color(out, *style.fg, true, style.intense);
  if (style.bg) append_color(out, *style.bg, false, style.intense);
}

void append_ansi_hyperlink(std::string& out, std::optional<std::string_view> uri) {
  out.append("\x1b]8;;");
  if (uri) out.append(*uri);
  out.append("\x1b\\");
}

bool color_choice_uses_ansi(ColorChoice choice, std::optional<std::string_view> no_color,
                            std::optional<std::string_view> term) {
  switch (choice) {
    case ColorChoice::Never:
      return false;
    case ColorChoice::Always:
    case ColorChoice::AlwaysAnsi:
      return true;
    case ColorChoice::Auto:
      return !no_color && term != "dumb";
  }
  return false;
}

bool color_choice_uses_ansi(ColorChoice choice) {
  if (choice != ColorChoice::Auto) return color_choice_uses_ansi(choice, std::nullopt, std::nullopt);
  auto var = [](const char* name) -> std::optional<std::string_view> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string_view(v);
  };
  return color_choice_uses_ansi(choice, var("NO_COLOR"), var("TERM"));
}

Result<std::size_t> FdOutput::write(std::string_view bytes) {
  ssize_t n = ::write(fd_, bytes.data(), bytes.size());
  if (n < 0) return std::unexpected(Error::io(errno));
  return static_cast<std::size_t>(n);
}

std::recursive_mutex& stdout_lock() {
  static std::recursive_mutex lock;
  return lock;
}

BufferWriter::BufferWriter(int fd, ColorChoice choice, std::optional<std::string> separator)
    : out_(fd), ansi_(color_choice_uses_ansi(choice)), separator_(std::move(separator)) {}

Result<void> BufferWriter::print(const ColorBuffer& buf) {
  if (buf.empty()) return {};
  std::lock_guard guard(stdout_lock());
  if (separator_ && printed_) {
    if (auto r = write_all_to(out_, *separator_); !r) return r;
    if (auto r = write_all_to(out_, "\n"); !r) return r;
  }
  if (auto r = write_all_to(out_, buf.bytes()); !r) return r;
  printed_ = true;
  return {};
}

}  // namespace base
