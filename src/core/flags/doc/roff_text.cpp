// roff_to_text: a line-by-line reading of the documentation markup.
#include "core/flags/doc/roff_text.h"

#include <vector>

#include "base/bytes.h"
#include "base/fatal.h"
#include "core/flags/doc/replace.h"

namespace vlk::flags {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The words after the request, split at single spaces.
std::vector<std::string_view> request_args(std::string_view line) {
  // Splits the whole line, request name included, and drops that first word at the end: ".IP \(bu
  // 3n" gives "\(bu" and "3n". Two spaces in a row produce an empty word.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  for (;;) {
    std::size_t sp = line.find(' ', i);
    words.push_back(line.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i));
    if (sp == std::string_view::npos) break;
    i = sp + 1;
  }
  words.erase(words.begin());
  return words;
}

}  // namespace

// Works in two passes: each roff line first becomes at most one entry in `lines`, then the entries
// are joined and the escapes left in them are resolved over the whole text.
std::string roff_to_text(std::string_view roff) {
  std::string_view rest = base::trim_ascii(roff);
  std::vector<std::string> lines;
  if (rest.empty()) return {};
  for (;;) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Paragraph breaks have to be written as requests such as .sp; a blank line in the input
    // breaks this precondition. White space around the whole text is trimmed beforehand and does
    // not count.
    VLK_ASSERT(!line.empty(), "roff should have no empty lines");
    if (starts_with(line, ".IP ")) {
      std::vector<std::string_view> args = request_args(line);
      VLK_ASSERT(!args.empty() && !args[0].empty(), "first argument to .IP");
      std::string label(args[0]);
      replace_all(label, "\\(bu", "\xe2\x80\xa2");
      replace_all(label, "\\fB", "");
      // The end of bold becomes the colon after the label, so "\fBauto\fP" turns into "auto:",
      // while a bullet gets none.
      replace_all(label, "\\fP", ":");
      lines.push_back(std::move(label));
    } else if (starts_with(line, ".IB ") || starts_with(line, ".BI ")) {
      std::string joined;
      // The words are joined without spaces, as these requests do in roff: ".BI a b" gives "ab".
      for (std::string_view w : request_args(line)) joined += w;
      lines.push_back(std::move(joined));
    } else if (starts_with(line, ".sp") || starts_with(line, ".PP") || starts_with(line, ".TP")) {
      lines.emplace_back();
    } else if (starts_with(line, ".")) {
      // Any other request has no plain-text form.
    } else if (starts_with(line, "\\fB") && ends_with(line, "\\fP")) {
      // Cuts the three-character font escapes off both ends: "\fBWhen\fP" has 10 characters, so 4
      // are kept from position 3 and the result is "When:".
      std::string heading(line.size() >= 6 ? line.substr(3, line.size() - 6) : std::string_view());
      replace_all(heading, "\\fB", "");
      replace_all(heading, "\\fP", "");
      heading += ':';
      lines.push_back(std::move(heading));
    } else {
      lines.emplace_back(line);
    }
    if (rest.empty()) break;
  }
  std::string out;
  bool prev_empty = false;
  bool first = true;
  for (const std::string& l : lines) {
    // Runs of empty entries shrink to one, so a .sp next to a .PP leaves a single blank line.
    if (l.empty() && prev_empty) continue;
    if (!first) out += '\n';
    out += l;
    first = false;
    prev_empty = l.empty();
  }
  replace_all(out, "\\fB", "");
  replace_all(out, "\\fI", "");
  replace_all(out, "\\fP", "");
  replace_all(out, "\\-", "-");
  // Double backslashes are resolved last. Done earlier, an escaped backslash before a dash would
  // shrink to "\-" and then lose its backslash to the replacement above.
  replace_all(out, "\\\\", "\\");
  return out;
}

}  // namespace vlk::flags
