// Parsing --colors rules and merging them into the output styles.
#include "printer/color.h"

#include "base/fatal.h"
#include "base/str_cat.h"

namespace quenn_printer {

namespace {

// The words compared here are ASCII, and no non-ASCII character lower-cases to one of
// their letters, so ASCII lower-casing decides exactly as full case mapping would.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // In ASCII a capital and its small letter are 32 apart, so 'F' (70) becomes 'f' (102). Bytes
    // outside A-Z, those of multi-byte characters included, stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Gives one piece more than there are colons, empty ones included: "line::red" yields "line", ""
// and "red", and an empty text yields one empty piece. The pieces are views into the argument's
// bytes and must not outlive them.
std::vector<std::string_view> split_colons(std::string_view s) {
  std::vector<std::string_view> pieces;
  while (true) {
    std::size_t i = s.find(':');
    pieces.push_back(s.substr(0, i));
    // Must leave before the next line: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (i == std::string_view::npos) break;
    s.remove_prefix(i + 1);
  }
  return pieces;
}

}  // namespace

std::string ColorSpecError::message() const {
  switch (kind_) {
    case Kind::UnrecognizedOutType:
      return base::str_cat("unrecognized output type '", given_,
                           "'. Choose from: path, line, column, match, highlight.");
    case Kind::UnrecognizedSpecType:
      return base::str_cat("unrecognized spec type '", given_, "'. Choose from: fg, bg, style, none.");
    case Kind::UnrecognizedColor:
      // The colour parser's own text, stored by from_color_parse_error; the other kinds build
      // theirs from given_.
      return color_message_;
    case Kind::UnrecognizedStyle:
      return base::str_cat("unrecognized style attribute '", given_,
                           "'. Choose from: nobold, bold, nointense, intense, nounderline, underline, "
                           "noitalic, italic.");
    case Kind::InvalidFormat:
      return base::str_cat("invalid color spec format: '", given_,
                           "'. Valid format is '(path|line|column|match|highlight):(fg|bg|style):(value)'.");
  }
  return {};
}

// Compares a lower-cased copy but puts the original text in the error, so "Blink" is reported as
// typed.
std::expected<Style, ColorSpecError> parse_style(std::string_view text) {
  static constexpr std::pair<std::string_view, Style> kStyles[] = {
      {"bold", Style::Bold},           {"nobold", Style::NoBold},
      {"intense", Style::Intense},     {"nointense", Style::NoIntense},
      {"underline", Style::Underline}, {"nounderline", Style::NoUnderline},
      {"italic", Style::Italic},       {"noitalic", Style::NoItalic}};
  std::string l = lower(text);
  for (const auto& [word, style] : kStyles) {
    if (l == word) return style;
  }
  return std::unexpected(ColorSpecError(ColorSpecError::Kind::UnrecognizedStyle, std::string(text)));
}

// Checks the number of pieces first, then the pieces from left to right, and the first failure
// decides the error: "Pat:fgx:red" has two wrong words but reports only 'Pat'.
std::expected<ColorSpecRule, ColorSpecError> ColorSpecRule::parse(std::string_view text) {
  using Kind = ColorSpecError::Kind;
  auto pieces = split_colons(text);
  // Two pieces must pass here, since "path:none" is complete without a value; the other spec types
  // ask for the third piece further down.
  if (pieces.size() < 2 || pieces.size() > 3) {
    return std::unexpected(ColorSpecError(Kind::InvalidFormat, std::string(text)));
  }
  ColorSpecRule rule;
  static constexpr std::pair<std::string_view, OutType> kOut[] = {
      {"path", OutType::Path},   {"line", OutType::Line},           {"column", OutType::Column},
      {"match", OutType::Match}, {"highlight", OutType::Highlight}};
  std::string t = lower(pieces[0]);
  bool found = false;
  for (const auto& [word, out] : kOut) {
    if (t == word) {
      rule.out = out;
      found = true;
    }
  }
  if (!found) return std::unexpected(ColorSpecError(Kind::UnrecognizedOutType, std::string(pieces[0])));
  std::string s = lower(pieces[1]);
  if (s == "none") {
    rule.spec = SpecType::None;
    // Returns before a third piece is looked at, so "path:none:anything" is accepted.
    return rule;
  }
  if (s == "fg") {
    rule.spec = SpecType::Fg;
  } else if (s == "bg") {
    rule.spec = SpecType::Bg;
  } else if (s == "style") {
    rule.spec = SpecType::Style;
  } else {
    return std::unexpected(ColorSpecError(Kind::UnrecognizedSpecType, std::string(pieces[1])));
  }
  // "path:fg" ends here, before pieces[2] would be read out of range. The error carries the whole
  // rule, because its form is wrong rather than one word.
  if (pieces.size() < 3) return std::unexpected(ColorSpecError(Kind::InvalidFormat, std::string(text)));
  if (rule.spec == SpecType::Style) {
    auto st = parse_style(pieces[2]);
    if (!st) return std::unexpected(st.error());
    rule.style = *st;
    return rule;
  }
  auto c = base::parse_color(pieces[2]);
  if (!c) return std::unexpected(ColorSpecError::from_color_parse_error(c.error()));
  rule.color = *c;
  return rule;
}

ColorStyle& OutputColors::of(OutType t) {
  switch (t) {
    case OutType::Path: return path;
    case OutType::Line: return line;
    case OutType::Column: return column;
    case OutType::Match: return match;
    case OutType::Highlight: return highlight;
  }
  return path;
}

// Changes only the attribute the rule names, so rules add up: "path:bg:blue" after "path:fg:red"
// keeps the red. When two rules set the same attribute, the one applied last wins.
void OutputColors::apply(const ColorSpecRule& rule) {
  ColorStyle& st = of(rule.out);
  switch (rule.spec) {
    case SpecType::None:
      st.fg.reset();
      st.bg.reset();
      // Clearing covers what the defaults set too: "match:none" drops both the red and the bold.
      st.bold = st.intense = st.underline = st.italic = false;
      break;
    case SpecType::Fg: st.fg = rule.color; break;
    case SpecType::Bg: st.bg = rule.color; break;
    case SpecType::Style:
      switch (rule.style) {
        case Style::Bold: st.bold = true; break;
        case Style::NoBold: st.bold = false; break;
        case Style::Intense: st.intense = true; break;
        case Style::NoIntense: st.intense = false; break;
        case Style::Underline: st.underline = true; break;
        case Style::NoUnderline: st.underline = false; break;
        case Style::Italic: st.italic = true; break;
        case Style::NoItalic: st.italic = false; break;
      }
      break;
  }
}

OutputColors OutputColors::merge(std::span<const ColorSpecRule> rules) {
  OutputColors colors;
  for (std::string_view d : {"path:fg:cyan", "line:fg:green", "match:fg:red", "match:style:bold"}) {
    auto r = ColorSpecRule::parse(d);
    // The texts are fixed and take the same parser as user rules, so a failure here means that the
    // parser or this list was changed wrongly.
    VLK_ASSERT(r.has_value(), "a default colour rule failed to parse");
    colors.apply(*r);
  }
  // Has to follow the defaults, so that a user rule can override one: "match:style:nobold" takes
  // away the bold and leaves the red.
  for (const auto& r : rules) colors.apply(r);
  return colors;
}

}  // namespace quenn_printer
