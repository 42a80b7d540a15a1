// StdoutWriter: the process's standard output as a colour writer, line-buffered or behind
// an 8 KiB block buffer, with the colour choice of the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/error.h"

namespace quenn_cli {

using base::ColorChoice;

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

  // Accepts all bytes (the count is always bytes.size()) or fails.
  base::Result<std::size_t> write(std::string_view bytes);
  base::Result<void> flush();
  base::Result<void> set_color(const base::ColorStyle& style);
  base::Result<void> reset();
  base::Result<void> set_hyperlink(std::optional<std::string_view> uri);
  bool supports_color() const { return ansi_; }
  bool supports_hyperlinks() const { return ansi_; }

 private:
  base::Result<void> put(std::string_view bytes);

  Buffering buffering_;
  ColorChoice choice_;
  bool ansi_;
  int fd_;
  std::string buf_;
  std::string scratch_;
};

StdoutWriter stdout_line_buffered(ColorChoice choice);
StdoutWriter stdout_block_buffered(ColorChoice choice);

}  // namespace quenn_cli
