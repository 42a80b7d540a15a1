// The help, version and generate modes: render a text and write it to standard output.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "core/flags/lowargs.h"

namespace vlk::flags {

// The text of a help or version mode, and the exit status that mode ends with.
struct SpecialOutput {
  std::string text;
  int status = 0;
};
SpecialOutput render_special_mode(SpecialMode mode);

// The man page or a completion script.
std::string render_generated(GenerateKind kind);

// `text` with trailing white space removed and one "\n" added.
std::string finish_output(std::string_view text);

// Writes the mode's text to standard output and returns the exit status. A failed write
// (a broken pipe included) is returned; the caller ends quietly on a broken pipe.
base::Result<int> run_special_mode(SpecialMode mode);
base::Result<int> run_generate_mode(GenerateKind kind);

}  // namespace vlk::flags
