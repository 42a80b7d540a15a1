// The configuration file named by VELKIN_CONFIG_PATH: one argument per line, read before
// the command line so that the command line wins; and the two-pass parse that joins them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/flags/lowargs.h"

namespace vlk::flags {

// Prints one plain message (the driver adds "vlk: " and honours --no-messages).
using MessageSink = std::function<void(const std::string&)>;

struct ConfigLineError {
  uint64_t line = 0;
  std::string message;  // "{line}: invalid UTF-8 found at byte offset {offset}"
};

// Handles one line (with its terminator): counts it, trims Unicode white space, skips
// empty and "#" lines, and yields the line as one argument or an error.
void config_line_to_arg(std::string_view line, uint64_t& line_number, std::vector<std::string>& args,
                        std::vector<ConfigLineError>& errors);

// Reads the file at `path` through an 8 KiB buffer. A failure to open or read fails the
// whole read (errors are then the system's).
base::Result<void> read_config_file(const std::string& path, std::vector<std::string>& args,
                                    std::vector<ConfigLineError>& errors);

// Reads the file named by VELKIN_CONFIG_PATH, reporting problems through `message`; never
// fails. No variable, an empty one, or an unreadable file gives no arguments.
std::vector<std::string> read_config_args(const MessageSink& message);

// What main does around the two parses. `configure` is called after each pass with its
// record, to set the log level and the message switches; `message` prints the
// configuration file's messages (it is expected to honour the switches as configured).
struct ParseHooks {
  std::function<void(const LowLevelArgs&)> configure;
  MessageSink message;
};

// Parses the command line; unless it asks for a special mode or --no-config, reads the
// configuration file and, when that yields arguments, parses them followed by the
// command line into a fresh record. A help or version request that only the file makes
// is dropped.
base::Result<LowLevelArgs> parse_args(const std::vector<std::string>& cli_args, const ParseHooks& hooks);

}  // namespace vlk::flags
