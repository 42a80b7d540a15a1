// The child processes this process has started and not yet reaped, and the handler of the
// stop signals (SIGTERM, SIGINT, SIGHUP) that ends them before the process ends.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include "base/error.h"

namespace platform {

// The signal state that running children needs, set up once, from main, before any thread
// starts (dispositions belong to the whole process):
// - SIGCHLD at its default: ignored (as whoever started us may have left it), the kernel
//   would reap the children unseen, and no child could be waited for;
// - a handler of the stop signals the process was not started to ignore. It ends every
//   registered child (SIGTERM, then SIGKILL after a grace period of 2 s), reaps them, and
//   ends the process by the same signal, so that its status says which one. Children
//   share the process group, so a signal sent to the group (a terminal's Ctrl-C, a kill
//   of the group) reaches them, and whatever they started, directly.
void install_child_signals();

// Brackets the start of one child (spawn.cpp). While it lives, every signal waits on this
// thread (the child shares our memory until it runs its program), and a stop signal
// handled on another thread waits for the child to be adopted before it ends the
// children. Made while the process is stopping, it waits for the end: nothing more is
// started.
class ChildSpawn {
 public:
  ChildSpawn();
  ~ChildSpawn();
  ChildSpawn(const ChildSpawn&) = delete;
  ChildSpawn& operator=(const ChildSpawn&) = delete;

  // The child started: the stop handler ends it from now on. False when the registry is
  // full; the caller then ends the child itself.
  [[nodiscard]] bool adopt(pid_t pid);

 private:
  sigset_t saved_mask_;
};

// Waits for a registered child to end and reaps it; the result is its wait status. The
// child leaves the registry while it is still a zombie, so that the stop handler never
// signals a pid that has been reaped and may belong to another process by now. While the
// process is stopping, children are the handler's to reap: the caller then waits here for
// the process to end. A child killed by a stop signal that the handler catches was most
// likely sent it along with this process (a kill of the group, a terminal's Ctrl-C), so
// the handler is given up to 1 s to start before the child's death is returned.
base::Result<int> wait_child(pid_t pid);
// waitpid, tried again when a signal interrupts it; safe in a signal handler.
pid_t waitpid_retrying(pid_t pid, int* status, int options);

// Whether the pid is registered (for tests).
bool is_registered_child(pid_t pid);

}  // namespace platform
