// The engine configurations that tests run every search under: all strategies, no DFA,
// and the PikeVM alone (the reference for the other two).
#pragma once

#include <vector>

#include "rx/regex.h"

namespace rx::testing {

inline std::vector<RegexConfig> every_strategy_config() {
  RegexConfig full, no_dfa, pike_only;
  no_dfa.use_dfa = false;
  pike_only.use_dfa = false;
  pike_only.use_backtrack = false;
  pike_only.use_prefilter = false;
  return {full, no_dfa, pike_only};
}

}  // namespace rx::testing
