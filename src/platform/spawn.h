// Starting a child process: its standard handles, the signal state it starts with, and
// its end when this process dies.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace platform {

struct ChildSetup {
  std::string program;            // a path, or a bare name looked up on PATH
  std::vector<std::string> args;  // after the program's name
  // Open descriptors that become the child's standard input, output and error; -1
  // leaves this process's own. Every other descriptor of ours is close-on-exec.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts the child in this process's own process group, so that what a terminal or a kill
// of the group sends reaches it as it reaches any stage of a pipeline, and a tty read
// works when we are in the foreground. It starts with nothing blocked and SIGPIPE back at
// its default (ours is ignored); other ignored signals stay ignored, as a shell passes
// them on. It is killed when this process dies, even by SIGKILL: its parent-death signal
// is SIGKILL. That signal follows the thread that started it, so a child must be waited
// for (wait_child) on the thread that started it, before that thread ends. The child is
// registered with the stop handler (children.h). An error is the reason it could not
// start (its program not found or not runnable, or no resources).
base::Result<pid_t> spawn_child(const ChildSetup& setup);

}  // namespace platform
