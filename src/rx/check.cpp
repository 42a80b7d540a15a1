// The failure path of RX_CHECK.
#include "rx/check.h"

#include <cstdio>
#include <cstdlib>

namespace rx::detail {

void check_failed(const char* file, int line, const char* message) {
  std::fprintf(stderr, "internal error in regex engine at %s:%d: %s\n", file, line, message);
  std::abort();
}

}  // namespace rx::detail
