// Rendering of the man page: each flag's entry in roff, inserted into the template.
#include "core/flags/doc/man.h"

#include <array>

#include "base/bytes.h"
#include "core/flags/doc/flag_refs.h"
#include "core/flags/doc/replace.h"
#include "core/flags/doc/version.h"
#include "core/flags/flag_table.h"

namespace vlk::flags {

namespace {

constexpr std::size_t kCategoryCount = std::size(kHelpCategories);

// A long name with each hyphen escaped, so roff never breaks or reshapes it.
std::string roff_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

// Does the same two passes as the help, but the result is still roff: names are set in bold and
// the leading hyphens are escaped. A flag with short name r and long name replace becomes
// \fB\-r/\-\-replace\fP.
std::string expand_roff_references(std::string_view text) {
  std::string out = expand_flag_references(text, "flag", [](std::string_view name, std::string& o) {
    const Flag& f = referenced_flag("flag", name, "roff");
    o += "\\fB";
    if (auto s = f.short_name()) o += "\\-", o += *s, o += '/';
    o += "\\-\\-";
    o += roff_name(f.long_name());
    o += "\\fP";
  });
  return expand_flag_references(out, "flag-negate", [](std::string_view name, std::string& o) {
    o += "\\fB\\-\\-";
    o += referenced_negation(name, "roff");
    o += "\\fP";
  });
}

}  // namespace

// Builds one roff entry for each flag in table order and collects them by category before the
// template is filled. Descriptions are already roff, so only their references are expanded,
// whereas the long help converts them to plain text.
std::string render_man_page() {
  std::array<std::string, kCategoryCount> texts;
  for (const Flag* f : flag_table()) {
    std::string& cat = texts[static_cast<std::size_t>(f->help_category())];
    // Vertical space goes between entries only, so a section does not start with a gap.
    if (!cat.empty()) cat += ".sp\n";
    std::optional<std::string_view> value = f->value_name();
    if (auto s = f->short_name()) {
      cat += "\\fB\\-";
      cat += *s;
      cat += "\\fP";
      // The comma operator keeps all three appends under the condition; splitting them into
      // statements would require braces.
      if (value) cat += " \\fI", cat += *value, cat += "\\fP";
      cat += ", ";
    }
    cat += "\\fB\\-\\-";
    cat += roff_name(f->long_name());
    cat += "\\fP";
    if (value) cat += "=\\fI", cat += *value, cat += "\\fP";
    // Opens an indented block that the .RE at the end of the entry closes; the two must stay
    // paired or the following entries would drift to the right.
    cat += "\n.RS 4\n";
    cat += expand_roff_references(base::trim_ascii(f->description()));
    // A roff request is recognised only at the start of a line, and the trimmed description has no
    // line end of its own.
    cat += '\n';
    if (auto neg = f->negated_name(); neg && f->expects_switch()) {
      cat += ".sp\nThis flag can be disabled with \\fB\\-\\-";
      cat += *neg;
      cat += "\\fP.\n";
    }
    cat += ".RE\n";
  }
  std::string out(man_page_template());
  replace_all(out, "!!VERSION!!", version_digits());
  for (std::size_t i = 0; i < kCategoryCount; i++) {
    std::string ph = "!!" + std::string(help_category_name(kHelpCategories[i])) + "!!";
    // The entries end with a line end of their own; the placeholder's line keeps one.
    std::string_view text = base::trim_ascii_end(texts[i]);
    replace_all(out, ph, text);
  }
  return out;
}

}  // namespace vlk::flags
