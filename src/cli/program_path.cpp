// PATH look-up of programs.
#include "cli/program_path.h"

#include <unistd.h>

#include <string_view>

#include "platform/file.h"
#include "platform/system.h"

namespace quenn_cli {

// Turns a program name into a path to run. A name with a slash comes back untouched; any other is
// joined to the PATH entries in turn until a candidate passes the checks.
std::expected<std::string, CommandError> find_program_on_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  auto path = platform::env_var("PATH");
  if (!path)
    return std::unexpected(CommandError::io(base::Error::msg("system PATH environment variable not found")));
  std::string_view rest = *path;
  while (true) {
    std::size_t colon = rest.find(':');
    // With no colon left, colon is npos and substr takes the whole rest, so the last entry is
    // still tried before the loop ends.
    std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && !program.empty()) {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate.push_back('/');
      candidate += program;
      auto info = platform::stat_path(candidate);
      // Directories commonly pass X_OK as well, so the is_dir test is what rejects them.
      if (info && !info->is_dir() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::unexpected(
      CommandError::io(base::Error::msg(program + ": could not find executable in PATH")));
}

}  // namespace quenn_cli
