// The matcher of a run: the built-in engine's or PCRE2's, chosen by --engine, with the
// hybrid mode's fall back to PCRE2.
#pragma once

#include <variant>

#include "base/error.h"
#include "core/flags/hiargs.h"
#include "pcre2/pcre2_matcher.h"
#include "regex/matcher.h"

namespace vlk {

using EngineMatcher = std::variant<quenn_regex::BuiltinRegexMatcher, quenn_pcre2::Pcre2Matcher>;

quenn_regex::BuiltinMatcherSettings builtin_matcher_settings(const flags::HighLevelArgs& args);

base::Result<EngineMatcher> make_matcher(const flags::HighLevelArgs& args);

}  // namespace vlk
