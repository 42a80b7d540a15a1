// Colour rules: the --colors rule language, its errors, the five output styles
// and the merge of the default and the user's rules.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"

namespace quenn_printer {

using base::ColorStyle;
using base::ColorValue;

enum class OutType : uint8_t { Path, Line, Column, Match, Highlight };

enum class SpecType : uint8_t { None, Fg, Bg, Style };

enum class Style : uint8_t { Bold, NoBold, Intense, NoIntense, Underline, NoUnderline, Italic, NoItalic };

class ColorSpecError {
 public:
  enum class Kind : uint8_t {
    UnrecognizedOutType, UnrecognizedSpecType, UnrecognizedColor, UnrecognizedStyle, InvalidFormat,
  };
  ColorSpecError(Kind kind, std::string given, std::string color_message = {})
      : kind_(kind), given_(std::move(given)), color_message_(std::move(color_message)) {}
  static ColorSpecError from_color_parse_error(const base::ColorParseError& e) {
    return ColorSpecError(Kind::UnrecognizedColor, e.given, e.message());
  }

  Kind kind() const { return kind_; }
  // The offending text as the user wrote it.
  const std::string& given() const { return given_; }
  std::string message() const;

 private:
  Kind kind_;
  std::string given_;
  std::string color_message_;
};

std::expected<Style, ColorSpecError> parse_style(std::string_view text);

struct ColorSpecRule {
  OutType out = OutType::Path;
  SpecType spec = SpecType::None;
  ColorValue color;  // Fg, Bg
  Style style = Style::Bold;

  static std::expected<ColorSpecRule, ColorSpecError> parse(std::string_view text);
};

struct OutputColors {
  ColorStyle path, line, column, match, highlight;

  ColorStyle& of(OutType t);
  void apply(const ColorSpecRule& rule);
  // The defaults ("path:fg:cyan", "line:fg:green", "match:fg:red", "match:style:bold"),
  // then `rules` in order.
  static OutputColors merge(std::span<const ColorSpecRule> rules);
};

}  // namespace quenn_printer
