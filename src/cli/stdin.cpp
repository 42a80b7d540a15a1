// The standard-input heuristic and terminal tests.
#include "cli/stdin.h"

#include "base/log.h"
#include "platform/system.h"

namespace quenn_cli {

// Answers questions about the standard handles through the platform layer. The readability test
// refuses a terminal first and then decides by the kind of handle alone. It reads no data itself,
// so a true result does not promise that bytes are waiting.
bool is_tty_stdout() { return platform::stdout_is_terminal(); }
bool is_tty_stdin() { return platform::stdin_is_terminal(); }

bool is_readable_stdin() {
  if (platform::stdin_is_terminal()) return false;
  platform::StdinKind kind = platform::stdin_kind();
  bool is_file = kind == platform::StdinKind::Regular;
  bool is_fifo = kind == platform::StdinKind::Fifo;
  bool is_socket = kind == platform::StdinKind::Socket;
  bool readable = is_file || is_fifo || is_socket;
  VLK_DEBUG("quenn_cli", "for heuristic stdin detection, found that is_file=", is_file,
            ", is_fifo=", is_fifo, " and is_socket=", is_socket,
            ", and thus concluded that is_stdin_readable=", readable);
  return readable;
}

}  // namespace quenn_cli
