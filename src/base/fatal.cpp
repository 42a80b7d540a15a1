// Fatal assertions.
#include "base/fatal.h"

#include <cstdlib>
#include <unistd.h>

namespace base {

void fatal(std::string_view message) {
  // Written directly: the program is in an inconsistent state, so nothing buffered is
  // trusted.
  std::string_view prefix = "vlk: internal error: ";
  (void)!::write(2, prefix.data(), prefix.size());
  (void)!::write(2, message.data(), message.size());
  (void)!::write(2, "\n", 1);
  std::abort();
}

}  // namespace base
