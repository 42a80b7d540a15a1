// Compiles a high-level tree into a byte-based Thompson NFA, forward or reversed.
#pragma once

#include <cstdint>
#include <expected>

#include "rx/hir.h"
#include "rx/nfa.h"
#include "rx/regex.h"

namespace rx {

struct NfaCompileOptions {
  bool reverse = false;
  bool captures = true;  // a reversed program never has them
  uint64_t size_limit = 10u << 20;
  uint8_t line_terminator = '\n';
};

std::expected<Nfa, CompileError> compile_nfa(const Hir& tree, const NfaCompileOptions& options);

// The bytes compile_nfa counts against the size limit for the tree, computed without
// building it: exact, but for alternations of literals, whose shared prefixes it counts
// only as one literal. A tree above the limit by this count can be refused at once.
uint64_t nfa_size_lower_bound(const Hir& tree, const NfaCompileOptions& options);

}  // namespace rx
