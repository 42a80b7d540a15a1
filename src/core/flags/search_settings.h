// The searcher settings of a run, as plain values derived from HighLevelArgs; the
// searcher's builder is fed from these.
// TODO(searcher-inputs): make_searcher, turning these into a SearcherBuilder's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/flags/hiargs.h"

namespace vlk::flags {

struct SearcherSettings {
  bool crlf = false;             // CRLF line terminator
  char line_terminator = '\n';   // the byte otherwise (NUL with --null-data)
  bool invert_match = false;
  bool line_number = false;
  bool multi_line = false;
  MmapPolicy mmap = MmapPolicy::Never;
  bool stop_on_nonmatch = false;
  std::optional<uint64_t> max_count;
  bool passthru = false;
  uint64_t before_context = 0;
  uint64_t after_context = 0;
  std::optional<std::string> encoding;  // canonical name of a forced encoding
  bool detect_bom = true;
};

// The summary outputs (counts, file lists, --quiet) print no context, so their searcher
// gets none: context lines past a match limit would otherwise be counted as matches.
SearcherSettings searcher_settings(const HighLevelArgs& args);

}  // namespace vlk::flags
