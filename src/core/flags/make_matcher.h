// The PCRE2 engine's settings from the high-level arguments, and the error texts a user
// sees when the patterns are rejected. The choice between the engines, which builds the
// driver's EngineMatcher, is src/core/engine_matcher.h.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/flags/hiargs.h"
#include "pcre2/pcre2_matcher_builder.h"

namespace vlk::flags {

quenn_pcre2::Pcre2Config pcre2_config(const HighLevelArgs& args);

// The PCRE2 matcher of the patterns; its error is the adapter's message unchanged.
base::Result<quenn_pcre2::Pcre2Matcher> make_pcre2_matcher(const HighLevelArgs& args);

// The hints appended to the built-in engine's error text: multi-line mode for a pattern
// that would match a line terminator, text mode for one that would match NUL.
std::string add_builtin_error_hints(std::string text);

}  // namespace vlk::flags
