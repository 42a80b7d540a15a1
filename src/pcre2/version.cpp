// PCRE2 version and JIT availability.
#include "pcre2/version.h"

#include <cstdint>

#include "base/fatal.h"
#include "pcre2/pcre2_api.h"

namespace quenn_pcre2 {

// Takes the version from the header's macros and asks the library about JIT, where a negative
// pcre2_config result is fatal.
Version version() { return Version{PCRE2_MAJOR, PCRE2_MINOR}; }

bool is_jit_available() {
  std::uint32_t jit = 0;
  int rc = pcre2_config(PCRE2_CONFIG_JIT, &jit);
  VLK_ASSERT(rc >= 0, "failed to query PCRE2 for JIT availability");
  return jit == 1;
}

}  // namespace quenn_pcre2
