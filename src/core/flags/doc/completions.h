// Shell completion scripts for bash, zsh, fish and PowerShell, and the run-time parts
// of the --hyperlink-format documentation that come from the hyperlink alias table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vlk::flags {

std::string render_bash_completion();
std::string render_zsh_completion();
std::string render_fish_completion();
std::string render_powershell_completion();

// The hand-written zsh script, with its "!ENCODINGS!" and "!HYPERLINK_ALIASES!"
// placeholders.
std::string_view zsh_completion_template();

// The encoding labels a user may give to --encoding, written with shell brace
// patterns that both fish and zsh expand, after a comment block.
std::string_view encodings_text();

// The hyperlink alias names in listing order ("default", "none", then by name); built
// once and kept for the life of the process.
std::span<const std::string_view> sorted_hyperlink_alias_names();

}  // namespace vlk::flags
