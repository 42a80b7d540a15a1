// StdoutWriter: the process's standard output, line-buffered or behind an 8 KiB block
// buffer, with the colour choice of the run.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quenn_cli {

enum class ColorChoice { Never, Auto, Always, AlwaysAnsi };

// Auto means colour unless TERM is "dumb" or NO_COLOR is set (to anything).
bool color_choice_enabled(ColorChoice choice);

class StdoutWriter {
 public:
  enum class Buffering { Line, Block };
  static constexpr std::size_t kBlockSize = 8192;

  StdoutWriter(Buffering buffering, ColorChoice choice, int fd = 1);
  StdoutWriter(StdoutWriter&& o) noexcept;
  StdoutWriter& operator=(StdoutWriter&&) = delete;
  StdoutWriter(const StdoutWriter&) = delete;
  ~StdoutWriter();  // flushes; a failure here is not reported

  Buffering buffering() const { return buffering_; }
  ColorChoice color_choice() const { return choice_; }
  bool supports_color() const { return color_; }

  base::Result<void> write(std::string_view bytes);
  base::Result<void> flush();

 private:
  Buffering buffering_;
  ColorChoice choice_;
  bool color_;
  int fd_;
  std::string buf_;
};

StdoutWriter stdout_line_buffered(ColorChoice choice);
StdoutWriter stdout_block_buffered(ColorChoice choice);

}  // namespace quenn_cli
