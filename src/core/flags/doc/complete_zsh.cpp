// The zsh completion script: hand-written, with the encodings and hyperlink aliases
// inserted from their tables.
#include "base/bytes.h"
#include "core/flags/doc/completions.h"
#include "core/flags/doc/replace.h"
#include "printer/hyperlink.h"

namespace vlk::flags {

std::string render_zsh_completion() {
  std::string out(zsh_completion_template());
  replace_all(out, "!ENCODINGS!", base::trim_ascii_end(encodings_text()));
  std::string aliases;
  for (const auto& a : quenn_printer::hyperlink_aliases()) {
    if (!aliases.empty()) aliases += '\n';
    aliases += "    ";
    aliases += a.name;
    aliases += ":\"";
    aliases += a.description;
    aliases += '"';
  }
  replace_all(out, "!HYPERLINK_ALIASES!", aliases);
  return out;
}

}  // namespace vlk::flags
