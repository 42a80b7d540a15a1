// Dispatch of the documentation modes to their renderers, and the write to stdout.
#include "core/flags/doc/special_mode.h"

#include <unistd.h>

#include "base/bytes.h"
#include "core/flags/doc/completions.h"
#include "core/flags/doc/help.h"
#include "core/flags/doc/man.h"
#include "core/flags/doc/version.h"
#include "platform/file.h"

namespace vlk::flags {

namespace {

// The mode's status is returned only when the write succeeded; otherwise the error takes its
// place. Both run functions end here, so finish_output is applied to every text and the renderers
// need not agree on how they end.
base::Result<int> write_stdout(std::string_view text, int status) {
  auto written = platform::write_all(STDOUT_FILENO, finish_output(text));
  if (!written) return std::unexpected(std::move(written.error()));
  return status;
}

}  // namespace

SpecialOutput render_special_mode(SpecialMode mode) {
  switch (mode) {
    case SpecialMode::HelpShort: return {render_short_help(), 0};
    case SpecialMode::HelpLong: return {render_long_help(), 0};
    case SpecialMode::VersionShort: return {render_short_version(), 0};
    case SpecialMode::VersionLong: return {render_long_version(), 0};
    // The one mode here whose status can differ from 0: without PCRE2 it ends with 1, though its
    // text is still printed.
    case SpecialMode::VersionPCRE2: {
      Pcre2Version v = render_pcre2_version();
      return {std::move(v.text), v.available ? 0 : 1};
    }
  }
  // Reached only when no case matches. The empty text and status 0 would then be written as a lone
  // line feed.
  return {};
}

std::string render_generated(GenerateKind kind) {
  switch (kind) {
    case GenerateKind::Man: return render_man_page();
    case GenerateKind::CompleteBash: return render_bash_completion();
    case GenerateKind::CompleteZsh: return render_zsh_completion();
    case GenerateKind::CompleteFish: return render_fish_completion();
    case GenerateKind::CompletePowerShell: return render_powershell_completion();
  }
  return {};
}

std::string finish_output(std::string_view text) {
  // Trims a copy, so the caller's text stays as it is. Text that is empty or all white space comes
  // out as "\n".
  std::string out(base::trim_ascii_end(text));
  out += '\n';
  return out;
}

base::Result<int> run_special_mode(SpecialMode mode) {
  SpecialOutput out = render_special_mode(mode);
  return write_stdout(out.text, out.status);
}

base::Result<int> run_generate_mode(GenerateKind kind) { return write_stdout(render_generated(kind), 0); }

}  // namespace vlk::flags
