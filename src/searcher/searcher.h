// The Searcher: settings, the buffers it reuses from one input to the next, and the entry
// points that choose how an input is held (memory map, rolling buffer or one whole read)
// and which strategy searches it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/fatal.h"
#include "base/log.h"
#include "matcher/matcher.h"
#include "platform/file.h"
#include "searcher/borrow_cell.h"
#include "searcher/config_error.h"
#include "searcher/glue.h"
#include "searcher/heap_read.h"
#include "searcher/line_buffer.h"
#include "searcher/mmap.h"
#include "searcher/searcher_config.h"
#include "searcher/sink.h"
#include "searcher/slice_transcoding.h"
#include "searcher/transcoding_reader.h"

namespace quenn_searcher {

inline constexpr std::size_t kDecodeBufferSize = 8 * 1024;

class Searcher;

class SearcherBuilder {
 public:
  SearcherBuilder() = default;
  explicit SearcherBuilder(SearcherConfig config) : config_(config) {}

  // A searcher with these settings and freshly allocated buffers. Memory exhaustion
  // while allocating them ends the program.
  Searcher build() const;

  SearcherBuilder& allocation_limit(std::optional<uint64_t> v) { config_.allocation_limit = v; return *this; }
  SearcherBuilder& max_count(std::optional<uint64_t> v) { config_.max_count = v; return *this; }
  SearcherBuilder& after_context(uint64_t v) { config_.after_context = v; return *this; }
  SearcherBuilder& before_context(uint64_t v) { config_.before_context = v; return *this; }
  SearcherBuilder& encoding(std::optional<encoding::TextEncoding> v) { config_.encoding = v; return *this; }
  SearcherBuilder& line_terminator(quenn_matcher::LineTerminator v) { config_.line_terminator = v; return *this; }
  SearcherBuilder& binary_detection(BinaryDetection v) { config_.binary_detection = v; return *this; }
  SearcherBuilder& invert_match(bool v) { config_.invert_match = v; return *this; }
  SearcherBuilder& passthru(bool v) { config_.passthru = v; return *this; }
  SearcherBuilder& line_number(bool v) { config_.line_number = v; return *this; }
  SearcherBuilder& mmap(MmapPolicy v) { config_.mmap = v; return *this; }
  SearcherBuilder& multi_line(bool v) { config_.multi_line = v; return *this; }
  SearcherBuilder& detect_bom(bool v) { config_.detect_bom = v; return *this; }
  SearcherBuilder& stop_on_nonmatch(bool v) { config_.stop_on_nonmatch = v; return *this; }

  const SearcherConfig& config() const { return config_; }

 private:
  SearcherConfig config_;
};

class Searcher {
 public:
  Searcher(const Searcher& o);
  Searcher(Searcher&&) noexcept = default;
  Searcher& operator=(const Searcher&) = delete;
  Searcher& operator=(Searcher&&) = delete;

  const SearcherConfig& config() const { return config_; }
  const DecoderSettings& decoder_settings() const { return decoder_settings_; }

  // The binary detection for the next inputs, in the settings and the line buffer alike.
  void set_binary_detection(BinaryDetection detection);

  // Whether matches may span lines with this matcher: multi_line is on and the matcher
  // does not promise to never match the line terminator.
  template <quenn_matcher::Matcher M>
  bool multi_line_active(const M& matcher) const {
    if (!config_.multi_line) return false;
    if (auto lt = matcher.line_terminator(); lt && *lt == config_.line_terminator) return false;
    if (auto mask = matcher.never_matching_bytes(); mask && mask->contains(config_.line_term_byte()))
      return false;
    return true;
  }

  // Whether the settings can search with this matcher at all.
  template <quenn_matcher::Matcher M>
  std::expected<void, SearcherConfigError> check_config(const M& matcher) const {
    if (config_.allocation_limit == uint64_t{0} && config_.mmap == MmapPolicy::Never)
      return std::unexpected(SearcherConfigError::search_unavailable());
    if (auto lt = matcher.line_terminator(); lt && *lt != config_.line_terminator)
      return std::unexpected(
          SearcherConfigError::mismatched_line_terminators(*lt, config_.line_terminator));
    return {};
  }

