// Tests of colour values, escape sequences, the colour choice and the writers.
#include "base/color.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace base {
namespace {

// Names match in either letter case, and numbers may be decimal, 0x hex or carry a plus sign.
TEST(ParseColor, ValuesAndErrors) {
  EXPECT_EQ(parse_color("Magenta").value(), ColorValue::of(NamedColor::Magenta));
  // The last three bytes are U+212A, the Kelvin sign, which Unicode case folding maps to k, so
  // name matching has to fold more than ASCII.
  EXPECT_EQ(parse_color("BLAC\xE2\x84\xAA").value(), ColorValue::of(NamedColor::Black));
  EXPECT_EQ(parse_color("0x10").value(), ColorValue::ansi256(16));
  EXPECT_EQ(parse_color("+7").value(), ColorValue::ansi256(7));
  EXPECT_EQ(parse_color("255").value(), ColorValue::ansi256(255));
  EXPECT_EQ(parse_color("10,20,30").value(), ColorValue::rgb(10, 20, 30));
  EXPECT_EQ(parse_color("0xff,0,+1").value(), ColorValue::rgb(255, 0, 1));

  // Starts with the closing quote because the rejected text goes in front of it; the two strings
  // below end with the opening quote instead.
  const std::string name = "'. Choose from: black, blue, green, red, cyan, magenta, yellow, white";
  const std::string ansi = "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '";
  const std::string rgb =
      "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '";
  // In these cases a comma selects the triple message, even with too many or empty parts. Without
  // one, 300 and fff get the number message, while red2 and -1 are reported as names.
  struct Case {
    std::string_view text;
    std::string want;
  } cases[] = {
      {"red2", "unrecognized color name 'red2" + name},
      {"-1", "unrecognized color name '-1" + name},
      {"300", ansi + "300'"},
      {"fff", ansi + "fff'"},
      {"10,20", rgb + "10,20'"},
      {"10,20,300", rgb + "10,20,300'"},
      {"1,2,3,4", rgb + "1,2,3,4'"},
      {"1,,3", rgb + "1,,3'"},
  };
  for (const auto& c : cases) {
    auto r = parse_color(c.text);
    // Stops here if the text was accepted, since calling error() on a result that holds a value is
    // undefined.
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message(), c.want);
  }
}

TEST(AnsiStyle, EscapeSequences) {
  auto esc = [](const ColorStyle& s) {
    std::string out;
    append_ansi_style(out, s);
    return out;
  };
  ColorStyle s;
  EXPECT_EQ(esc(s), "\x1b[0m");  // empty but with reset
  s.reset = false;
  EXPECT_EQ(esc(s), "");
  s = ColorStyle{};
  s.fg = ColorValue::of(NamedColor::Red);
  s.bold = true;
  EXPECT_EQ(esc(s), "\x1b[0m\x1b[1m\x1b[31m");
  s.intense = true;
  s.bg = ColorValue::of(NamedColor::Blue);
  // Intense moves named colours to the 256-colour form, eight above their base code: red 1 becomes
  // 9, blue 4 becomes 12.
  EXPECT_EQ(esc(s), "\x1b[0m\x1b[1m\x1b[38;5;9m\x1b[48;5;12m");
  s = ColorStyle{};
  s.reset = false;
  s.dimmed = s.italic = s.underline = s.strikethrough = true;
  s.fg = ColorValue::ansi256(200);
  s.bg = ColorValue::rgb(1, 2, 3);
  EXPECT_EQ(esc(s), "\x1b[2m\x1b[3m\x1b[4m\x1b[9m\x1b[38;5;200m\x1b[48;2;1;2;3m");
  EXPECT_FALSE(s.is_empty());
  // A default style counts as empty although it still emits the reset.
  EXPECT_TRUE(ColorStyle{}.is_empty());

  std::string link;
  append_ansi_hyperlink(link, "file:///a");
  append_ansi_hyperlink(link, std::nullopt);
  EXPECT_EQ(link, "\x1b]8;;file:///a\x1b\\\x1b]8;;\x1b\\");
}

