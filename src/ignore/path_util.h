// Path helpers over byte strings; only "/" separates components.
#pragma once

#include <string>
#include <string_view>

namespace ignore {

// Removes leading "./" components (and the slashes after them).
std::string_view strip_dot_prefix(std::string_view path);
// The path with "./" prefixes removed, "." when nothing is left.
std::string normalize_root(std::string_view path);
// When `path` starts with `prefix` as whole components, the rest (without a leading "/").
bool strip_component_prefix(std::string_view path, std::string_view prefix, std::string_view* rest);
// The last component, empty when the path ends in "/" or is "..", "." or empty.
std::string_view file_name(std::string_view path);
// Everything before the last component, without the trailing "/"; empty for a bare name.
std::string_view parent_path(std::string_view path);
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace ignore
