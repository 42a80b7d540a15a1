// Searcher settings from the high-level arguments.
#include "core/flags/search_settings.h"

namespace vlk::flags {

// Turns the parsed arguments into plain searcher settings, mostly by direct copy. Line terminator,
// context and encoding depend on conditions, and whatever a branch leaves alone keeps its default
// from SearcherSettings.
SearcherSettings searcher_settings(const HighLevelArgs& a) {
  SearcherSettings s;
  // CRLF wins if both are set, leaving line_terminator at '\n'.
  if (a.crlf) {
    s.crlf = true;
  } else if (a.null_data) {
    s.line_terminator = '\0';
  }
  s.invert_match = a.invert_match;
  s.line_number = a.line_number;
  s.multi_line = a.multiline;
  s.mmap = a.mmap;
  s.stop_on_nonmatch = a.stop_on_nonmatch;
  s.max_count = a.max_count;
  bool prints_context =
      !a.quiet && (a.mode.is_search(OutputMode::Standard) || a.mode.is_search(OutputMode::JSON));
  if (prints_context) {
    s.passthru = a.context.passthru;
    s.before_context = a.context.before_lines();
    s.after_context = a.context.after_lines();
  }
  // A named encoding leaves BOM detection on; only Disabled turns it off.
  switch (a.encoding.kind) {
    case EncodingSetting::Kind::Named: s.encoding = a.encoding.label; break;
    case EncodingSetting::Kind::Auto: break;
    case EncodingSetting::Kind::Disabled: s.detect_bom = false; break;
  }
  return s;
}

}  // namespace vlk::flags
