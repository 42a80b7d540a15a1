// Help, version and generated documents. The version texts are rendered here; the help
// text, man page and completions come from the documentation generators once they exist.
#include "core/special_modes.h"

#include "base/bytes.h"
#include "core/flags/doc/version.h"
#include "platform/file.h"

namespace vlk {

// Builds the help and version texts and writes them to standard output. run_special selects the
// text and the exit status, and write_document normalizes the ending, so a renderer may end its
// text with or without a newline. A failed write is returned as the error in place of a status.
base::Result<void> write_document(std::string_view text) {
  std::string out(base::trim_ascii_end(text));
  out += '\n';
  return platform::write_all(1, out);
}

namespace {

constexpr std::string_view kUsage =
    "USAGE:\n"
    "    vlk [OPTIONS] PATTERN [PATH ...]\n"
    "    vlk [OPTIONS] -e PATTERN ... [PATH ...]\n"
    "    vlk [OPTIONS] -f PATTERNFILE ... [PATH ...]\n"
    "    vlk [OPTIONS] --files [PATH ...]\n"
    "    vlk [OPTIONS] --type-list\n";

}  // namespace

base::Result<uint8_t> run_special(flags::SpecialMode mode) {
  std::string text;
  uint8_t status = 0;
  switch (mode) {
    case flags::SpecialMode::HelpShort:
    case flags::SpecialMode::HelpLong:
      // Both help forms give the same text: the version, a blank line and the usage.
      text = flags::render_short_version();
      text += "\n\n";
      text += kUsage;
      break;
    case flags::SpecialMode::VersionShort: text = flags::render_short_version(); break;
    case flags::SpecialMode::VersionLong: text = flags::render_long_version(); break;
    case flags::SpecialMode::VersionPCRE2: {
      auto v = flags::render_pcre2_version();
      text = v.text;
      // The text is printed either way; status 1 lets a script detect that PCRE2 is unavailable.
      status = v.available ? 0 : 1;
      break;
    }
  }
  if (auto r = write_document(text); !r) return std::unexpected(std::move(r.error()));
  return status;
}

base::Result<uint8_t> run_generate(flags::GenerateKind) {
  return std::unexpected(base::Error::msg("generating documents is not available in this build"));
}

}  // namespace vlk
