// Statistics as text and as JSON.
#include "core/stats_report.h"

#include <cstdio>

#include "base/json_writer.h"

namespace vlk {

namespace {

// Formats the totals of a finished search, either as one JSON line or as a block of text lines.
// The caller measures the total time and writes the returned bytes, so nothing here does any
// output.
std::string seconds(const quenn_printer::Duration& d) {
  // Joins both parts into one number: 0 s and 12345000 ns print as "0.012345".
  double secs = static_cast<double>(d.secs) + static_cast<double>(d.nanos) / 1e9;
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.6f", secs);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::string summary_stats_text(flags::OutputMode mode, const quenn_printer::SearchStats& s,
                               const quenn_printer::Duration& total) {
  if (mode == flags::OutputMode::JSON) {
    base::JsonValue::Object elapsed{{"secs", base::JsonValue(total.secs)},
                                    {"nanos", base::JsonValue(static_cast<uint64_t>(total.nanos))},
                                    {"human", base::JsonValue(quenn_printer::human_duration(total))}};
    base::JsonValue::Object data{{"stats", s.to_json_value()}, {"elapsed_total", base::JsonValue(std::move(elapsed))}};
    // Members are written sorted by name, so "data" comes before "type" in the output whatever
    // their order here.
    base::JsonValue::Object msg{{"type", base::JsonValue("summary")}, {"data", base::JsonValue(std::move(data))}};
    std::string out = base::JsonValue(std::move(msg)).to_string();
    out += '\n';
    return out;
  }
  std::string out;
  // The leading newline sets the block apart from the results printed before it.
  out += "\n" + std::to_string(s.matches()) + " matches\n";
  out += std::to_string(s.matched_lines()) + " matched lines\n";
  out += std::to_string(s.searches_with_match()) + " files contained matches\n";
  out += std::to_string(s.searches()) + " files searched\n";
  out += std::to_string(s.bytes_printed()) + " bytes printed\n";
  out += std::to_string(s.bytes_searched()) + " bytes searched\n";
  out += seconds(s.elapsed()) + " seconds spent searching\n";
  // The total runs from the caller's start time, so it also covers work outside the searches.
  out += seconds(total) + " seconds total\n";
  return out;
}

}  // namespace vlk
