// The walker settings of a run, built from the high-level arguments.
#pragma once

#include <functional>
#include <string>

#include "core/flags/hiargs.h"
#include "ignore/walk_builder.h"

namespace vlk::flags {

// Prints an ignore notice.
using IgnoreNoticeSink = std::function<void(const std::string&)>;

// Roots, explicit ignore files (a bad one only gives an ignore notice: its good rules
// still apply), limits, links, threads, the output file to skip when searching,
// matchers, ignore switches, and the walker's own order for an ascending sort by path.
ignore::WalkerBuilder make_walk_builder(const HighLevelArgs& args, const IgnoreNoticeSink& ignore_notice);
// The same, with base::ignore_notice.
ignore::WalkerBuilder make_walk_builder(const HighLevelArgs& args);

}  // namespace vlk::flags
