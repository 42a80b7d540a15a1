// Engine choice for the run's matcher.
#include "core/engine_matcher.h"

#include "base/log.h"
#include "core/flags/make_matcher.h"
#include "regex/matcher_builder.h"

namespace vlk {

// Builds the run's matcher from the parsed flags. For the built-in engine the flags are first
// copied into that engine's own settings, which become a config that is built with the patterns;
// PCRE2 is built from the flags directly. The engine setting picks between them, and Auto tries
// the built-in engine first.
quenn_regex::BuiltinMatcherSettings builtin_matcher_settings(const flags::HighLevelArgs& a) {
  using S = quenn_regex::BuiltinMatcherSettings;
  S s;
  s.case_mode = a.case_ == flags::CaseSetting::Insensitive ? S::Case::Insensitive
                : a.case_ == flags::CaseSetting::Smart     ? S::Case::Smart
                                                           : S::Case::Sensitive;
  // boundary is optional, so it is tested before it is read; a value that is present and not Line
  // counts as Word.
  s.boundary = !a.boundary                                   ? S::Boundary::None
               : *a.boundary == flags::BoundarySetting::Line ? S::Boundary::Line
                                                             : S::Boundary::Word;
  s.fixed_strings = a.fixed_strings;
  s.crlf = a.crlf;
  s.multiline = a.multiline;
  s.multiline_dotall = a.multiline_dotall;
  s.no_unicode = a.no_unicode;
  s.null_data = a.null_data;
  s.regex_size_limit = a.regex_size_limit;
  s.dfa_size_limit = a.dfa_size_limit;
  // There is one matcher but two detection settings, for explicit and for walked files, so either
  // one being active turns this on.
  s.binary_detection = !a.explicit_binary_detection.is_none() || !a.walked_binary_detection.is_none();
  return s;
}

namespace {

std::expected<quenn_regex::BuiltinRegexMatcher, quenn_regex::BuiltinRegexError> build_builtin(
    const flags::HighLevelArgs& args) {
  auto config = quenn_regex::builtin_config_from(builtin_matcher_settings(args));
  return quenn_regex::BuiltinRegexMatcherBuilder(config).build(args.patterns);
}

}  // namespace

base::Result<EngineMatcher> make_matcher(const flags::HighLevelArgs& args) {
  switch (args.engine) {
    case flags::EngineSetting::PCRE2: {
      auto m = flags::make_pcre2_matcher(args);
      if (!m) return std::unexpected(std::move(m.error()));
      // The index has to follow the order of types in EngineMatcher: 0 is the built-in matcher, 1
      // is PCRE2's.
      return EngineMatcher(std::in_place_index<1>, std::move(*m));
    }
    case flags::EngineSetting::Default: {
      auto m = build_builtin(args);
      if (!m) {
        // The hint about PCRE2 belongs to this case alone, since Auto goes on to try PCRE2 itself.
        std::string text = flags::add_pcre2_hint(quenn_regex::error_text_with_hints(m.error()));
        return std::unexpected(base::Error::msg(std::move(text)));
      }
      return EngineMatcher(std::in_place_index<0>, std::move(*m));
    }
    case flags::EngineSetting::Auto: {
      auto m = build_builtin(args);
      if (m) return EngineMatcher(std::in_place_index<0>, std::move(*m));
      // Kept as text because, if PCRE2 fails as well, the final message combines both errors. If
      // PCRE2 succeeds, the debug line below is the only trace of this one here.
      std::string builtin_text = quenn_regex::error_text_with_hints(m.error());
      VLK_DEBUG("vlk::flags::hiargs", "error building built-in regex in hybrid mode:\n", builtin_text);
      auto p = flags::make_pcre2_matcher(args);
      if (p) return EngineMatcher(std::in_place_index<1>, std::move(*p));
      return std::unexpected(base::Error::msg(flags::hybrid_error_text(builtin_text, p.error().display())));
    }
  }
  // The three cases above all return, so only an engine value outside them gets here.
  return std::unexpected(base::Error::msg("unknown engine"));
}

}  // namespace vlk
