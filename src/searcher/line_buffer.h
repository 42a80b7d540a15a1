// The rolling line buffer through which a reader's input is searched in pieces of
// complete lines, and the reader that fills it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "searcher/binary_detection.h"

namespace quenn_searcher {

inline constexpr uint64_t kDefaultBufferCapacity = 64 * 1024;

// A source of bytes: read writes up to out.size() bytes at the front of `out` and returns
// their number; 0 means the input ended, and every later call returns 0 again.
template <class R>
concept ByteReader = requires(R& r, std::span<char> out) {
  { r.read(out) } -> std::same_as<base::Result<std::size_t>>;
};

// Whether a reader's last read took all its source had at that moment (a pipe or a
// terminal), so that another read may have to wait. A reader that cannot tell (bytes in
// memory, a regular file) never is: reading it on costs no waiting.
template <class R>
bool reader_drained(const R& r) {
  if constexpr (requires { { r.drained() } -> std::convertible_to<bool>; })
    return r.drained();
  else
    return false;
}

// Whether a reader is known to have nothing more: every later read returns 0 (a file read
// up to the size it had when opened). A reader that cannot tell never is.
template <class R>
bool reader_exhausted(const R& r) {
  if constexpr (requires { { r.exhausted() } -> std::convertible_to<bool>; })
    return r.exhausted();
  else
    return false;
}

struct LineBufferConfig {
  // The storage's size when the buffer is built.
  uint64_t capacity = kDefaultBufferCapacity;
  // Absent: the storage may grow without bound; n: it never exceeds capacity + n bytes.
  std::optional<uint64_t> growth_limit;
  BinaryDetection binary_detection;
  // The byte that ends a line ('\n' also under CRLF).
  uint8_t line_term = '\n';
};

// The I/O error of a heap limit that input would exceed: "configured allocation limit
// (N) exceeded".
base::Error allocation_limit_error(std::string message);
base::Error allocation_limit_exceeded(uint64_t limit);

struct ConvertResult {
  bool found = false;
  std::size_t first = 0;  // index of the first binary byte in the span, when found
};
// Replaces every `binary` byte in `span` by `term` (unless the two are equal) and
// reports where the first one was.
ConvertResult convert_binary_bytes(std::span<char> span, uint8_t binary, uint8_t term);

// The storage and positions of the rolling buffer. It belongs to a searcher and is reused
// by every search; the storage only grows. The storage is allocated by the first fill,
// so building or cloning a buffer cannot fail and an allocation failure is an error of
// the search that needs the memory.
class LineBuffer {
 public:
  explicit LineBuffer(const LineBufferConfig& config) : config_(config) {}
  // The same as the constructor, for callers written when building could fail; it no
  // longer can.
  static base::Result<LineBuffer> create(const LineBufferConfig& config) {
    return LineBuffer(config);
  }

  // A clone (for another worker) has the same settings and storage of its own.
  LineBuffer(const LineBuffer& other) : config_(other.config_) {}
  LineBuffer& operator=(const LineBuffer& other) {
    if (this != &other) *this = LineBuffer(other.config_);
    return *this;
  }
  LineBuffer(LineBuffer&&) noexcept = default;
  LineBuffer& operator=(LineBuffer&&) noexcept = default;

  const LineBufferConfig& config() const { return config_; }
  void set_binary_detection(BinaryDetection detection) { config_.binary_detection = detection; }

  // Forgets the data of the previous search; the storage keeps its size.
  void clear();

  // The unconsumed complete lines.
  std::string_view buffer() const {
    if (!data_) return {};
    return {data_.get() + consume_pos_, last_line_end_ - consume_pos_};
  }
  // Marks the first `amt` bytes of buffer() consumed.
  void consume(std::size_t amt);
  void consume_all() { consume(last_line_end_ - consume_pos_); }

  // Absolute offset of the first byte of buffer(): the bytes consumed since clear().
  uint64_t absolute_offset() const { return base_offset_; }
  // Absolute offset of the first binary byte found since clear().
  std::optional<uint64_t> binary_offset() const { return binary_offset_; }

  // The storage's size: capacity until a line outgrows it. (Until the first fill it is
  // not allocated yet.)
  std::size_t storage_size() const {
    return data_ ? size_ : static_cast<std::size_t>(config_.capacity);
  }

