// Searcher settings from the high-level arguments.
#include "core/flags/make_searcher.h"

namespace vlk::flags {

// Fills a searcher builder from the arguments; make_searcher builds it at once, while a direct
// caller can still inspect or change it. CRLF takes precedence over NUL data, and without either
// the terminator is a newline. The context and encoding branches each set their whole group of
// values.
quenn_searcher::SearcherBuilder searcher_builder(const HighLevelArgs& a) {
  using quenn_matcher::LineTerminator;
  quenn_searcher::SearcherBuilder b;
  b.line_terminator(a.crlf ? LineTerminator::crlf() : LineTerminator::of_byte(a.null_data ? 0 : '\n'));
  b.invert_match(a.invert_match)
      .line_number(a.line_number)
      .multi_line(a.multiline)
      .mmap(a.mmap)
      .stop_on_nonmatch(a.stop_on_nonmatch)
      .max_count(a.max_count);
  // Quiet is tested apart from the mode, since -q can be combined with standard or JSON output.
  bool prints_context = !a.quiet && (a.mode.is_search(OutputMode::Standard) || a.mode.is_search(OutputMode::JSON));
  if (prints_context) {
    b.passthru(a.context.passthru).before_context(a.context.before_lines()).after_context(a.context.after_lines());
  } else {
    b.passthru(false).before_context(0).after_context(0);
  }
  switch (a.encoding.kind) {
    case EncodingSetting::Kind::Named: b.encoding(a.encoding.encoding).detect_bom(true); break;
    // Auto and Disabled both name no encoding; BOM detection alone tells them apart.
    case EncodingSetting::Kind::Auto: b.encoding(std::nullopt).detect_bom(true); break;
    case EncodingSetting::Kind::Disabled: b.encoding(std::nullopt).detect_bom(false); break;
  }
  return b;
}

quenn_searcher::Searcher make_searcher(const HighLevelArgs& args) { return searcher_builder(args).build(); }

}  // namespace vlk::flags
