// Colour values, styles as ANSI escape sequences, the colour choice and the writers.
#include "base/color.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/messages.h"
#include "base/str_cat.h"

namespace base {

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A byte value written in decimal, or in hexadecimal after "0x"; a "+" may precede digits.
std::optional<uint8_t> parse_byte_number(std::string_view s) {
  // The prefix is matched before the sign, so "0x+1F" parses and "+0x1F" does not. Only a
  // lowercase "x" counts.
  unsigned base = 10;
  if (s.starts_with("0x")) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.starts_with('+')) s.remove_prefix(1);
  // Rejects an empty string as well as a bare "+" or "0x".
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && is_hex_digit(c)) {
      // Decimal digits were handled above, so only letters arrive here: 'F' becomes 'f' - 'a' + 10
      // = 15.
      d = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + d;
    // Checking after each digit keeps the value small, at most 255 * 16 + 15 before rejection, so
    // long input cannot overflow. "256" fails at 25 * 10 + 6.
    if (value > 255) return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

// A small fixed buffer: a style's escape sequences are built here and appended at once.
struct EscapeBuf {
  // put() does no bounds check, so the size must cover the longest style. That is a reset and five
  // attributes at 4 bytes each plus two RGB colours at 19 bytes each, 62 in all. Recount when
  // adding sequences.
  char data[96];
  std::size_t len = 0;
  void put(std::string_view s) {
    for (char c : s) data[len++] = c;
  }
  // Writes up to three digits without leading zeros. The second test looks at the whole number, so
  // 205 keeps its middle zero.
  void put_num(unsigned n) {
    if (n >= 100) data[len++] = static_cast<char>('0' + n / 100);
    if (n >= 10) data[len++] = static_cast<char>('0' + n / 10 % 10);
    data[len++] = static_cast<char>('0' + n % 10);
  }
};

void put_color(EscapeBuf& out, const ColorValue& c, bool foreground, bool intense) {
  switch (c.kind) {
    case ColorValue::Kind::Named: {
      // The enumerators must stay in ANSI order, since their value is the colour digit: Red is 1,
      // giving "\x1b[31m".
      unsigned n = static_cast<unsigned>(c.named);
      if (intense) {
        out.put(foreground ? "\x1b[38;5;" : "\x1b[48;5;");
        // The bright variants are entries 8 to 15 of the 256-colour palette, so intense red is
        // "\x1b[38;5;9m". Intensity has no effect on the other two kinds.
        out.put_num(n + 8);
      } else {
        out.put(foreground ? "\x1b[3" : "\x1b[4");
        out.put_num(n);
      }
      break;
    }
    case ColorValue::Kind::Ansi256:
      out.put(foreground ? "\x1b[38;5;" : "\x1b[48;5;");
      out.put_num(c.index);
      break;
    case ColorValue::Kind::Rgb:
      out.put(foreground ? "\x1b[38;2;" : "\x1b[48;2;");
      out.put_num(c.r);
      out.put(";");
      out.put_num(c.g);
      out.put(";");
      out.put_num(c.b);
      break;
  }
  out.put("m");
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

// Tries names first, then a single number, then a triple if there is a comma. The failure kind
// tells the user which form the text came closest to.
std::expected<ColorValue, ColorParseError> parse_color(std::string_view text) {
  static constexpr std::pair<std::string_view, NamedColor> kNames[] = {
      {"black", NamedColor::Black}, {"blue", NamedColor::Blue},       {"green", NamedColor::Green},
      {"red", NamedColor::Red},     {"cyan", NamedColor::Cyan},       {"magenta", NamedColor::Magenta},
      {"yellow", NamedColor::Yellow}, {"white", NamedColor::White}};
  // The Kelvin sign is the only non-ASCII character whose lower case is an ASCII letter of
  // a colour name.
  std::string lower;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      lower.push_back('k');
      // Together with the loop's own increment this passes over all three bytes of the sign.
      i += 2;
    } else {
      lower.push_back(ascii_lower(text[i]));
    }
  }
  for (const auto& [name, color] : kNames) {
    if (lower == name) return ColorValue::of(color);
  }
  // Errors carry the text as the user typed it, not the lowercased copy.
  auto fail = [&](ColorParseError::Kind kind) {
    return std::unexpected(ColorParseError{kind, std::string(text)});
  };
  if (text.find(',') == std::string_view::npos) {
    if (auto n = parse_byte_number(text)) return ColorValue::ansi256(*n);
    // Text made only of hex digits is reported as a bad number, such as "256" or "ff"; anything
    // else, such as "purple" or "0x100", as an unknown name. Empty text skips the loop and counts
    // as a bad number.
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
    // Must come before the store below: a fourth piece, as in "1,2,3,4" or after the last comma of
    // "1,2,3,", would write past parts.
    if (count == 3) return fail(ColorParseError::Kind::InvalidRgb);
    auto n = parse_byte_number(piece);
    if (!n) return fail(ColorParseError::Kind::InvalidRgb);
    parts[count++] = *n;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Catches too few pieces, such as "1,2".
  if (count != 3) return fail(ColorParseError::Kind::InvalidRgb);
  return ColorValue::rgb(parts[0], parts[1], parts[2]);
}

void append_ansi_style(std::string& out, const ColorStyle& style) {
  EscapeBuf buf;
  // The reset has to come first, as it would cancel any attribute written before it.
  if (style.reset) buf.put(kAnsiReset);
  if (style.bold) buf.put("\x1b[1m");
  if (style.dimmed) buf.put("\x1b[2m");
  if (style.italic) buf.put("\x1b[3m");
  if (style.underline) buf.put("\x1b[4m");
  if (style.strikethrough) buf.put("\x1b[9m");
  if (style.fg) put_color(buf, *style.fg, true, style.intense);
  if (style.bg) put_color(buf, *style.bg, false, style.intense);
  out.append(buf.data, buf.len);
}

// This is the OSC 8 sequence; with no URI the field stays empty, which closes the open link.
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
      // An absent TERM differs from "dumb", so Auto still gives colour when the variable is unset.
      return !no_color && term != "dumb";
  }
  return false;
}

bool color_choice_uses_ansi(ColorChoice choice) {
  // Explicit choices are settled without reading the environment.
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
  // Tested before the cast, which would turn -1 into a huge count.
  if (n < 0) return std::unexpected(Error::io(errno));
  return static_cast<std::size_t>(n);
}

BufferWriter::BufferWriter(int fd, ColorChoice choice, std::optional<std::string> separator)
    : out_(fd), ansi_(color_choice_uses_ansi(choice)), separator_(std::move(separator)) {}

Result<void> BufferWriter::print(const ColorBuffer& buf) {
  if (buf.empty()) return {};
  // Held across the separator and the body so that output from threads using the same lock cannot
  // land between them; it also guards printed_.
  std::lock_guard guard(stdout_lock());
  // Written before the second and later buffers, so no separator follows the last one.
  if (separator_ && printed_) {
    if (auto r = write_all_to(out_, *separator_); !r) return r;
    if (auto r = write_all_to(out_, "\n"); !r) return r;
  }
  if (auto r = write_all_to(out_, buf.bytes()); !r) return r;
  // Set only after the whole buffer went out, so a failed first print does not cause a separator
  // later.
  printed_ = true;
  return {};
}

}  // namespace base
