// The printer: a high-level tree back to pattern text.
//
// The text spells out everything the tree has already decided (anchor kinds, byte versus
// code-point classes, laziness), so parsing it and translating with the default options
// and no UTF-8 requirement gives back the same tree. Printing is iterative.
#pragma once

#include <string>

#include "rx/hir.h"

namespace rx {

std::string print(const Hir& tree);

}  // namespace rx
