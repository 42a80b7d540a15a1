// Parsing hyperlink formats, the alias table, interpolation and hyperlink paths.
#include "printer/hyperlink.h"

#include <algorithm>

#include "base/log.h"
#include "base/str_cat.h"
#include "base/utf8.h"
#include "platform/system.h"
#include "printer/util.h"

namespace quenn_printer {

namespace {

// Must stay sorted by name in byte order, because HyperlinkTemplate::parse searches it by halving.
// A prefix sorts before the longer name, so "vscode" precedes "vscode-insiders", and that precedes
// "vscodium" since 'e' is less than 'i'. The last field moves an alias forward in listings, the
// lowest number first.
constexpr HyperlinkAlias kAliases[] = {
    {"default", "RFC 8089 scheme (file://) (platform-aware)", "file://{path}", 0},
    {"file", "RFC 8089 scheme (file://) with host", "file://{host}{path}", std::nullopt},
    {"grep+", "grep+ scheme (grep+://)", "grep+://{path}:{line}", std::nullopt},
    {"kitty", "kitty-style RFC 8089 scheme (file://) with line number", "file://{host}{path}#{line}",
     std::nullopt},
    {"macvim", "MacVim scheme (mvim://)", "mvim://open?url=file://{path}&line={line}&column={column}",
     std::nullopt},
    {"none", "disable hyperlinks", "", 1},
    {"textmate", "TextMate scheme (txmt://)", "txmt://open?url=file://{path}&line={line}&column={column}",
     std::nullopt},
    {"vscode", "VS Code scheme (vscode://)", "vscode://file{path}:{line}:{column}", std::nullopt},
    {"vscode-insiders", "VS Code Insiders scheme (vscode-insiders://)",
     "vscode-insiders://file{path}:{line}:{column}", std::nullopt},
    {"vscodium", "VSCodium scheme (vscodium://)", "vscodium://file{path}:{line}:{column}", std::nullopt},
};

// Accepts the set that the InvalidScheme message spells out. Explicit ranges keep the answer
// independent of the locale, unlike isalnum.
bool is_scheme_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+' ||
         c == '-' || c == '.';
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace

std::string HyperlinkFormatError::message() const {
  using K = Kind;
  switch (kind_) {
    case K::NoVariables: {
      std::string names;
      // Priorities 0 and 1 put "default" and "none" at the front; the rest follow by name.
      for (const auto& a : sort_aliases_by_priority(hyperlink_aliases())) {
        if (!names.empty()) names.append(", ");
        names.append(a.name);
      }
      return "at least a {path} variable is required in a hyperlink format, or otherwise use a valid "
             "alias: " + names;
    }
    case K::NoPathVariable:
      return "the {path} variable is required in a hyperlink format";
    case K::NoLineVariable:
      return "the hyperlink format contains a {column} variable, but no {line} variable is present";
    case K::InvalidVariable:
      return base::str_cat("invalid hyperlink format variable: '", variable_,
                           "', choose from: path, line, column, host, wslprefix");
    case K::InvalidScheme:
      return "the hyperlink format must start with a valid URL scheme, i.e., [0-9A-Za-z+-.]+:";
    case K::InvalidCloseVariable:
      return "unopened variable: found '}' without a corresponding '{' preceding it";
    case K::UnclosedVariable:
      return "unclosed variable: found '{' without a corresponding '}' following it";
  }
  return {};
}

std::span<const HyperlinkAlias> hyperlink_aliases() { return kAliases; }

// Sorts a copy, as the table itself must keep its name order for the search in parse. Being
// stable, the sort leaves aliases without a priority in the order they came in.
std::vector<HyperlinkAlias> sort_aliases_by_priority(std::span<const HyperlinkAlias> aliases) {
  std::vector<HyperlinkAlias> out(aliases.begin(), aliases.end());
  std::stable_sort(out.begin(), out.end(), [](const HyperlinkAlias& a, const HyperlinkAlias& b) {
    return a.listing_priority.value_or(INT16_MAX) < b.listing_priority.value_or(INT16_MAX);
  });
  return out;
}

std::expected<HyperlinkTemplate, HyperlinkFormatError> HyperlinkTemplate::parse(std::string_view text) {
  using K = HyperlinkFormatError::Kind;
  using P = HyperlinkPart::Kind;
  auto alias = std::lower_bound(std::begin(kAliases), std::end(kAliases), text,
                                [](const HyperlinkAlias& a, std::string_view t) { return a.name < t; });
  // The search gives the first name not less than the text, which may be another alias or the end:
  // "kit" lands on "kitty". Hence both tests; a text that is no alias is read as a format.
  if (alias != std::end(kAliases) && alias->name == text) text = alias->format;

  HyperlinkTemplate tpl;
  // Joins neighbouring characters into one Text part, escaped braces included: "a{{b" gives the
  // single text "a{b". The scheme check below relies on this, as it looks at the first part alone.
  auto push_text = [&](char c) {
    if (tpl.parts_.empty() || tpl.parts_.back().kind != P::Text) tpl.parts_.push_back({P::Text, {}});
    tpl.parts_.back().text.push_back(c);
  };
  // A brace is ambiguous until the next character is seen: doubled it is a literal brace,
  // otherwise it opens a variable or is an error. AfterOpen and AfterClose hold that one step of
  // delay.
  enum class State { Text, AfterOpen, InName, AfterClose } state = State::Text;
  std::string name;
  for (char c : text) {
    switch (state) {
      case State::Text:
        if (c == '{') {
          state = State::AfterOpen;
        } else if (c == '}') {
          state = State::AfterClose;
        } else {
          push_text(c);
        }
        break;
      case State::AfterOpen:
        if (c == '{') {
          push_text('{');
          state = State::Text;
        } else if (c == '}') {
          // "{}" is refused here with an empty name, so InName always starts with one character.
          return std::unexpected(HyperlinkFormatError(K::InvalidVariable, ""));
        } else {
          name.assign(1, c);
          state = State::InName;
        }
        break;
      case State::InName:
        // Everything up to the next '}' belongs to the name, even a '{': "{pa{th}" is reported as
        // the unknown variable "pa{th".
        if (c != '}') {
          name.push_back(c);
          break;
        }
        if (name == "host") {
          tpl.parts_.push_back({P::Host, {}});
        } else if (name == "wslprefix") {
          tpl.parts_.push_back({P::WslPrefix, {}});
        } else if (name == "path") {
          tpl.parts_.push_back({P::Path, {}});
        } else if (name == "line") {
          tpl.parts_.push_back({P::Line, {}});
        } else if (name == "column") {
          tpl.parts_.push_back({P::Column, {}});
        } else {
          return std::unexpected(HyperlinkFormatError(K::InvalidVariable, name));
        }
        state = State::Text;
        break;
      case State::AfterClose:
        if (c != '}') return std::unexpected(HyperlinkFormatError(K::InvalidCloseVariable));
        push_text('}');
        state = State::Text;
        break;
    }
  }
  // The loop notices a lone '}' only at the character after it, so one at the very end of the text
  // has to be caught here.
  if (state == State::AfterClose) return std::unexpected(HyperlinkFormatError(K::InvalidCloseVariable));
  // The states left are AfterOpen and InName, as after "x:{" or "x:{path".
  if (state != State::Text) return std::unexpected(HyperlinkFormatError(K::UnclosedVariable));

  // An empty text, which is also what "none" expands to, is valid and means no links. It must
  // return before the checks below, which would refuse it for having no variable.
  if (tpl.parts_.empty()) return tpl;
  auto has = [&](P kind) {
    return std::any_of(tpl.parts_.begin(), tpl.parts_.end(), [&](const HyperlinkPart& p) { return p.kind == kind; });
  };
  // Comes before the {path} check to give plain text its own error. A mistyped alias ends up here
  // as well, and the message of this kind lists the valid names.
  if (!std::any_of(tpl.parts_.begin(), tpl.parts_.end(), [](const HyperlinkPart& p) { return p.kind != P::Text; })) {
    return std::unexpected(HyperlinkFormatError(K::NoVariables));
  }
  if (!has(P::Path)) return std::unexpected(HyperlinkFormatError(K::NoPathVariable));
  if (has(P::Column) && !has(P::Line)) return std::unexpected(HyperlinkFormatError(K::NoLineVariable));
  const HyperlinkPart& first = tpl.parts_.front();
  std::size_t colon = first.kind == P::Text ? first.text.find(':') : std::string::npos;
  if (colon == std::string::npos || colon == 0 ||
      !std::all_of(first.text.begin(), first.text.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char)) {
    return std::unexpected(HyperlinkFormatError(K::InvalidScheme));
  }
  tpl.uses_line_ = has(P::Line);
  return tpl;
}

// A template parsed from an alias shows the expanded format, since the alias name is not kept.
std::string HyperlinkTemplate::display() const {
  std::string out;
  for (const auto& p : parts_) {
    switch (p.kind) {
      case HyperlinkPart::Kind::Text: out.append(p.text); break;
      case HyperlinkPart::Kind::Host: out.append("{host}"); break;
      case HyperlinkPart::Kind::WslPrefix: out.append("{wslprefix}"); break;
      case HyperlinkPart::Kind::Path: out.append("{path}"); break;
      case HyperlinkPart::Kind::Line: out.append("{line}"); break;
      case HyperlinkPart::Kind::Column: out.append("{column}"); break;
    }
  }
  return out;
}

SharedHyperlinkSettings no_hyperlinks() {
  // Built once, on the first call, and then shared by all callers; the settings are const, so none
  // of them can change it for the others.
  static const SharedHyperlinkSettings none = std::make_shared<const HyperlinkSettings>();
  return none;
}

std::optional<HyperlinkPath> HyperlinkPath::from_path(std::string_view path) {
  // An absolute path needs no current directory, so a failing lookup cannot cost it its link; the
  // "/" passed along goes unused. An empty path takes this way too and is refused and logged by
  // from_path_in.
  if (path.empty() || path.front() == '/') return from_path_in(path, "/");
  auto cwd = platform::current_dir();
  if (!cwd) {
    VLK_DEBUG("quenn_printer::hyperlink", "hyperlink creation for ", path,
              " failed, error occurred during conversion to absolute path: ", cwd.error().display());
    return std::nullopt;
  }
  return from_path_in(path, *cwd);
}

std::optional<HyperlinkPath> HyperlinkPath::from_path_in(std::string_view path, std::string_view cwd) {
  auto fail_absolute = [&](std::string_view why) {
    VLK_DEBUG("quenn_printer::hyperlink", "hyperlink creation for ", path,
              " failed, error occurred during conversion to absolute path: ", why);
    return std::nullopt;
  };
  if (path.empty()) return fail_absolute("cannot make an empty path absolute");
  if (path.find('\0') != std::string_view::npos) return fail_absolute("path contains a NUL byte");
  // Join and drop "." and ".." lexically, as the path names it rather than as links resolve.
  std::vector<std::string_view> parts;
  // Adds the components of one path to the shared list. With "/a/b" as the directory, "../c.txt"
  // first gives a and b, then ".." removes b, and the result is "/a/c.txt". The list holds views
  // into both arguments, so nothing is copied until the final join.
  auto add = [&](std::string_view p) {
    while (!p.empty()) {
      std::size_t i = p.find('/');
      std::string_view c = p.substr(0, i);
      if (c == "..") {
        // At the root there is nothing left to remove and ".." is dropped: "/../x" becomes "/x".
        if (!parts.empty()) parts.pop_back();
      } else if (!c.empty() && c != ".") {
        parts.push_back(c);
      }
      if (i == std::string_view::npos) break;
      p.remove_prefix(i + 1);
    }
  };
  if (path.front() != '/') add(cwd);
  add(path);
  std::string absolute;
  for (auto c : parts) {
    absolute.push_back('/');
    absolute.append(c);
  }
  // No component is left for "/" or "/a/..", and both mean the root.
  if (absolute.empty()) absolute.push_back('/');
  // Has to be checked here, because the encoding below copies bytes from 0x80 up unchanged.
  if (!base::is_valid_utf8(absolute)) {
    VLK_DEBUG("quenn_printer::hyperlink", "hyperlink creation for ", path, " failed, path is not valid UTF-8");
    return std::nullopt;
  }
  HyperlinkPath hp;
  hp.bytes_.reserve(absolute.size());
  // Unsigned, because where plain char is signed, a byte such as 0xC3 would be negative, fail the
  // test against 0x80 and give a wrong index into kUpperHex.
  for (unsigned char c : absolute) {
    bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == ':' || c == '/' || c >= 0x80;
    if (keep) {
      hp.bytes_.push_back(static_cast<char>(c));
    } else {
      hp.bytes_.push_back('%');
      // The high four bits, then the low four: a space, 0x20, becomes "%20". '%' is not in the
      // kept set either, so a name holding "%20" is written as "%2520" and cannot be mistaken for
      // a space.
      hp.bytes_.push_back(kUpperHex[c >> 4]);
      hp.bytes_.push_back(kUpperHex[c & 15]);
    }
  }
  return hp;
}

void interpolate_hyperlink_part(const HyperlinkPart& part, const HyperlinkContext& context,
                                const HyperlinkPath& path, std::optional<uint64_t> line,
                                std::optional<uint64_t> column, std::string& out) {
  switch (part.kind) {
    case HyperlinkPart::Kind::Text: out.append(part.text); break;
    case HyperlinkPart::Kind::Host:
      if (context.host) out.append(*context.host);
      break;
    case HyperlinkPart::Kind::WslPrefix:
      if (context.wsl_prefix) out.append(*context.wsl_prefix);
      break;
    case HyperlinkPart::Kind::Path: out.append(path.bytes()); break;
    case HyperlinkPart::Kind::Line: out.append(format_decimal(line.value_or(1)).view()); break;
    case HyperlinkPart::Kind::Column: out.append(format_decimal(column.value_or(1)).view()); break;
  }
}

void interpolate_hyperlink(const HyperlinkSettings& settings, const HyperlinkPath& path,
                           std::optional<uint64_t> line, std::optional<uint64_t> column, std::string& out) {
  out.clear();
  for (const auto& part : settings.format.parts()) {
    interpolate_hyperlink_part(part, settings.context, path, line, column, out);
  }
}

}  // namespace quenn_printer