  // What the core and the sinks read of this searcher during a search with `matcher`.
  template <quenn_matcher::Matcher M>
  SearcherView view(const M& matcher) const {
    SearcherView v;
    v.line_terminator = config_.line_terminator;
    v.invert_match = config_.invert_match;
    v.line_number = config_.line_number;
    v.passthru = config_.passthru;
    v.stop_on_nonmatch = config_.stop_on_nonmatch;
    v.multi_line = config_.multi_line;
    v.multi_line_active = multi_line_active(matcher);
    v.max_count = config_.max_count;
    v.after_context = config_.after_context;
    v.before_context = config_.before_context;
    v.binary_detection = config_.binary_detection;
    return v;
  }

  // The file at `path`; an open error is returned before the sink hears of it.
  template <quenn_matcher::Matcher M, SearchSink S>
  base::Result<void> search_path(const M& matcher, std::string_view path, S& sink);
  // An open file: mapped whole, or read from its current position (the start, after a
  // fresh open); `path` serves the log lines only. `known`, when given, is the file's
  // information as stat_fd (or fstat_fd) gave it just after the open, so that it is not
  // taken twice.
  template <quenn_matcher::Matcher M, SearchSink S>
  base::Result<void> search_file(const M& matcher, int fd, std::optional<std::string_view> path,
                                 S& sink, const platform::FileInfo* known = nullptr);
  // Bytes in memory; `guard` guards them when they are a mapped file.
  template <quenn_matcher::Matcher M, SearchSink S>
  base::Result<void> search_slice(const M& matcher, std::string_view bytes, S& sink,
                                  platform::MapGuard* guard = nullptr);
  // Any source of bytes (R may be a reference type: the reader is then borrowed).
  template <quenn_matcher::Matcher M, class R, SearchSink S>
    requires ByteReader<std::remove_reference_t<R>>
  base::Result<void> search_reader(const M& matcher, R&& reader, S& sink);

  // For tests: the line buffer's storage size, and whether every buffer is free.
  std::size_t line_buffer_storage_size() const { return line_buffer_.borrow()->storage_size(); }
  std::size_t decode_buffer_size() const { return decode_buffer_.borrow()->size(); }
  std::size_t multi_line_buffer_capacity() const { return multi_line_buffer_.borrow()->capacity(); }
  bool buffers_free() const {
    return decode_buffer_.is_free() && line_buffer_.is_free() && multi_line_buffer_.is_free();
  }

 private:
  friend class SearcherBuilder;
  Searcher(const SearcherConfig& config, LineBuffer line_buffer);

  // Some("path") with the path's bytes escaped, or None.
  static std::string debug_path(std::optional<std::string_view> path);

  // The multi-line strategy over the heap buffer; an input cut short by `cut_short` is
  // searched as far as it came, and then the error is returned.
  template <quenn_matcher::Matcher M, SearchSink S>
  base::Result<void> search_multi_line_heap(const M& matcher, S& sink,
                                            std::optional<base::Error> cut_short) {
    auto heap = multi_line_buffer_.borrow();
    auto r = MultiLineStrategy<M, S>(view(matcher), matcher, std::string_view(heap->data(), heap->size()),
                                     sink)
                 .run();
    if (r && cut_short) return std::unexpected(std::move(*cut_short));
    return r;
  }

