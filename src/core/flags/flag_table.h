// The table of all flags, in its fixed order: the order in which the parser registers
// names, suggestions are listed and the documentation meets the flags.
#pragma once

#include <span>

#include "core/flags/flag.h"

namespace vlk::flags {

// The 104 flags, built once for the life of the process.
std::span<const Flag* const> flag_table();

}  // namespace vlk::flags
