// Finding a program on PATH, as POSIX shells do.
#pragma once

#include <expected>
#include <string>

#include "cli/process.h"

namespace quenn_cli {

// A name holding "/" is returned as given. Otherwise PATH is split at ":", empty entries
// are skipped, and the first candidate that exists, is not a directory and is
// executable wins. Fails with CommandError Io: "system PATH environment variable not
// found" or "{name}: could not find executable in PATH".
std::expected<std::string, CommandError> find_program_on_path(const std::string& program);

}  // namespace quenn_cli
