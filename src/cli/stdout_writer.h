// StdoutWriter: the process's standard output as a colour writer, line-buffered or behind
// an 8 KiB block buffer, with the colour choice of the run.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/error.h"
#include "platform/mmap.h"

namespace quenn_cli {

using base::ColorChoice;

class StdoutWriter {
 public:
  enum class Buffering { Line, Block };
  static constexpr std::size_t kBlockSize = 8192;

  // In line mode the buffer is flushed at each line feed and each `record_end` (the NUL
  // that ends records under --null-data or --null), so that every finished record streams.
  StdoutWriter(Buffering buffering, ColorChoice choice, int fd = 1, char record_end = '\n');
  StdoutWriter(StdoutWriter&& o) noexcept;
  StdoutWriter& operator=(StdoutWriter&&) = delete;
  StdoutWriter(const StdoutWriter&) = delete;
  ~StdoutWriter();  // flushes; a failure here is not reported

  Buffering buffering() const { return buffering_; }
  ColorChoice color_choice() const { return choice_; }
  char record_end() const { return record_end_; }

  // Accepts all bytes (the count is always bytes.size()) or fails. The printers write
  // many small pieces, so the common case (block mode, room left) stays inline.
  //
  // Bytes may come straight from a mapped file. Written while a guarded map of this thread
  // has lost pages (platform::map_read_lost()), they may be zeros that were never in the
  // file, or be made from such: the write is then refused with platform::lost_bytes_error() and
  // nothing of it is kept. The same error comes when the system finds the bytes unreadable
  // (EFAULT, when a map's page went away under a write straight from it; what lay before
  // that page may have gone out). Neither is a failure of standard output: later writes
  // go on.
  base::Result<std::size_t> write(std::string_view bytes) {
    if (block_ && block_len_ + bytes.size() <= kBlockSize) {
      if (!bytes.empty()) std::memcpy(block_.get() + block_len_, bytes.data(), bytes.size());
      if (platform::map_read_lost()) [[unlikely]] return std::unexpected(platform::lost_bytes_error());
      block_len_ += bytes.size();
      return bytes.size();
    }
    return write_slow(bytes);
  }
  base::Result<void> flush();
  base::Result<void> set_color(const base::ColorStyle& style) {
    if (!ansi_) return {};
    return set_color_ansi(style);
  }
  base::Result<void> reset() {
    if (!ansi_) return {};
    return reset_ansi();
  }
  base::Result<void> set_hyperlink(std::optional<std::string_view> uri) {
    if (!ansi_) return {};
    return set_hyperlink_ansi(uri);
  }
  bool supports_color() const { return ansi_; }
  bool supports_hyperlinks() const { return ansi_; }

  // The first failure to write to the descriptor. From then on nothing more is written:
  // every write that reaches the descriptor fails with it.
  const std::optional<base::Error>& failure() const { return failure_; }

 private:
  base::Result<std::size_t> write_slow(std::string_view bytes);
  base::Result<void> put(std::string_view bytes);
  base::Result<void> emit(std::string_view bytes);
  std::size_t last_record_end(std::string_view bytes) const;
  base::Result<void> set_color_ansi(const base::ColorStyle& style);
  base::Result<void> reset_ansi();
  base::Result<void> set_hyperlink_ansi(std::optional<std::string_view> uri);

  Buffering buffering_;
  ColorChoice choice_;
  bool ansi_;
  int fd_;
  char record_end_;
  // Block mode: a fixed buffer of kBlockSize bytes. Line mode: the unfinished line.
  std::unique_ptr<char[]> block_;
  std::size_t block_len_ = 0;
  std::string buf_;
  std::string scratch_;
  std::optional<base::Error> failure_;
};

StdoutWriter stdout_line_buffered(ColorChoice choice, char record_end = '\n');
StdoutWriter stdout_block_buffered(ColorChoice choice);

}  // namespace quenn_cli
