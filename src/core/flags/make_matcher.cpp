// Matcher settings from the high-level arguments, and the texts of matcher errors.
#include "core/flags/make_matcher.h"

namespace vlk::flags {

// Translates the parsed arguments into PCRE2 settings, builds the matcher from them, and adds
// advice to certain error texts. Case and boundary are single enums in the arguments, so at most
// one flag of each pair comes out true; a case-sensitive run leaves both case flags false. A
// rejected pattern comes back as an error value that carries the engine's message.
quenn_pcre2::Pcre2Config pcre2_config(const HighLevelArgs& a) {
  quenn_pcre2::Pcre2Config c;
  c.case_insensitive = a.case_ == CaseSetting::Insensitive;
  c.smart_case = a.case_ == CaseSetting::Smart;
  c.line_regexp = a.boundary == BoundarySetting::Line;
  c.word_regexp = a.boundary == BoundarySetting::Word;
  c.fixed_strings = a.fixed_strings;
  // Both arguments are needed: --multiline-dotall without multi-line leaves this false.
  c.dot_matches_new_line = a.multiline && a.multiline_dotall;
  c.crlf = a.crlf;
  c.unicode = !a.no_unicode;
  c.max_jit_stack_size = 10 * 1024 * 1024;
  return c;
}

base::Result<quenn_pcre2::Pcre2Matcher> make_pcre2_matcher(const HighLevelArgs& args) {
  auto m = quenn_pcre2::Pcre2MatcherBuilder(pcre2_config(args)).build(args.patterns);
  if (!m) return std::unexpected(base::Error::msg(m.error().message()));
  return std::move(*m);
}

std::string add_builtin_error_hints(std::string text) {
  // The two checks are independent, so a text that meets both gets both hints in this order, and a
  // text that meets neither is returned unchanged.
  if (text.find("the literal") != std::string::npos && text.find("not allowed") != std::string::npos) {
    text +=
        "\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
        "When multiline mode is enabled, new line characters can be matched.";
  }
  if (text.find("pattern contains \"\\0\"") != std::string::npos) {
    text +=
        "\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
        "binary detection is enabled and matching a NUL byte is impossible.";
  }
  return text;
}

}  // namespace vlk::flags
