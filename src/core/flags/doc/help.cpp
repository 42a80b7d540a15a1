// Rendering of the short and long help from the flag table.
#include "core/flags/doc/help.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "base/text_wrap.h"
#include "core/flags/doc/flag_refs.h"
#include "core/flags/doc/replace.h"
#include "core/flags/doc/roff_text.h"
#include "core/flags/doc/version.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

namespace {

constexpr std::size_t kCategoryCount = std::size(kHelpCategories);
// Together with the eight-space indent this keeps wrapped prose within 79 columns.
constexpr std::size_t kWrapWidth = 71;

std::string placeholder(HelpCategory c) { return "!!" + std::string(help_category_name(c)) + "!!"; }

// Fills every category placeholder and the version of a help template.
std::string fill_template(std::string_view tmpl, const std::array<std::string, kCategoryCount>& texts) {
  std::string out(tmpl);
  replace_all(out, "!!VERSION!!", version_digits());
  // Texts are indexed by category value while names come from kHelpCategories, so that list must
  // stay in the order of the enum's values. Text inserted early is searched again by the later
  // replacements, so a flag's documentation must not contain a placeholder itself.
  for (std::size_t i = 0; i < kCategoryCount; i++) replace_all(out, placeholder(kHelpCategories[i]), texts[i]);
  return out;
}

// Shortens long value names for the short help, where the widest entry sets the column for all
// briefs: NUM+SUFFIX? becomes NUM.
std::string short_placeholder(std::string_view value_name) {
  std::string v(value_name);
  replace_all(v, "SEPARATOR", "SEP");
  replace_all(v, "REPLACEMENT", "TEXT");
  replace_all(v, "NUM+SUFFIX?", "NUM");
  return v;
}

// Works in two passes, one for each tag, the second running over the output of the first. A flag
// with short name r and long name replace is written as -r/--replace, while a negation shows only
// its long form.
std::string expand_help_references(std::string_view text) {
  std::string out = expand_flag_references(text, "flag", [](std::string_view name, std::string& o) {
    const Flag& f = referenced_flag("flag", name, "--help");
    if (auto s = f.short_name()) o += '-', o += *s, o += '/';
    o += "--";
    o += f.long_name();
  });
  return expand_flag_references(out, "flag-negate", [](std::string_view name, std::string& o) {
    o += "--";
    o += referenced_negation(name, "--help");
  });
}

// Tells code from prose: a paragraph counts as code only if each of its lines starts with four
// spaces. An empty paragraph, or one that ends in a line end, gives false because the last substr
// is then empty.
bool all_lines_indented(std::string_view para) {
  std::size_t i = 0;
  for (;;) {
    if (para.substr(i, 4) != "    ") return false;
    std::size_t nl = para.find('\n', i);
    if (nl == std::string_view::npos) return true;
    i = nl + 1;
  }
}

std::string_view trim_end(std::string_view s) { return base::trim_ascii_end(s); }

// One flag's body: paragraphs wrapped (or kept, for code) and indented by eight spaces.
std::string layout_body(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  bool first = true;
  for (;;) {
    std::size_t brk = text.find("\n\n", i);
    std::string_view para = text.substr(i, brk == std::string_view::npos ? std::string_view::npos : brk - i);
    std::string shaped;
    if (all_lines_indented(para)) {
      // Code keeps its own four spaces as well, so it ends up twelve columns in and its line
      // breaks survive.
      shaped = base::indent_lines(para, "        ");
    } else {
      std::string flat(para);
      // The line breaks of the source are turned into spaces first, so that wrapping depends on
      // the width alone and not on how the description was typed.
      for (char& c : flat)
        if (c == '\n') c = ' ';
      shaped = base::indent_lines(base::wrap_text(flat, kWrapWidth), "        ");
    }
    if (!first) out += "\n\n";
    // Trimming the end leaves the blank line between paragraphs to the separator above, and the
    // last paragraph without a line end.
    out += trim_end(shaped);
    first = false;
    if (brk == std::string_view::npos) break;
    i = brk + 2;
  }
  return out;
}

}  // namespace

// Needs two passes over the flags: the first collects both columns by category and finds the
// widest first column, the second pads the rows. Within a category the rows keep the order of the
// flag table.
std::string render_short_help() {
  std::array<std::vector<std::string>, kCategoryCount> col1, col2;
  std::size_t width = 0;
  for (const Flag* f : flag_table()) {
    std::string c1;
    if (auto s = f->short_name()) c1 += '-', c1 += *s, c1 += ", ";
    c1 += "--";
    c1 += f->long_name();
    if (auto v = f->value_name()) c1 += '=', c1 += short_placeholder(*v);
    // One width serves all categories, so the briefs line up across sections. It has to be taken
    // before c1 is moved from below.
    width = std::max(width, c1.size());
    auto cat = static_cast<std::size_t>(f->help_category());
    col1[cat].push_back(std::move(c1));
    col2[cat].emplace_back(f->brief());
  }
  std::array<std::string, kCategoryCount> texts;
  for (std::size_t c = 0; c < kCategoryCount; c++) {
    VLK_ASSERT(col1[c].size() == col2[c].size(), "columns must have equal length");
    for (std::size_t r = 0; r < col1[c].size(); r++) {
      if (r > 0) texts[c] += '\n';
      texts[c] += "  ";
      texts[c] += col1[c][r];
      // The width is the maximum of the sizes, so the subtraction cannot wrap below two. With a
      // width of 30, an entry of 10 characters gets 22 spaces and its brief starts after 34
      // columns, counting the two-space indent.
      texts[c].append(width + 2 - col1[c][r].size(), ' ');
      texts[c] += col2[c][r];
    }
  }
  return fill_template(short_help_template(), texts);
}

// Each entry is a heading at four columns followed by its body at eight. The value name is
// repeated after the short and the long form, as in "-r REPLACEMENT, --replace=REPLACEMENT".
std::string render_long_help() {
  std::array<std::string, kCategoryCount> texts;
  for (const Flag* f : flag_table()) {
    std::string& cat = texts[static_cast<std::size_t>(f->help_category())];
    if (!cat.empty()) cat += "\n\n";
    std::optional<std::string_view> value = f->value_name();
    if (auto s = f->short_name()) {
      cat += "    -";
      cat += *s;
      if (value) cat += ' ', cat += *value;
      cat += ", ";
    } else {
      cat += "    ";
    }
    cat += "--";
    cat += f->long_name();
    if (value) cat += '=', cat += *value;
    cat += '\n';
    // References are expanded before the conversion, since they start with a backslash, as roff
    // escapes do.
    std::string body = roff_to_text(expand_help_references(base::trim_ascii(f->description())));
    // Added after the conversion as plain text, with a blank line in front so that layout_body
    // treats it as a paragraph of its own. A flag that takes a value gets no such sentence even
    // when it has a negated name.
    if (auto neg = f->negated_name(); neg && f->expects_switch()) {
      body += "\n\nThis flag can be disabled with --";
      body += *neg;
      body += '.';
    }
    cat += layout_body(body);
  }
  return fill_template(long_help_template(), texts);
}

}  // namespace vlk::flags
