// The searcher of a run, built from the high-level arguments.
#pragma once

#include "core/flags/hiargs.h"
#include "searcher/searcher.h"

namespace vlk::flags {

// The settings of the searcher of a run. The summary outputs (counts, file lists,
// --quiet) print no context, so their searcher gets none: context lines past a match
// limit would otherwise be counted as matches.
quenn_searcher::SearcherBuilder searcher_builder(const HighLevelArgs& args);

// searcher_builder(args).build(): binary detection is left for the runner to set per
// input, and there is no heap limit.
quenn_searcher::Searcher make_searcher(const HighLevelArgs& args);

}  // namespace vlk::flags
