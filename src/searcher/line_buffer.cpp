// The rolling line buffer: storage growth, rolling, binary detection while filling.
#include "searcher/line_buffer.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/fatal.h"
#include "base/str_cat.h"

namespace quenn_searcher {

namespace {

// The storage never exceeds what a pointer difference can express.
constexpr uint64_t kMaxStorage = static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Clamps to the largest value instead of wrapping, so that a huge growth limit added to the
// capacity cannot turn into a tiny one.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

base::Error out_of_memory(uint64_t size) {
  return base::Error::io_with(ENOMEM, base::str_cat("failed to grow the line buffer to ", size,
                                                    " bytes (a line is too long for memory)"));
}

}  // namespace

base::Error allocation_limit_error(std::string message) {
  return base::Error::msg(std::move(message));
}

// `limit` is the total the storage may reach, capacity plus growth, not the growth alone.
base::Error allocation_limit_exceeded(uint64_t limit) {
  return allocation_limit_error(
      base::str_cat("configured allocation limit (", limit, ") exceeded"));
}

// Works in place, one memchr per hit. With binary 0 and term '\n', "a\0b\0" becomes "a\nb\n" and
// first is 1. When both bytes are equal nothing is reported as found, even if the byte occurs.
ConvertResult convert_binary_bytes(std::span<char> span, uint8_t binary, uint8_t term) {
  ConvertResult result;
  if (binary == term || span.empty()) return result;
  char* const begin = span.data();
  char* const end = begin + span.size();
  char* p = begin;
  while (p < end) {
    auto* hit = static_cast<char*>(std::memchr(p, binary, static_cast<std::size_t>(end - p)));
    if (hit == nullptr) break;
    if (!result.found) {
      result.found = true;
      result.first = static_cast<std::size_t>(hit - begin);
    }
    *hit = static_cast<char>(term);
    p = hit + 1;
  }
  return result;
}

void LineBuffer::clear() {
  consume_pos_ = 0;
  last_line_end_ = 0;
  data_end_ = 0;
  base_offset_ = 0;
  binary_offset_.reset();
  deferred_error_.reset();
}

// base_offset_ moves in step with consume_pos_, so it stays the absolute offset of the first
// unconsumed byte.
void LineBuffer::consume(std::size_t amt) {
  VLK_ASSERT(amt <= last_line_end_ - consume_pos_, "assertion failed: amt <= self.buffer().len()");
  consume_pos_ += amt;
  base_offset_ += amt;
}

// Moves the unconsumed bytes to the front, using memmove since the ranges may overlap. With
// consume_pos_ 0, an index into the storage plus base_offset_ is an absolute offset, which
// process_new_bytes relies on.
void LineBuffer::roll() {
  const std::size_t n = data_end_ - consume_pos_;
  if (n > 0 && consume_pos_ > 0) std::memmove(data_.get(), data_.get() + consume_pos_, n);
  consume_pos_ = 0;
  last_line_end_ = n;
  data_end_ = n;
}

base::Result<void> LineBuffer::ensure_capacity() {
  if (data_end_ < size_) return {};
  // A capacity of 0 skips this branch and starts with the 2 bytes of the growth path below.
  if (!data_ && config_.capacity > 0) {
    // The first fill: the storage starts as `capacity` zero bytes.
    if (config_.capacity > kMaxStorage) return std::unexpected(out_of_memory(config_.capacity));
    const auto size = static_cast<std::size_t>(config_.capacity);
    data_.reset(static_cast<char*>(std::calloc(size, 1)));
    if (!data_) return std::unexpected(out_of_memory(config_.capacity));
    size_ = size;
    return {};
  }
  const uint64_t len = size_;
  // Tripling: the new size is len + 2 * len (2 bytes when the storage is empty).
  uint64_t additional = len == 0 ? 2 : (len > kMaxStorage / 2 ? kMaxStorage : 2 * len);
  // The last growth is cut to the room left: capacity 10 and growth limit 5 give a limit of 15, so
  // 10 grows to 15 rather than 30, and the next call finds no room and fails.
  if (config_.growth_limit) {
    const uint64_t limit = saturating_add(config_.capacity, *config_.growth_limit);
    const uint64_t room = limit > len ? limit - len : 0;
    if (room == 0) return std::unexpected(allocation_limit_exceeded(limit));
    additional = std::min(additional, room);
  }
  const uint64_t new_size = saturating_add(len, additional);
  if (new_size > kMaxStorage || new_size <= len) return std::unexpected(out_of_memory(new_size));
  auto* grown = static_cast<char*>(std::realloc(data_.get(), static_cast<std::size_t>(new_size)));
  // When realloc fails the old block is still valid and still owned by data_.
  if (grown == nullptr) return std::unexpected(out_of_memory(new_size));
  // The new tail is left untouched: it is always written by a read before it is looked
  // at, and not touching it keeps a huge line from committing memory it never uses.
  (void)data_.release();
  // realloc has already disposed of the old block, so data_ had to let go of it first; reset would
  // otherwise free it a second time.
  data_.reset(grown);
  size_ = static_cast<std::size_t>(new_size);
  VLK_ASSERT(data_end_ < size_, "assertion failed: !self.free_buffer().is_empty()");
  return {};
}

// False asks fill to read more. Only bytes from `start` on are searched, as earlier batches of
// this fill held no terminator.
bool LineBuffer::process_new_bytes(std::size_t start, bool& result) {
  char* const base = data_.get();
  const std::size_t count = data_end_ - start;
  const BinaryDetection& detection = config_.binary_detection;
  if (detection.is_convert()) {
    ConvertResult conv =
        convert_binary_bytes(std::span<char>(base + start, count), detection.byte(), config_.line_term);
    // Only the first hit since clear() is kept. Converted bytes count as line ends in the search
    // below.
    if (conv.found && !binary_offset_) binary_offset_ = base_offset_ + start + conv.first;
  } else if (detection.is_quit()) {
    const void* hit = std::memchr(base + start, detection.byte(), count);
    if (hit != nullptr) {
      const auto p = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      // The data is cut at the binary byte, and an unterminated line before it is still handed
      // out: "ab\ncd\0ef" leaves "ab\ncd", with p = 5. If the byte comes first, nothing is left
      // and `result` is false.
      last_line_end_ = p;
      data_end_ = p;
      binary_offset_ = base_offset_ + p;
      result = p > consume_pos_;
      return true;
    }
  }
  // The search runs backwards to hand out as many complete lines as possible. In "x\ny\nz" the
  // last terminator is at 3, so last_line_end_ is 4 and "z" waits for a later fill.
  const void* last = ::memrchr(base + start, config_.line_term, count);
  if (last == nullptr) return false;
  last_line_end_ = static_cast<std::size_t>(static_cast<const char*>(last) - base) + 1;
  result = true;
  return true;
}

}  // namespace quenn_searcher
