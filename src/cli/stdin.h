// Standard-handle tests: terminals, and whether standard input looks like something to
// search when no path was given.
#pragma once

namespace quenn_cli {

bool is_tty_stdout();
bool is_tty_stdin();

// True when standard input is a regular file, a FIFO or a socket; a terminal, a
// character device (such as /dev/null) or a closed handle is not readable.
bool is_readable_stdin();

}  // namespace quenn_cli
