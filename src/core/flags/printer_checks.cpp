// Validation of colour rules and hyperlink formats.
#include "core/flags/printer_checks.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/str_cat.h"

namespace vlk::flags {

namespace {

// Checks colour rules and hyperlink templates, reporting the first problem found as an error that
// usually quotes the offending text. A colour rule is split at its colons, its keywords are
// compared in lower case, and a foreground or background value goes on to the colour check. A
// hyperlink format is first swapped for its alias template, then scanned once by a state machine
// that records the order of text and variables, and the final checks read that record. Nothing
// parsed is kept: success is an empty result.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), s) != words.end();
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A colour component: decimal or "0x" hexadecimal, optionally after "+", at most 255.
bool parse_component(std::string_view s) {
  // The sign goes before the prefix test, so "+0x10" is accepted as 16.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  unsigned base = 10;
  // A bare "0x" is too short to count as a prefix; it is read as decimal and fails at the 'x'. An
  // upper-case "0X" fails the same way, since callers pass the text unlowered.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  unsigned value = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && is_hex_digit(c)) d = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    else return false;
    value = value * base + d;
    // Testing after each digit rather than at the end keeps long input from overflowing: value is
    // at most 255 before a step, so it never exceeds 255 * 16 + 15 = 4095.
    if (value > 255) return false;
  }
  return true;
}

// Tries a colour name, then an RGB triple if there is a comma, then a single number. Only names
// ignore case; the original text is used for numbers and messages.
base::Result<void> check_color_value(std::string_view text) {
  std::string lower = ascii_lower(text);
  if (one_of(lower, {"black", "blue", "green", "red", "cyan", "magenta", "yellow", "white"})) return {};
  if (text.find(',') != std::string_view::npos) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = text.find(',', start);
      // At the last part comma is npos, and substr cuts the huge count down to the end of the
      // text. A trailing comma yields an empty part, so "10,20," has three parts and fails on the
      // third.
      parts.push_back(text.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (parts.size() == 3 && std::all_of(parts.begin(), parts.end(), parse_component)) return {};
    return std::unexpected(base::Error::msg(base::str_cat(
        "unrecognized RGB color triple, should be '[0-255],[0-255],[0-255]' (or a hex triple), but is '", text, "'")));
  }
  if (parse_component(text)) return {};
  // Chooses the message only, as the value is already rejected. "300" and "fff" consist of hex
  // digits and get the number message; "red2" does not, because of its 'r', and gets the list of
  // names.
  if (!text.empty() && std::all_of(text.begin(), text.end(), is_hex_digit))
    return std::unexpected(base::Error::msg(base::str_cat(
        "unrecognized ansi256 color number, should be '[0-255]' (or a hex number), but is '", text, "'")));
  return std::unexpected(base::Error::msg(base::str_cat(
      "unrecognized color name '", text, "'. Choose from: black, blue, green, red, cyan, magenta, yellow, white")));
}

// Holds the same names as the table in alias_format, in listing order. A new alias has to be added
// to both, or it would work without being listed, or be listed without working.
constexpr std::string_view kAliasesByPriority[] = {"default", "none",   "file",   "grep+",           "kitty",
                                                   "macvim",  "textmate", "vscode", "vscode-insiders", "vscodium"};

// The alias formats, by name.
std::string_view alias_format(std::string_view name) {
  struct Alias {
    std::string_view name, format;
  };
  static constexpr Alias kAliases[] = {
      {"default", "file://{path}"},
      {"file", "file://{host}{path}"},
      {"grep+", "grep+://{path}:{line}"},
      {"kitty", "file://{host}{path}#{line}"},
      {"macvim", "mvim://open?url=file://{path}&line={line}&column={column}"},
      {"none", ""},
      {"textmate", "txmt://open?url=file://{path}&line={line}&column={column}"},
      {"vscode", "vscode://file{path}:{line}:{column}"},
      {"vscode-insiders", "vscode-insiders://file{path}:{line}:{column}"},
      {"vscodium", "vscodium://file{path}:{line}:{column}"},
  };
  for (const auto& a : kAliases)
    if (a.name == name) return a.format;
  return name;
}

}  // namespace

std::span<const std::string_view> hyperlink_alias_names() { return kAliasesByPriority; }

