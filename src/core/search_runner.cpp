// The non-template parts of the search runner.
#include "core/search_runner.h"

#include <cerrno>

#include "cli/program_path.h"

namespace vlk {

// Holds the shared pieces the runner needs to read standard input, quote a command in messages,
// and decide on and locate the preprocessor before searching.
base::Result<std::size_t> StdinReader::read(std::span<char> buf) {
  auto n = platform::read_some(0, buf);
  if (!n && n.error().io_errno() == EBADF) return std::size_t{0};
  // A short read sets this: 10 bytes into a 64-byte buffer. A full buffer or an error clears it.
  drained_ = n && *n < buf.size();
  return n;
}

std::mutex& stdin_lock() {
  static std::mutex m;
  return m;
}

std::string command_debug(const quenn_cli::Command& command) {
  std::string out = base::debug_bytes(command.program);
  for (const auto& a : command.args) {
    out += ' ';
    out += base::debug_bytes(a);
  }
  return out;
}

bool preprocessor_applies(const SearchRunnerConfig& config, std::string_view path) {
  if (!config.preprocessor) return false;
  // With no globs given, the preprocessor takes every path; otherwise the glob verdict decides.
  if (config.pre_globs.is_empty()) return true;
  return !config.pre_globs.matched(path, false).is_ignore();
}

base::Result<void> SearchRunnerBuilder::set_preprocessor(const std::optional<std::string>& program) {
  if (!program) {
    config_.preprocessor.reset();
    return {};
  }
  auto found = quenn_cli::find_program_on_path(*program);
  if (!found) return std::unexpected(found.error().into_error());
  config_.preprocessor = std::move(*found);
  return {};
}

}  // namespace vlk
