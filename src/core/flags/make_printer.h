// The printer of a run's output mode, built from the high-level arguments over a writer:
// standard output in the sequential search, a per-thread buffer in the parallel one.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "core/flags/hiargs.h"
#include "printer/json.h"
#include "printer/standard.h"
#include "printer/summary.h"

namespace vlk::flags {

template <class W>
using OutputPrinter =
    std::variant<quenn_printer::StandardPrinter<W>, quenn_printer::SummaryPrinter<W>, quenn_printer::JsonPrinter<W>>;

inline std::optional<uint8_t> as_byte(std::optional<char> c) {
  if (!c) return std::nullopt;
  return static_cast<uint8_t>(*c);
}

// The summary kind of a mode, or none for the standard and JSON printers. --quiet always
// gives a quiet summary.
std::optional<quenn_printer::SummaryKind> summary_kind(const HighLevelArgs& args, OutputMode mode);

quenn_printer::StandardPrinterBuilder standard_printer_builder(const HighLevelArgs& args);
quenn_printer::SummaryPrinterBuilder summary_printer_builder(const HighLevelArgs& args,
                                                             quenn_printer::SummaryKind kind);
quenn_printer::JsonPrinterBuilder json_printer_builder(const HighLevelArgs& args);

template <quenn_printer::ColorWriter W>
OutputPrinter<W> make_printer(const HighLevelArgs& args, OutputMode mode, W writer) {
  if (auto kind = summary_kind(args, mode)) return summary_printer_builder(args, *kind).build(std::move(writer));
  if (mode == OutputMode::JSON) return json_printer_builder(args).build(std::move(writer));
  return standard_printer_builder(args).build(std::move(writer));
}

}  // namespace vlk::flags
