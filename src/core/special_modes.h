// The modes that print the program's own texts: help, version, man page, completions.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "core/flags/lowargs.h"

namespace vlk {

// Writes the text of a help or version request to standard output; the exit status.
base::Result<uint8_t> run_special(flags::SpecialMode mode);

// Writes the man page or a completion script; the exit status.
base::Result<uint8_t> run_generate(flags::GenerateKind kind);

// Writes the text with trailing white space removed and one "\n" added.
base::Result<void> write_document(std::string_view text);

}  // namespace vlk
