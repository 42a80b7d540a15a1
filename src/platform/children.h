// The child processes this process has started and not yet reaped, so that a signal that
// tells it to stop (SIGTERM, SIGINT, SIGHUP) ends them, and their process groups, too.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace platform {

// Brackets the start of one child. While it lives, the stop signals wait on this thread,
// and a stop signal handled on another thread waits for the child to be adopted before
// it ends the children. The first one also installs the handler of the stop signals
// (those the process does not ignore): it ends every adopted child's process group
// (SIGTERM, then SIGKILL after a grace period), reaps them, and ends the process by the
// same signal, which gives the status 128 + the signal's number. Made while the process
// is stopping, it waits for the end: nothing more is started.
class ChildSpawn {
 public:
  ChildSpawn();
  ~ChildSpawn();
  ChildSpawn(const ChildSpawn&) = delete;
  ChildSpawn& operator=(const ChildSpawn&) = delete;

  // The child started, in a process group of its own whose id is its pid.
  void adopt(pid_t pid);

 private:
  sigset_t saved_mask_;
};

// The child was reaped; its pid may be reused.
void forget_child(pid_t pid);

// A stop signal is being handled: the children are being ended, and the process will end
// at once. A thread that has just reaped one of them waits here for that end instead of
// reporting the child's death.
bool stopping();
[[noreturn]] void wait_for_stop();

}  // namespace platform