  SearcherConfig config_;
  DecoderSettings decoder_settings_;
  BorrowCell<std::vector<char>> decode_buffer_;
  BorrowCell<LineBuffer> line_buffer_;
  BorrowCell<HeapBuffer> multi_line_buffer_;
};

// ---- entry points ----

namespace detail {
inline constexpr std::string_view kSearcherTarget = "quenn_searcher::searcher";

inline base::Error config_to_io(SearcherConfigError e) { return config_error_to_io_error(std::move(e)); }
}  // namespace detail

template <quenn_matcher::Matcher M, SearchSink S>
base::Result<void> Searcher::search_path(const M& matcher, std::string_view path, S& sink) {
  auto fd = platform::open_read(std::string(path));
  if (!fd) return std::unexpected(std::move(fd.error()));
  // The file closes when `fd` goes, after search_file has released any map.
  return search_file(matcher, fd->get(), path, sink);
}

template <quenn_matcher::Matcher M, SearchSink S>
base::Result<void> Searcher::search_file(const M& matcher, int fd,
                                         std::optional<std::string_view> path, S& sink,
                                         const platform::FileInfo* known) {
  // Where the file was looked at for a map anyway, a read file's size is known and
  // reading ends there without a last read to find the end. (Files under /proc report 0
  // and still have content.) Without maps the look costs what that last read costs, and
  // is taken only for line numbers (knowing the end, the last buffer's lines need no
  // count), or when the caller took it already.
  std::optional<uint64_t> size;
  if (known || config_.mmap == MmapPolicy::Try || config_.line_number) {
    const base::Result<platform::FileInfo> info = known ? *known : platform::fstat_fd(fd);
    if (auto map = open_memory_map(config_.mmap, fd, info, path)) {
      VLK_TRACE(detail::kSearcherTarget, debug_path(path), ": searching via memory map");
      platform::MapGuard guard(map->map(), fd);
      auto r = search_slice(matcher, map->bytes(), sink, &guard);
      if (!r) return r;
      // A file shortened within its last page loses no page, but its size tells.
      if (guard.lost() || guard.backed_size() < map->bytes().size())
        return std::unexpected(file_changed_size_error());
      return r;
    }
    if (info && info->is_file() && info->size > 0) size = info->size;
  }
  if (multi_line_active(matcher)) {
    VLK_TRACE(detail::kSearcherTarget, debug_path(path),
              ": reading entire file on to heap for mulitline");
    std::optional<base::Error> cut_short;
    {
      auto work = decode_buffer_.borrow_mut();
      auto rdr = TranscodingReader<FdReader>::make(decoder_settings_, *work, FdReader(fd, size));
      if (!rdr) return std::unexpected(std::move(rdr.error()));
      // The size looked at above, else a look of its own, sizes the buffer once.
      std::optional<uint64_t> hint = size;
      if (!hint)
        if (auto info = platform::fstat_fd(fd)) hint = info->size;
      auto r = fill_multi_line_buffer(config_, multi_line_buffer_, *rdr, hint);
      if (!r) return std::unexpected(std::move(r.error()));
      cut_short = std::move(*r);
    }
    VLK_TRACE(detail::kSearcherTarget, debug_path(path), ": searching via multiline strategy");
    return search_multi_line_heap(matcher, sink, std::move(cut_short));
  }
  VLK_TRACE(detail::kSearcherTarget, debug_path(path), ": searching using generic reader");
  return search_reader(matcher, FdReader(fd, size), sink);
}

template <quenn_matcher::Matcher M, SearchSink S>
base::Result<void> Searcher::search_slice(const M& matcher, std::string_view bytes, S& sink,
                                          platform::MapGuard* guard) {
  if (auto ok = check_config(matcher); !ok) return std::unexpected(detail::config_to_io(ok.error()));
  if (slice_needs_transcoding(config_.encoding, config_.detect_bom, bytes)) {
    VLK_TRACE(detail::kSearcherTarget, "slice reader: needs transcoding, using generic reader");
    return search_reader(matcher, SliceReader(bytes, guard), sink);
  }
  if (multi_line_active(matcher)) {
    VLK_TRACE(detail::kSearcherTarget, "slice reader: searching via multiline strategy");
    return MultiLineStrategy<M, S>(view(matcher), matcher, bytes, sink, guard).run();
  }
  VLK_TRACE(detail::kSearcherTarget, "slice reader: searching via slice-by-line strategy");
  return SliceByLineStrategy<M, S>(view(matcher), matcher, bytes, sink, guard).run();
}

template <quenn_matcher::Matcher M, class R, SearchSink S>
  requires ByteReader<std::remove_reference_t<R>>
base::Result<void> Searcher::search_reader(const M& matcher, R&& reader, S& sink) {
  if (auto ok = check_config(matcher); !ok) return std::unexpected(detail::config_to_io(ok.error()));
  auto work = decode_buffer_.borrow_mut();
  using Source = std::conditional_t<std::is_lvalue_reference_v<R>, R, std::remove_cvref_t<R>>;
  auto rdr = TranscodingReader<Source>::make(decoder_settings_, *work, std::forward<R>(reader));
  if (!rdr) return std::unexpected(std::move(rdr.error()));
  if (multi_line_active(matcher)) {
    VLK_TRACE(detail::kSearcherTarget, "generic reader: reading everything to heap for multiline");
    auto r = fill_multi_line_buffer(config_, multi_line_buffer_, *rdr);
    if (!r) return std::unexpected(std::move(r.error()));
    VLK_TRACE(detail::kSearcherTarget, "generic reader: searching via multiline strategy");
    return search_multi_line_heap(matcher, sink, std::move(*r));
  }
  auto lines = line_buffer_.borrow_mut();
  LineBufferReader<TranscodingReader<Source>&> lbr(*rdr, *lines);
  VLK_TRACE(detail::kSearcherTarget, "generic reader: searching via roll buffer strategy");
  return RollBufferStrategy<M, S, TranscodingReader<Source>&>(view(matcher), matcher, lbr, sink).run();
}

}  // namespace quenn_searcher
