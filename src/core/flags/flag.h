// The Flag interface: everything known about one command-line flag (names, value,
// documentation, completion hints) and its effect on LowLevelArgs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"

namespace vlk::flags {

struct LowLevelArgs;

enum class HelpCategory : uint8_t { Input, Search, Filter, Output, OutputModes, Logging, OtherBehaviors };
inline constexpr HelpCategory kHelpCategories[] = {
    HelpCategory::Input,  HelpCategory::Search,      HelpCategory::Filter,        HelpCategory::Output,
    HelpCategory::OutputModes, HelpCategory::Logging, HelpCategory::OtherBehaviors};
// "input", "search", "filter", "output", "output-modes", "logging", "other-behaviors".
std::string_view help_category_name(HelpCategory category);

enum class CompletionKind : uint8_t { Plain = 0, Path = 1, Command = 2, FileType = 3, Encoding = 4 };

// What one occurrence of a flag hands to apply: a switch (false when written by its
// negated name) or the raw value that followed the flag.
class FlagValue {
 public:
  static FlagValue of_switch(bool on) { return FlagValue(on); }
  static FlagValue of_value(std::string value) { return FlagValue(std::move(value)); }

  bool is_switch() const { return std::holds_alternative<bool>(v_); }
  // Fatal when the value is of the other kind.
  bool unwrap_switch() const;
  const std::string& unwrap_value() const;

 private:
  explicit FlagValue(bool on) : v_(on) {}
  explicit FlagValue(std::string value) : v_(std::move(value)) {}
  std::variant<bool, std::string> v_;
};

class Flag {
 public:
  virtual ~Flag() = default;
  virtual std::string_view debug_name() const = 0;
  // True when the flag takes no value.
  virtual bool expects_switch() const = 0;
  virtual std::optional<char> short_name() const = 0;
  virtual std::string_view long_name() const = 0;
  virtual std::span<const std::string_view> alias_names() const = 0;
  virtual std::optional<std::string_view> negated_name() const = 0;
  virtual std::optional<std::string_view> value_name() const = 0;
  virtual HelpCategory help_category() const = 0;
  virtual std::string_view brief() const = 0;
  // The long text in the documentation markup, with \flag{...} and \flag-negate{...}
  // references to other flags.
  virtual std::string_view description() const = 0;
  virtual std::span<const std::string_view> value_choices() const = 0;
  virtual CompletionKind completion_kind() const = 0;
  virtual base::Result<void> apply(const FlagValue& value, LowLevelArgs& args) const = 0;
};

}  // namespace vlk::flags
