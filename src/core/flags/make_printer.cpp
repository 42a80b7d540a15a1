// Printer settings from the high-level arguments.
#include "core/flags/make_printer.h"

namespace vlk::flags {

// Maps the arguments onto the builders of the three printers and decides which summary, if any, a
// run prints. make_printer asks for the summary kind first: a value leads to the summary builder,
// and nullopt leaves the choice between JSON and standard to the mode. Quiet is tested before the
// mode, so --quiet with --json still gets a summary printer. The builders are returned unbuilt,
// and the caller supplies the writer when it calls build.
std::optional<quenn_printer::SummaryKind> summary_kind(const HighLevelArgs& args, OutputMode mode) {
  using quenn_printer::SummaryKind;
  if (args.quiet)
    return mode == OutputMode::FilesWithoutMatch ? SummaryKind::QuietWithoutMatch : SummaryKind::QuietWithMatch;
  switch (mode) {
    case OutputMode::FilesWithMatches: return SummaryKind::PathWithMatch;
    case OutputMode::FilesWithoutMatch: return SummaryKind::PathWithoutMatch;
    case OutputMode::Count: return SummaryKind::Count;
    case OutputMode::CountMatches: return SummaryKind::CountMatches;
    case OutputMode::Standard:
    case OutputMode::JSON: return std::nullopt;
  }
  // Reached only by a value outside the enumerators above.
  return std::nullopt;
}

quenn_printer::StandardPrinterBuilder standard_printer_builder(const HighLevelArgs& a) {
  quenn_printer::StandardPrinterBuilder b;
  // Statistics are switched on by the optional holding a value, whatever that value is. as_byte
  // keeps an absent separator or terminator absent.
  b.colors(a.color_specs)
      .hyperlink(a.hyperlink_settings)
      .stats(a.stats.has_value())
      .heading(a.heading)
      .with_filename(a.with_filename)
      .only_matching(a.only_matching)
      .line_per_match(a.vimgrep)
      .line_per_match_first_only(true)
      .replacement(a.replace)
      .max_columns(a.max_columns)
      .max_columns_preview(a.max_columns_preview)
      .column(a.column)
      .byte_offset(a.byte_offset)
      .trim(a.trim)
      .path_separator(as_byte(a.path_separator))
      .path_end_byte(as_byte(a.path_terminator))
      .context_separator(a.context_separator)
      .field_match_separator(a.field_match_separator)
      .field_context_separator(a.field_context_separator);
  // With several threads the buffer writer puts the separator between files instead.
  b.file_separator(a.threads == 1 ? a.file_separator : std::nullopt);
  return b;
}

quenn_printer::SummaryPrinterBuilder summary_printer_builder(const HighLevelArgs& a, quenn_printer::SummaryKind kind) {
  quenn_printer::SummaryPrinterBuilder b;
  b.kind(kind)
      .colors(a.color_specs)
      .hyperlink(a.hyperlink_settings)
      .stats(a.stats.has_value())
      .with_filename(a.with_filename)
      .include_zero(a.include_zero)
      .field_separator(":")
      .path_separator(as_byte(a.path_separator))
      .path_end_byte(as_byte(a.path_terminator));
  return b;
}

quenn_printer::JsonPrinterBuilder json_printer_builder(const HighLevelArgs& a) {
  quenn_printer::JsonPrinterBuilder b;
  // An empty replacement is passed on as a present value, which differs from no replacement.
  b.replacement(a.replace);
  return b;
}

}  // namespace vlk::flags
