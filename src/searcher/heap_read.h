// The whole-input read onto the searcher's heap buffer for the multi-line strategy,
// bounded by the heap limit when one is set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/fatal.h"
#include "base/out_of_memory.h"
#include "base/str_cat.h"
#include "searcher/borrow_cell.h"
#include "searcher/line_buffer.h"
#include "searcher/searcher_config.h"
#include "searcher/transcoding_reader.h"

namespace quenn_searcher {

// An allocator that leaves new elements uninitialised: the heap buffer is read into at
// once, so zero-filling it first would only cost time.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using HeapBuffer = std::vector<char, DefaultInitAllocator<char>>;

// The size a limited read starts with.
inline constexpr std::size_t kHeapReadInitial = 64 * 1024;

namespace detail {

inline base::Error heap_alloc_error(std::size_t bytes) {
  return base::Error::msg(base::str_cat("memory allocation of ", bytes, " bytes failed"));
}

// Sets the length of the buffer; memory exhaustion is an error of this input.
inline base::Result<void> heap_resize(HeapBuffer& buf, std::size_t len) {
  return base::unless_out_of_memory(
      [&]() -> base::Result<void> {
        buf.resize(len);
        return {};
      },
      [&] { return heap_alloc_error(len); });
}

template <class R>
base::Result<std::size_t> heap_read_once(R& reader, HeapBuffer& buf, std::size_t pos) {
  const std::size_t room = buf.size() - pos;
  auto n = read_retrying(reader, std::span<char>(buf.data() + pos, room));
  if (n && *n > room) base::fatal("reader returned more bytes than the room it was given");
  return n;
}

// The result of a whole-input read: an error, or success that may carry the read error
// that cut the input short after some bytes (those bytes are in the buffer).
using HeapReadResult = base::Result<std::optional<base::Error>>;

// A read error: the bytes before it are kept when there are any.
inline HeapReadResult heap_read_failed(HeapBuffer& buf, std::size_t len, base::Error error) {
  if (len == 0) return std::unexpected(std::move(error));
  buf.resize(len);
  return std::optional<base::Error>(std::move(error));
}

template <class R>
HeapReadResult heap_read_limited(HeapBuffer& buf, R& reader, uint64_t limit) {
  if (limit == 0) return std::unexpected(allocation_limit_exceeded(0));
  const std::size_t cap = static_cast<std::size_t>(std::min<uint64_t>(limit, SIZE_MAX));
  if (auto r = heap_resize(buf, std::min(cap, kHeapReadInitial)); !r) return std::unexpected(r.error());
  std::size_t pos = 0;
  for (;;) {
    auto n = heap_read_once(reader, buf, pos);
    if (!n) return heap_read_failed(buf, pos, std::move(n.error()));
    if (*n == 0) {
      buf.resize(pos);
      return std::nullopt;
    }
    pos += *n;
    if (pos < buf.size()) continue;
    if (buf.size() == cap) return std::unexpected(allocation_limit_exceeded(limit));
    const std::size_t grown = buf.size() > cap / 2 ? cap : buf.size() * 2;
    if (auto r = heap_resize(buf, grown); !r) return std::unexpected(r.error());
  }
}

template <class R>
HeapReadResult heap_read_to_end(HeapBuffer& buf, R& reader) {
  std::size_t len = 0;
  for (;;) {
    if (buf.capacity() == len) {
      const std::size_t want = std::max(buf.capacity() * 2, len + kHeapReadInitial);
      if (want < len || want > buf.max_size())
        return std::unexpected(heap_alloc_error(want < len ? SIZE_MAX : want));
      auto grown = base::unless_out_of_memory(
          [&]() -> base::Result<void> {
            buf.reserve(want);
            return {};
          },
          [&] { return heap_alloc_error(want); });
      if (!grown) return std::unexpected(std::move(grown.error()));
    }
    buf.resize(buf.capacity());
    auto n = heap_read_once(reader, buf, len);
    if (!n) return heap_read_failed(buf, len, std::move(n.error()));
    if (*n == 0) {
      buf.resize(len);
      return std::nullopt;
    }
    len += *n;
  }
}

}  // namespace detail

// Reads everything `reader` yields into `cell`'s buffer, replacing what it held; the
// buffer keeps its storage from one input to the next. `size_hint`, when given, is the
// size of the file the reader reads, for one reservation up front. A read error after
// some bytes keeps them and comes back as the value, to be reported once they are
// searched.
template <class R>
detail::HeapReadResult fill_multi_line_buffer(const SearcherConfig& config, BorrowCell<HeapBuffer>& cell,
                                          R& reader, std::optional<uint64_t> size_hint = std::nullopt) {
  VLK_ASSERT(config.multi_line, "assertion failed: self.config.multi_line");
  auto buf = cell.borrow_mut();
  buf->clear();
  if (config.allocation_limit) return detail::heap_read_limited(*buf, reader, *config.allocation_limit);
  if (size_hint && *size_hint < buf->max_size()) {
    // Only a hint: without the memory for it the read below grows the buffer as the
    // bytes come.
    base::unless_out_of_memory([&] { buf->reserve(static_cast<std::size_t>(*size_hint) + 1); }, [] {});
  }
  return detail::heap_read_to_end(*buf, reader);
}

}  // namespace quenn_searcher
