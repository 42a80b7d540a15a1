// SearcherConfig: every setting of a searcher, a plain value copied into each Searcher.
#pragma once

#include <cstdint>
#include <optional>

#include "encoding/encoding.h"
#include "matcher/line_terminator.h"
#include "searcher/binary_detection.h"
#include "searcher/mmap.h"

namespace quenn_searcher {

struct SearcherConfig {
  // Bytes of heap an input may take when read whole; absent: no limit. 0 together with
  // mmap Never leaves no way to search.
  std::optional<uint64_t> allocation_limit;
  // Stop after this many matching lines; absent: no limit.
  std::optional<uint64_t> max_count;
  uint64_t after_context = 0;
  uint64_t before_context = 0;
  // Transcode every input from this encoding to UTF-8 (a UTF-16 byte-order mark wins).
  std::optional<encoding::TextEncoding> encoding;
  quenn_matcher::LineTerminator line_terminator = quenn_matcher::LineTerminator::of_byte('\n');
  // Chosen per input by the caller, through Searcher::set_binary_detection.
  BinaryDetection binary_detection;
  bool invert_match = false;
  // Every non-matching line is reported as context; rules out before/after context.
  bool passthru = false;
  bool line_number = true;
  MmapPolicy mmap = MmapPolicy::Never;
  // Matches may span lines when the matcher can match the line terminator.
  bool multi_line = false;
  // Look for a byte-order mark at the start of each input.
  bool detect_bom = true;
  // After the first match, stop at the first line that does not match.
  bool stop_on_nonmatch = false;

  // The byte that lines are found by: '\n' also under CRLF.
  uint8_t line_term_byte() const { return line_terminator.byte(); }
};

}  // namespace quenn_searcher
