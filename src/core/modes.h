// The run modes' routines: sequential and parallel search, the file listings and the
// type listing.
#pragma once

#include <cstdint>

#include "base/color.h"
#include "base/error.h"
#include "core/flags/hiargs.h"

namespace vlk {

// Whether something matched; errors are set-up errors only.
base::Result<bool> search_sequential(const flags::HighLevelArgs& args, flags::OutputMode mode);
base::Result<bool> search_parallel(const flags::HighLevelArgs& args, flags::OutputMode mode);

// Whether any haystack would be searched.
base::Result<bool> list_files_sequential(const flags::HighLevelArgs& args);
base::Result<bool> list_files_parallel(const flags::HighLevelArgs& args);

// The exit status: 0 when a definition was printed, else 1.
base::Result<uint8_t> list_types(const flags::HighLevelArgs& args);

// The colour choice of the run's output writers.
base::ColorChoice color_choice(const flags::HighLevelArgs& args);

// Hands ignore-file problems of the walker settings to the ignore notices.
void walk_ignore_notice(const std::string& text);

}  // namespace vlk
