// Hyperlink formats: templates with variables, the built-in aliases, the settings shared by
// every printer, interpolation, and the absolute, percent-encoded form of a path in a link.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenn_printer {

struct HyperlinkPart {
  enum class Kind : uint8_t { Text, Host, WslPrefix, Path, Line, Column };
  Kind kind = Kind::Text;
  std::string text;  // Text only
  friend bool operator==(const HyperlinkPart&, const HyperlinkPart&) = default;
};

class HyperlinkFormatError {
 public:
  enum class Kind : uint8_t {
    NoVariables, NoPathVariable, NoLineVariable, InvalidVariable, InvalidScheme,
    InvalidCloseVariable, UnclosedVariable,
  };
  explicit HyperlinkFormatError(Kind kind, std::string variable = {})
      : kind_(kind), variable_(std::move(variable)) {}
  Kind kind() const { return kind_; }
  const std::string& variable() const { return variable_; }  // InvalidVariable
  std::string message() const;

 private:
  Kind kind_;
  std::string variable_;
};

class HyperlinkTemplate {
 public:
  HyperlinkTemplate() = default;  // empty: no hyperlinks
  // An alias name, or a format; the empty text (and the alias "none") is the empty template.
  static std::expected<HyperlinkTemplate, HyperlinkFormatError> parse(std::string_view text);

  const std::vector<HyperlinkPart>& parts() const { return parts_; }
  bool empty() const { return parts_.empty(); }
  bool uses_line() const { return uses_line_; }
  // The parts concatenated, variables as their names in braces.
  std::string display() const;

 private:
  std::vector<HyperlinkPart> parts_;
  bool uses_line_ = false;
};

struct HyperlinkAlias {
  std::string_view name;
  std::string_view description;
  std::string_view format;
  std::optional<int16_t> listing_priority;
};

// The aliases sorted by name.
std::span<const HyperlinkAlias> hyperlink_aliases();
// Stable sort by listing priority, a missing priority counting as the largest.
std::vector<HyperlinkAlias> sort_aliases_by_priority(std::span<const HyperlinkAlias> aliases);

struct HyperlinkContext {
  std::optional<std::string> host;
  std::optional<std::string> wsl_prefix;
};

struct HyperlinkSettings {
  HyperlinkTemplate format;
  HyperlinkContext context;
};
using SharedHyperlinkSettings = std::shared_ptr<const HyperlinkSettings>;

// The default settings: no hyperlinks.
SharedHyperlinkSettings no_hyperlinks();

// A path as written into a link: absolute, "/"-separated, percent-encoded.
class HyperlinkPath {
 public:
  // Absent when the path cannot be made absolute or is not UTF-8 (logged at debug level).
  static std::optional<HyperlinkPath> from_path(std::string_view path);
  // The same with the current directory given; relative paths are joined to it.
  static std::optional<HyperlinkPath> from_path_in(std::string_view path, std::string_view cwd);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Appends one part: text as it is, host and WSL prefix or nothing, the path, and the line
// and column in decimal, 1 when absent.
void interpolate_hyperlink_part(const HyperlinkPart& part, const HyperlinkContext& context,
                                const HyperlinkPath& path, std::optional<uint64_t> line,
                                std::optional<uint64_t> column, std::string& out);
// The whole link, into `out` (cleared first).
void interpolate_hyperlink(const HyperlinkSettings& settings, const HyperlinkPath& path,
                           std::optional<uint64_t> line, std::optional<uint64_t> column,
                           std::string& out);

}  // namespace quenn_printer
