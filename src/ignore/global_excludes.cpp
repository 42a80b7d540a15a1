// Finding and compiling the global git excludes file.
#include "ignore/global_excludes.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/log.h"
#include "base/utf8.h"
#include "globset/regex_adapter.h"
#include "ignore/path_util.h"
#include "platform/file.h"
#include "platform/system.h"

namespace ignore {

namespace {

// Finds the user's global git excludes file and compiles it into a matcher. The search tries the
// excludesfile setting in ~/.gitconfig, then the one in git/config under the configuration
// directory, and falls back on git/ignore there. Reading yields nothing when the open or a read
// fails, even after part of the text has arrived, so such a file counts as one without the
// setting. The expression that finds the setting is compiled once and kept for later calls.
std::optional<std::string> read_whole(const std::string& path) {
  auto fd = platform::open_read(path);
  if (!fd) return std::nullopt;
  std::string out;
  char buf[8192];
  for (;;) {
    auto n = platform::read_some(fd->get(), std::span<char>(buf, sizeof buf));
    if (!n) return std::nullopt;
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

const globset::Regex& excludes_regex() {
  static const globset::Regex re = [] {
    // "m" lets ^ and $ match at each line. The lazy \S+? leaves a closing quote to the optional
    // quote after it, and as it takes no white space, "my file" gives no match.
    auto r = globset::Regex::compile("(?im-u)^\\s*excludesfile\\s*=\\s*\"?\\s*(\\S+?)\\s*\"?\\s*$");
    if (!r) base::fatal("the excludesfile expression must compile: " + r.error());
    return std::move(*r);
  }();
  return re;
}

// Whether `text` holds `word` (lower case) in any ASCII case.
bool contains_ascii_caseless(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
  return it != text.end();
}

}  // namespace

std::optional<std::string> excludes_file_from_git_config(std::string_view contents) {
  // Most configurations never name the setting; the expression is compiled only for one
  // that does.
  if (!contains_ascii_caseless(contents, "excludesfile")) return std::nullopt;
  auto g = excludes_regex().find_group(contents, 1);
  if (!g) return std::nullopt;
  std::string value(contents.substr(g->first, g->second - g->first));
  // With "-u" the group can capture arbitrary bytes, so the text is checked here.
  if (!base::is_valid_utf8(value)) return std::nullopt;
  if (auto home = platform::home_dir()) {
    std::string out;
    // Each "~" is expanded, not just a leading one: with home "/h", "~/a~b" becomes "/h/a/hb".
    // Without a home the value stays unexpanded.
    for (char c : value) {
      if (c == '~')
        out += *home;
      else
        out += c;
    }
    value = std::move(out);
  }
  return value;
}

std::optional<std::string> global_excludes_path() {
  std::optional<std::string> home = platform::home_dir();
  if (home) {
    if (auto text = read_whole(join_path(*home, ".gitconfig")))
      if (auto p = excludes_file_from_git_config(*text)) return p;
  }
  std::optional<std::string> config;
  if (auto xdg = platform::env_var("XDG_CONFIG_HOME"); xdg && !xdg->empty())
    config = *xdg;
  else if (home)
    config = join_path(*home, ".config");
  if (!config) return std::nullopt;
  if (auto text = read_whole(join_path(*config, "git/config")))
    if (auto p = excludes_file_from_git_config(*text)) return p;
  return join_path(*config, "git/ignore");
}

GitignoreMatcher build_global_matcher(const std::optional<std::string>& base,
                                      bool case_insensitive) {
  if (!base) {
    VLK_DEBUG("ignore::dir", "ignoring global gitignore file because CWD is not known");
    return GitignoreMatcher();
  }
  GitignoreMatcherBuilder b(*base);
  b.case_insensitive(case_insensitive).allow_unclosed_class(true);
  std::optional<std::string> path = global_excludes_path();
  if (!path) return GitignoreMatcher();
  auto info = platform::stat_path(*path);
  // A path that is missing or not a regular file gives no rules and no log line here.
  if (!info || !info->is_file()) return GitignoreMatcher();
  PartialErrors errs;
  errs.push_unless_io(b.add_file(*path));
  // Stays empty if build fails, so the caller still gets a usable matcher.
  GitignoreMatcher out;
  if (auto m = b.build())
    out = std::move(*m);
  else
    errs.push(std::move(m.error()));
  if (auto e = std::move(errs).into_error()) VLK_DEBUG("ignore::dir", e->display());
  return out;
}

}  // namespace ignore