  // Rolls, reads and detects binary data until at least one new complete line is in
  // buffer() or the input ended. True when buffer() is not empty afterwards. Reading
  // stops early once a read took all the source had and brought a complete line, so
  // that lines from a slow stream are searched as they come.
  //
  // A read error after bytes that are not yet in buffer() ends the input there: those
  // bytes come first, as complete lines, and the next fill returns the error.
  template <ByteReader R>
  base::Result<bool> fill(R& reader);

  // Bytes after the last complete line, which a later fill hands out.
  bool holds_unfinished_line() const { return data_end_ != last_line_end_; }
  // Whether any byte was read since clear(): an error then cut an input short.
  bool read_anything() const { return base_offset_ + data_end_ > 0; }
  // The error a fill put off, when the search stopped before the fill that returns it.
  std::optional<base::Error> take_deferred_error() { return std::exchange(deferred_error_, std::nullopt); }

 private:
  struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
  };

  void roll();
  // Makes sure the free tail is not empty, growing the storage when it is full.
  base::Result<void> ensure_capacity();
  // Binary detection and the terminator search over the bytes [start, data_end_) that
  // one batch of reads added. True: the fill is done with `result`.
  bool process_new_bytes(std::size_t start, bool& result);

  LineBufferConfig config_;
  std::optional<base::Error> deferred_error_;
  std::unique_ptr<char, FreeDeleter> data_;
  std::size_t size_ = 0;
  std::size_t consume_pos_ = 0;
  std::size_t last_line_end_ = 0;
  std::size_t data_end_ = 0;
  uint64_t base_offset_ = 0;
  std::optional<uint64_t> binary_offset_;
};

template <ByteReader R>
base::Result<bool> LineBuffer::fill(R& reader) {
  // Once Quit found its byte the input is over for this search.
  if (config_.binary_detection.is_quit() && binary_offset_) {
    return last_line_end_ != consume_pos_;
  }
  // The end of a line not handed out yet, which a read error must not drop.
  const std::size_t unfinished = data_end_ - last_line_end_;
  roll();
  if (auto e = take_deferred_error()) return std::unexpected(std::move(*e));
  const std::size_t fresh = data_end_;  // where this fill's bytes begin
  for (;;) {
    if (auto grown = ensure_capacity(); !grown) return std::unexpected(std::move(grown.error()));
    const std::size_t start = data_end_;
    std::optional<base::Error> failed;
    while (data_end_ < size_) {
      const std::size_t room = size_ - data_end_;
      auto n = reader.read(std::span<char>(data_.get() + data_end_, room));
      if (!n) {
        failed = std::move(n.error());
        break;
      }
      if (*n == 0) break;
      // A reader that claims more than it was offered would corrupt the positions.
      if (*n > room) {
        return std::unexpected(base::Error::msg("reader returned more bytes than requested"));
      }
      data_end_ += *n;
      if (reader_drained(reader)) break;
    }
    if (failed) {
      if (unfinished == 0 && data_end_ == fresh) return std::unexpected(std::move(*failed));
      deferred_error_ = std::move(failed);
      bool result = false;
      if (data_end_ > start && process_new_bytes(start, result) &&
          config_.binary_detection.is_quit() && binary_offset_)
        return result;
      last_line_end_ = data_end_;
      return last_line_end_ != consume_pos_;
    }
    if (data_end_ == start) {
      last_line_end_ = data_end_;
      return last_line_end_ != consume_pos_;
    }
    bool result = false;
    if (process_new_bytes(start, result)) return result;
  }
}

// A reader bound to a searcher's line buffer for one search.
template <ByteReader R>
class LineBufferReader {
 public:
  // Clears the buffer.
  LineBufferReader(R reader, LineBuffer& buffer) : rdr_(std::forward<R>(reader)), buf_(&buffer) {
    buf_->clear();
  }

  base::Result<bool> fill() { return buf_->fill(rdr_); }
  std::string_view buffer() const { return buf_->buffer(); }
  void consume(std::size_t amt) { buf_->consume(amt); }
  void consume_all() { buf_->consume_all(); }
  uint64_t absolute_offset() const { return buf_->absolute_offset(); }
  std::optional<uint64_t> binary_offset() const { return buf_->binary_offset(); }
  bool read_anything() const { return buf_->read_anything(); }
  // No line can follow buffer(): the reader has nothing more and no unfinished line waits.
  bool input_ended() const { return !buf_->holds_unfinished_line() && reader_exhausted(rdr_); }
  std::optional<base::Error> take_deferred_error() { return buf_->take_deferred_error(); }

 private:
  R rdr_;
  LineBuffer* buf_;
};

}  // namespace quenn_searcher