TEST(ColorChoice, Environment) {
  struct Case {
    ColorChoice choice;
    // nullopt stands for an unset variable, as opposed to one set to an empty string. An unset
    // TERM still allows colour under Auto.
    std::optional<std::string_view> no_color, term;
    bool want;
  } cases[] = {
      {ColorChoice::Never, std::nullopt, "xterm", false},
      {ColorChoice::Always, "1", "dumb", true},
      {ColorChoice::AlwaysAnsi, "", "dumb", true},
      {ColorChoice::Auto, std::nullopt, "xterm-256color", true},
      {ColorChoice::Auto, std::nullopt, std::nullopt, true},
      {ColorChoice::Auto, "", "xterm", false},  // NO_COLOR set to anything, even empty
      {ColorChoice::Auto, std::nullopt, "dumb", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(color_choice_uses_ansi(c.choice, c.no_color, c.term), c.want);
  }
}

TEST(ColorBuffer, Forms) {
  ColorStyle red;
  red.fg = ColorValue::of(NamedColor::Red);
  for (bool ansi : {false, true}) {
    ColorBuffer b(ansi);
    ASSERT_TRUE(b.set_hyperlink("x://y"));
    ASSERT_TRUE(b.set_color(red));
    ASSERT_TRUE(b.write("hi").has_value());
    ASSERT_TRUE(b.reset());
    ASSERT_TRUE(b.set_hyperlink(std::nullopt));
    EXPECT_EQ(b.supports_color(), ansi);
    EXPECT_EQ(b.supports_hyperlinks(), ansi);
    // The plain form keeps only the text. In the ANSI form the style opens with its own reset, so
    // ESC[0m appears both before the red and after the text.
    EXPECT_EQ(b.bytes(), ansi ? "\x1b]8;;x://y\x1b\\\x1b[0m\x1b[31mhi\x1b[0m\x1b]8;;\x1b\\" : "hi");
  }
}

// An output that accepts at most two bytes per call and is interrupted once.
struct Dribble {
  std::string got;
  bool interrupted = false;
  Result<std::size_t> write(std::string_view b) {
    // The first call takes no bytes and fails with EINTR, so set_color succeeds only if the stream
    // tries again.
    if (!interrupted) {
      interrupted = true;
      return std::unexpected(Error::io(EINTR));
    }
    std::size_t n = std::min<std::size_t>(2, b.size());
    got.append(b.substr(0, n));
    return n;
  }
  Result<void> flush() { return {}; }
};

TEST(ColorStream, EscapesGoWholeThroughPartialWrites) {
  ColorStream<Dribble> s(Dribble{}, true);
  ColorStyle st;
  st.bold = true;
  ASSERT_TRUE(s.set_color(st));
  ASSERT_TRUE(s.reset());
  // Each sequence is four bytes, so these twelve bytes need at least six accepted calls.
  EXPECT_EQ(s.output().got, "\x1b[0m\x1b[1m\x1b[0m");
  ColorStream<Dribble> off(Dribble{}, false);
  ASSERT_TRUE(off.set_color(st));
  ASSERT_TRUE(off.set_hyperlink("a:b"));
  EXPECT_EQ(off.output().got, "");
}

TEST(BufferWriter, SeparatorBetweenNonEmptyBuffers) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    BufferWriter w(fds[1], ColorChoice::Never, std::string("--"));
    ColorBuffer empty = w.buffer();
    ColorBuffer a = w.buffer();
    ASSERT_TRUE(a.write("a\n").has_value());
    ASSERT_TRUE(w.print(empty));
    ASSERT_TRUE(w.print(a));
    ASSERT_TRUE(w.print(empty));
    ASSERT_TRUE(w.print(a));
  }
  // With the write end closed, read returns 0 instead of blocking if nothing was printed.
  close(fds[1]);
  char buf[64];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  // The separator appears once, on a line of its own, because the empty buffers add none. The
  // length check keeps a failed read's -1 from becoming a huge size.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "a\n--\na\n");
}

}  // namespace
}  // namespace base
