// Facts about the PCRE2 library for the version output: the version the program was built
// against and whether the library's JIT compiler is available.
#pragma once

namespace quenn_pcre2 {

struct Version {
  int major;
  int minor;
};

// Fixed at build time from the library's header.
Version version();
// Asked of the library at run time; a failing query is fatal.
bool is_jit_available();

}  // namespace quenn_pcre2
