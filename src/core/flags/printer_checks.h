// Checks of the --colors and --hyperlink-format values, so that a bad value fails when
// its flag is applied.
// TODO(printer): replace with ColorSpecRule::parse and HyperlinkTemplate::parse, keeping
// the parsed values in LowLevelArgs instead of the texts.
#pragma once

#include <span>
#include <string_view>

#include "base/error.h"

namespace vlk::flags {

// One colour rule, TYPE:ATTRIBUTE[:VALUE]; the error is the rule parser's message.
base::Result<void> check_color_rule(std::string_view rule);

// A hyperlink template or alias name; the error is the template parser's message.
base::Result<void> check_hyperlink_format(std::string_view format);

// The hyperlink alias names in listing order: "default", "none", then the rest by name.
std::span<const std::string_view> hyperlink_alias_names();

}  // namespace vlk::flags
