// Tests of --colors rule parsing, its error texts and the merge into output styles.
#include "printer/color.h"

#include <gtest/gtest.h>

namespace quenn_printer {
namespace {

using base::NamedColor;

TEST(ColorSpecRule, Parses) {
  // Capitals in all three pieces show that each is matched without regard to case, the colour name
  // included.
  auto r = ColorSpecRule::parse("PATH:FG:Magenta");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out, OutType::Path);
  EXPECT_EQ(r->spec, SpecType::Fg);
  EXPECT_EQ(r->color, ColorValue::of(NamedColor::Magenta));

  // The third piece names no colour or style, yet the rule parses, because "none" ends the parse
  // before that piece is read.
  r = ColorSpecRule::parse("path:none:anything");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->spec, SpecType::None);

  // A hex number stands for a palette index: 0x10 is 16.
  r = ColorSpecRule::parse("column:bg:0x10");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->spec, SpecType::Bg);
  EXPECT_EQ(r->color, ColorValue::ansi256(16));

  r = ColorSpecRule::parse("highlight:style:NoItalic");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out, OutType::Highlight);
  EXPECT_EQ(r->style, Style::NoItalic);
}

TEST(ColorSpecRule, ErrorTexts) {
  // Begins with the quote that closes the echoed rule, so that a case adds only the opening words
  // and its own rule text.
  const std::string format = "'. Valid format is '(path|line|column|match|highlight):(fg|bg|style):(value)'.";
  struct Case {
    std::string_view rule;
    ColorSpecError::Kind kind;
    std::string message;
  } cases[] = {
      {"path:fg", ColorSpecError::Kind::InvalidFormat, "invalid color spec format: 'path:fg" + format},
      {"path:fg:red:x", ColorSpecError::Kind::InvalidFormat, "invalid color spec format: 'path:fg:red:x" + format},
      {"path", ColorSpecError::Kind::InvalidFormat, "invalid color spec format: 'path" + format},
      {"Pat:fgx:red", ColorSpecError::Kind::UnrecognizedOutType,
       "unrecognized output type 'Pat'. Choose from: path, line, column, match, highlight."},
      {"Path:fgx:red", ColorSpecError::Kind::UnrecognizedSpecType,
       "unrecognized spec type 'fgx'. Choose from: fg, bg, style, none."},
      {"line::red", ColorSpecError::Kind::UnrecognizedSpecType,
       "unrecognized spec type ''. Choose from: fg, bg, style, none."},
      {"match:style:Blink", ColorSpecError::Kind::UnrecognizedStyle,
       "unrecognized style attribute 'Blink'. Choose from: nobold, bold, nointense, intense, nounderline, "
       "underline, noitalic, italic."},
      {"path:fg:red2", ColorSpecError::Kind::UnrecognizedColor,
       "unrecognized color name 'red2'. Choose from: black, blue, green, red, cyan, magenta, yellow, white"},
      {"path:fg:300", ColorSpecError::Kind::UnrecognizedColor,
       "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '300'"},
      {"path:bg:10,20", ColorSpecError::Kind::UnrecognizedColor,
       "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '10,20'"},
  };
  // The cases also pin down which error wins. "Pat:fgx:red" and "Path:fgx:red" differ in the first
  // word only: the former stops at the output type, the latter gets past it and fails on 'fgx'. In
  // the same way "line::red" has three pieces, so its empty middle one counts as an unknown spec
  // type and not as a bad format.
  for (const auto& c : cases) {
    auto r = ColorSpecRule::parse(c.rule);
    // Stops the test when a rule is accepted, since calling error() on a result that holds a value
    // is undefined.
    ASSERT_FALSE(r.has_value()) << c.rule;
    EXPECT_EQ(r.error().kind(), c.kind) << c.rule;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

std::vector<ColorSpecRule> rules(std::initializer_list<std::string_view> texts) {
  std::vector<ColorSpecRule> out;
  // value() throws on a rule that does not parse, which fails the calling test; use this helper
  // for valid rules only.
  for (auto t : texts) out.push_back(ColorSpecRule::parse(t).value());
  return out;
}

TEST(OutputColors, MergeDefaultsThenRulesInOrder) {
  // With no user rules just the defaults remain. None of them names column or highlight, so those
  // two styles stay empty.
  OutputColors d = OutputColors::merge({});
  EXPECT_EQ(d.path.fg, ColorValue::of(NamedColor::Cyan));
  EXPECT_EQ(d.line.fg, ColorValue::of(NamedColor::Green));
  EXPECT_EQ(d.match.fg, ColorValue::of(NamedColor::Red));
  EXPECT_TRUE(d.match.bold);
  EXPECT_TRUE(d.column.is_empty());
  EXPECT_TRUE(d.highlight.is_empty());

  // The order matters: "none" first wipes the default red and bold, then blue is set on the
  // cleared style. The other way round, the blue would be wiped too.
  auto r1 = rules({"match:none", "match:fg:blue"});
  OutputColors a = OutputColors::merge(r1);
  EXPECT_EQ(a.match.fg, ColorValue::of(NamedColor::Blue));
  EXPECT_FALSE(a.match.bold);

  // Touches single attributes between rules for other outputs. Bold goes while the default red
  // stays, "nointense" undoes the "intense" given three rules earlier, and "line:none" clears the
  // default green. Underline and background on path are set independently of each other.
  auto r2 = rules({"match:style:nobold", "path:style:underline", "path:style:intense", "path:bg:1,2,3",
                   "line:none", "path:style:nointense"});
  OutputColors b = OutputColors::merge(r2);
  EXPECT_EQ(b.match.fg, ColorValue::of(NamedColor::Red));
  EXPECT_FALSE(b.match.bold);
  EXPECT_TRUE(b.path.underline);
  EXPECT_FALSE(b.path.intense);
  EXPECT_EQ(b.path.bg, ColorValue::rgb(1, 2, 3));
  EXPECT_TRUE(b.line.is_empty());
}

}  // namespace
}  // namespace quenn_printer