base::Result<void> check_color_rule(std::string_view rule) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = rule.find(':', start);
    pieces.push_back(rule.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  auto invalid = [&] {
    return std::unexpected(base::Error::msg(base::str_cat(
        "invalid color spec format: '", rule,
        "'. Valid format is '(path|line|column|match|highlight):(fg|bg|style):(value)'.")));
  };
  // This must precede the indexing below: an empty rule still gives one piece, so pieces[1] exists
  // only after this test.
  if (pieces.size() < 2 || pieces.size() > 3) return invalid();
  if (!one_of(ascii_lower(pieces[0]), {"path", "line", "column", "match", "highlight"}))
    return std::unexpected(base::Error::msg(base::str_cat(
        "unrecognized output type '", pieces[0], "'. Choose from: path, line, column, match, highlight.")));
  std::string spec = ascii_lower(pieces[1]);
  if (!one_of(spec, {"fg", "bg", "style", "none"}))
    return std::unexpected(base::Error::msg(
        base::str_cat("unrecognized spec type '", pieces[1], "'. Choose from: fg, bg, style, none.")));
  // Accepted before the value is looked at, so both "path:none" and "path:none:anything" pass.
  if (spec == "none") return {};
  // Tested only once the type and attribute are known to be good, so "path:fgx" is reported for
  // "fgx" and not for its missing value.
  if (pieces.size() == 2) return invalid();
  if (spec != "style") return check_color_value(pieces[2]);
  if (one_of(ascii_lower(pieces[2]),
             {"bold", "nobold", "intense", "nointense", "underline", "nounderline", "italic", "noitalic"}))
    return {};
  return std::unexpected(base::Error::msg(
      base::str_cat("unrecognized style attribute '", pieces[2],
                    "'. Choose from: nobold, bold, nointense, intense, nounderline, underline, noitalic, italic.")));
}

base::Result<void> check_hyperlink_format(std::string_view format) {
  // From here on an alias is checked like a template typed by the user. "none" becomes empty and
  // passes at the next line.
  format = alias_format(format);
  if (format.empty()) return {};
  enum class State { Text, AfterOpen, InName, AfterClose } state = State::Text;
  auto msg = [](std::string text) { return std::unexpected(base::Error::msg(std::move(text))); };
  auto invalid_variable = [&](std::string_view name) {
    return msg(base::str_cat("invalid hyperlink format variable: '", name,
                             "', choose from: path, line, column, host, wslprefix"));
  };
  const char* const unopened = "unopened variable: found '}' without a corresponding '{' preceding it";
  // What the template holds, in order: 't' for text, else the first letter of a variable
  // ('h'ost, 'w'slprefix, 'p'ath, 'l'ine, 'c'olumn); and the text of the first part.
  std::string kinds;
  std::string first_text;
  std::string name;
  auto add_text = [&](char c) {
    if (kinds.empty() || kinds.back() != 't') kinds.push_back('t');
    if (kinds.size() == 1) first_text.push_back(c);
  };
  for (char c : format) {
    switch (state) {
      case State::Text:
        if (c == '{') state = State::AfterOpen;
        else if (c == '}') state = State::AfterClose;
        else add_text(c);
        break;
      case State::AfterOpen:
        // A doubled brace stands for one literal brace.
        if (c == '{') {
          add_text('{');
          state = State::Text;
        } else if (c == '}') {
          return invalid_variable("");
        } else {
          name.assign(1, c);
          state = State::InName;
        }
        break;
      case State::InName:
        // Everything up to the closing brace belongs to the name, even another '{'; the list below
        // then rejects it.
        if (c != '}') {
          name.push_back(c);
          break;
        }
        if (!one_of(name, {"host", "wslprefix", "path", "line", "column"})) return invalid_variable(name);
        // One letter is enough because the five names start with different letters, none of them
        // 't'. A new variable must keep that true.
        kinds.push_back(name[0]);
        state = State::Text;
        break;
      case State::AfterClose:
        if (c != '}') return msg(unopened);
        add_text('}');
        state = State::Text;
        break;
    }
  }
  // The input can end in mid-sequence: after a lone '}' here, or after an open '{' or an
  // unfinished name at the next test.
  if (state == State::AfterClose) return msg(unopened);
  if (state != State::Text) return msg("unclosed variable: found '{' without a corresponding '}' following it");
  if (kinds.empty()) return {};
  // Text without variables may be a mistyped alias, such as "Vscode", so the message lists the
  // valid ones.
  if (kinds.find_first_not_of('t') == std::string::npos) {
    std::string names;
    for (auto n : kAliasesByPriority) {
      if (!names.empty()) names += ", ";
      names += n;
    }
    return msg("at least a {path} variable is required in a hyperlink format, or otherwise use a valid alias: " + names);
  }
  if (kinds.find('p') == std::string::npos) return msg("the {path} variable is required in a hyperlink format");
  if (kinds.find('c') != std::string::npos && kinds.find('l') == std::string::npos)
    return msg("the hyperlink format contains a {column} variable, but no {line} variable is present");
  std::size_t colon = first_text.find(':');
  bool scheme_ok = kinds[0] == 't' && colon != std::string::npos && colon > 0 &&
                   std::all_of(first_text.begin(), first_text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
                            c == '-' || c == '.';
                   });
  if (!scheme_ok) return msg("the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:");
  return {};
}

}  // namespace vlk::flags
