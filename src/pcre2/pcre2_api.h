// The PCRE2 8-bit library header, included the one way every file here needs it, and the
// check of what its allocating calls return.
#pragma once

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <new>

namespace quenn_pcre2 {

// PCRE2 reports a failed allocation as a null object; that is memory running out like a
// failed new, and leaves through the same boundaries.
template <class T>
T* allocated(T* object) {
  if (object == nullptr) throw std::bad_alloc();
  return object;
}

}  // namespace quenn_pcre2
