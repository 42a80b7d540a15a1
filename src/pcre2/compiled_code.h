// CompiledCode: a compiled PCRE2 pattern with the compile context it was compiled with,
// shared read-only by every clone of a matcher and freed with the last one.
#pragma once

#include <memory>

#include "pcre2/pcre2_api.h"

namespace quenn_pcre2 {

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextFree>;

struct CompiledCode {
  CompileContextPtr context;
  CodePtr code;
  bool jit_compiled = false;
};

}  // namespace quenn_pcre2
