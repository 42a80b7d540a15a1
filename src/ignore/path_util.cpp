// Path helpers over byte strings.
#include "ignore/path_util.h"

namespace ignore {

// Works purely on the text of a path: nothing here asks the file system or resolves "..".
// Functions returning a string_view hand back slices of their argument, as does the rest output,
// so the caller's buffer must outlive them; normalize_root and join_path build new strings.
std::string_view strip_dot_prefix(std::string_view p) {
  while (p.size() >= 2 && p[0] == '.' && p[1] == '/') {
    p.remove_prefix(2);
    while (!p.empty() && p[0] == '/') p.remove_prefix(1);
  }
  if (p == ".") return {};
  return p;
}

std::string normalize_root(std::string_view path) {
  std::string_view p = strip_dot_prefix(path);
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return ".";
  return std::string(p);
}

bool strip_component_prefix(std::string_view path, std::string_view prefix,
                            std::string_view* rest) {
  while (prefix.size() > 1 && prefix.back() == '/') prefix.remove_suffix(1);
  if (prefix.empty() || path.substr(0, prefix.size()) != prefix) return false;
  std::string_view r = path.substr(prefix.size());
  // The match must end at a component border: "a/bc" minus "a/b" leaves "c" and is refused. The
  // prefix "/" has already consumed its separator, so "/x/y" leaves "x/y" and passes.
  if (!r.empty() && r[0] != '/' && prefix != "/") return false;
  while (!r.empty() && r[0] == '/') r.remove_prefix(1);
  *rest = r;
  return true;
}

std::string_view file_name(std::string_view p) {
  if (p.empty() || p.back() == '/') return {};
  std::size_t s = p.rfind('/');
  std::string_view name = s == std::string_view::npos ? p : p.substr(s + 1);
  if (name == ".." || name == ".") return {};
  return name;
}

std::string_view parent_path(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  std::size_t s = p.rfind('/');
  if (s == std::string_view::npos) return {};
  // The root keeps its slash: "/a" gives "/", but "/" itself has no parent.
  if (s == 0) return p.size() > 1 ? p.substr(0, 1) : std::string_view();
  return p.substr(0, s);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace ignore
