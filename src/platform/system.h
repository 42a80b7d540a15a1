// The process's environment: variables, directories, host name, processors, terminals,
// signals.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"

namespace platform {

// The variable's value as bytes, or nothing when it is not set.
std::optional<std::string> env_var(const char* name);

// getcwd, else a non-empty PWD, else an error.
base::Result<std::string> current_dir();
// getcwd alone: the directory as the operating system reports it.
base::Result<std::string> os_current_dir();

// USERPROFILE, else HOME, else the password database's entry of the current user.
std::optional<std::string> home_dir();

base::Result<std::string> host_name();

// The processors this process may run on (its affinity mask), at least 1.
unsigned cpu_count();

// The soft limit on open file descriptors (RLIMIT_NOFILE), capped at what an int holds.
unsigned open_file_limit();
// The file descriptors this process has open now; 3 (the standard ones) when that cannot
// be read.
unsigned open_descriptor_count();

bool stdout_is_terminal();
bool stdin_is_terminal();

enum class StdinKind { Regular, Fifo, Socket, Terminal, CharDevice, Other, Closed };
StdinKind stdin_kind();

// Broken pipes on output then arrive as EPIPE errors instead of killing the process.
void ignore_sigpipe();

}  // namespace platform
