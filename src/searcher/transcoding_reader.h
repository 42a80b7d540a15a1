// The reader the searcher puts in front of every stream it searches: byte-order-mark
// sniffing and removal, pass-through, or transcoding to UTF-8 with replacement.
#pragma once

#include <cerrno>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/out_of_memory.h"
#include "encoding/decoder.h"
#include "encoding/encoding.h"
#include "platform/file.h"
#include "platform/mmap.h"
#include "searcher/line_buffer.h"
#include "searcher/mmap.h"

namespace quenn_searcher {

// Bytes already in memory, read as a stream. Over a guarded map, the reads end where the
// file now ends, and fail with file_changed_size_error() once it shrank; a read that met a
// lost page keeps none of its bytes, and the map is given up.
class SliceReader {
 public:
  explicit SliceReader(std::string_view bytes, platform::MapGuard* guard = nullptr)
      : bytes_(bytes), guard_(guard) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    const std::size_t end = guard_ ? guard_->backed_size() : bytes_.size();
    if (end < bytes_.size() && pos_ >= end) return changed_size();
    const std::size_t n = std::min(buf.size(), end - pos_);
    std::memcpy(buf.data(), bytes_.data() + pos_, n);
    if (guard_ && guard_->lost()) return changed_size();
    pos_ += n;
    return n;
  }

 private:
  base::Result<std::size_t> changed_size() {
    if (guard_) guard_->give_up();
    return std::unexpected(file_changed_size_error());
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  platform::MapGuard* guard_;
};

// An open file, read from its current position; the file stays the caller's. With its
// size known (a regular file's, when it was looked at for a map), reading ends there
// without a last read to learn of the end: bytes written to the file after that look are
// not searched, as with a memory map.
class FdReader {
 public:
  explicit FdReader(int fd, std::optional<uint64_t> size = std::nullopt) : fd_(fd), left_(size) {}
  base::Result<std::size_t> read(std::span<char> buf) {
    if (left_ == uint64_t{0}) return 0;
    auto n = platform::read_some(fd_, buf);
    if (!n) return n;
    drained_ = *n < buf.size();
    if (*n == 0)
      left_ = 0;  // the end stays the end, also for a file that shrank under us
    else if (left_)
      *left_ -= std::min<uint64_t>(*left_, *n);
    return n;
  }
  // The last read took all there was: a pipe or terminal may have more later.
  bool drained() const { return drained_; }
  // The size known at the start was read whole (or the end was met): reads return 0 now.
  bool exhausted() const { return left_ == uint64_t{0}; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::optional<uint64_t> left_;
  bool drained_ = false;
};

struct DecoderSettings {
  std::optional<encoding::TextEncoding> encoding;  // the decoder to start with; none passes bytes through
  bool pass_utf8_unchanged = true;       // a UTF-8 mark installs no decoder
  bool bom_replaces_encoding = true;     // a UTF-16 mark wins over a set encoding
  bool remove_bom = true;                // the mark's bytes are not passed on
  bool sniff_bom = true;                 // the first bytes are examined for a mark
  friend bool operator==(const DecoderSettings&, const DecoderSettings&) = default;
};

// Repeats a read that was interrupted; every other error is returned as it came.
template <class R>
base::Result<std::size_t> read_retrying(R& r, std::span<char> buf) {
  for (;;) {
    auto n = r.read(buf);
    if (n || n.error().io_errno() != EINTR) return n;
  }
}

template <class R>
  requires ByteReader<std::remove_reference_t<R>>
class TranscodingReader {
 public:
  // `work` is the decode buffer lent for the reader's life; it must hold 4 bytes at least.
  static base::Result<TranscodingReader> make(const DecoderSettings& settings, std::span<char> work,
                                              R source) {
    if (work.size() < 4)
      return std::unexpected(
          base::Error::msg("transcoding reader: the decode buffer must hold at least 4 bytes"));
    std::optional<encoding::Decoder> dec;
    if (settings.encoding) dec.emplace(encoding::Decoder::make(*settings.encoding));
    return TranscodingReader(settings, work, std::forward<R>(source), std::move(dec));
  }

  TranscodingReader(TranscodingReader&&) = default;

  base::Result<std::size_t> read(std::span<char> out) {
    if (out.empty()) return 0;
    if (!sniffed_) {
      sniffed_ = true;
      if (looks_for_mark()) {
        // Without a decoder the first bytes go straight to the caller and the mark is
        // looked for there, so that a plain input costs no read of its own.
        if (!decoder_ && out.size() >= 3) {
          auto n = first_read(out);
          // Nothing to hand over yet (a mark alone, or the end): read on below.
          if (!n || *n > 0) return n;
        } else if (auto r = first_read_into_work(); !r) {
          return std::unexpected(std::move(r.error()));
        }
      }
    }
    if (!decoder_) {
      if (raw_pos_ < raw_len_) {
        std::size_t n = std::min(out.size(), raw_len_ - raw_pos_);
        std::memcpy(out.data(), raw().data() + raw_pos_, n);
        raw_pos_ += n;
        return n;
      }
      if (eof_) return 0;
      auto n = source_read(out);
      if (n && *n == 0) eof_ = true;
      return n;
    }
    if (held_pos_ < held_len_) return serve_held(out);
    if (out.size() >= encoding::kMinDecodeOutput) return decode_into(out);
    // A room too small for a whole character: decode aside and hand it over in pieces.
    auto n = decode_into(std::span<char>(held_, sizeof held_));
    if (!n || *n == 0) return n;
    held_pos_ = 0;
    held_len_ = *n;
    return serve_held(out);
  }

  // The last read took all the source had: a later one may have to wait for more.
  bool drained() const {
    if (held_pos_ < held_len_ || raw_pos_ < raw_len_) return false;
    return eof_ || reader_drained(src_);
  }
  // Every later read returns 0. A decoder may still hold the end of a character, so only
  // the plain pass-through can tell.
  bool exhausted() const {
    if (decoder_ || raw_pos_ < raw_len_ || pending_) return false;
    return eof_ || reader_exhausted(src_);
  }

 private:
  TranscodingReader(const DecoderSettings& settings, std::span<char> work, R source,
                    std::optional<encoding::Decoder> dec)
      : settings_(settings), work_(work), src_(std::forward<R>(source)),
        decoder_(std::move(dec)) {}

  bool runs_sniff() const {
    return settings_.sniff_bom && (!settings_.encoding || settings_.bom_replaces_encoding);
  }
  bool looks_for_mark() const { return runs_sniff() || settings_.remove_bom; }

  // A read error that came after some bytes is returned by the next read, so that the
  // bytes are not lost.
  base::Result<std::size_t> source_read(std::span<char> buf) {
    if (pending_) {
      base::Error e = std::move(*pending_);
      pending_.reset();
      return std::unexpected(std::move(e));
    }
    return read_retrying(src_, buf);
  }

  // Reads into `buf` until the mark can be judged: 3 bytes, or the end of the input.
  base::Result<std::size_t> read_first_bytes(std::span<char> buf) {
    std::size_t got = 0;
    while (got < 3) {
      auto n = source_read(buf.subspan(got));
      if (!n) {
        if (got == 0) return n;
        pending_ = std::move(n.error());
        break;
      }
      if (*n == 0) {
        eof_ = true;
        break;
      }
      got += *n;
    }
    return got;
  }

  base::Result<std::size_t> first_read(std::span<char> out) {
    auto got = read_first_bytes(out);
    if (!got) return got;
    const std::size_t skip = judge_mark(out.first(*got));
    const std::size_t rest = *got - skip;
    if (decoder_) {
      // A UTF-16 mark: what came is the decoder's first input.
      if (auto r = keep_raw(out.subspan(skip, rest)); !r) return std::unexpected(std::move(r.error()));
      return read(out);
    }
    if (skip > 0) std::memmove(out.data(), out.data() + skip, rest);
    return rest;
  }

  base::Result<void> first_read_into_work() {
    auto got = read_first_bytes(work_);
    if (!got) return std::unexpected(std::move(got.error()));
    raw_pos_ = judge_mark(work_.first(*got));
    raw_len_ = *got;
    return {};
  }

  // Installs the decoder a byte-order mark at the start of `first` asks for, and returns
  // how many of its bytes are the mark to drop.
  std::size_t judge_mark(std::span<const char> first) {
    auto p = [&](std::size_t i) { return static_cast<unsigned char>(first[i]); };
    const std::size_t n = first.size();
    if (runs_sniff() && n >= 3) {
      if (p(0) == 0xEF && p(1) == 0xBB && p(2) == 0xBF) {
        if (!settings_.pass_utf8_unchanged) set_decoder(encoding::TextEncoding::utf8());
      } else if (p(0) == 0xFF && p(1) == 0xFE) {
        set_decoder(encoding::TextEncoding::utf16le());
      } else if (p(0) == 0xFE && p(1) == 0xFF) {
        set_decoder(encoding::TextEncoding::utf16be());
      }
    }
    if (!settings_.remove_bom) return 0;
    if (n >= 2 && ((p(0) == 0xFF && p(1) == 0xFE) || (p(0) == 0xFE && p(1) == 0xFF))) return 2;
    if (n >= 3 && p(0) == 0xEF && p(1) == 0xBB && p(2) == 0xBF) return 3;
    return 0;
  }

  // Bytes read into the caller's buffer that the decoder must see first. More than the
  // decode buffer holds (a first read of a UTF-16 input) go to a buffer of their own.
  base::Result<void> keep_raw(std::span<const char> bytes) {
    raw_in_spill_ = bytes.size() > work_.size();
    if (raw_in_spill_) {
      auto grown = base::unless_out_of_memory(
          [&]() -> base::Result<void> {
            spill_.resize(bytes.size());
            return {};
          },
          [] { return base::out_of_memory_error(); });
      if (!grown) return grown;
    }
    std::memcpy(raw().data(), bytes.data(), bytes.size());
    raw_pos_ = 0;
    raw_len_ = bytes.size();
    return {};
  }

  void set_decoder(encoding::TextEncoding enc) { decoder_.emplace(encoding::Decoder::make(enc)); }

  base::Result<std::size_t> decode_into(std::span<char> dst) {
    for (;;) {
      if (raw_pos_ == raw_len_ && !eof_) {
        raw_in_spill_ = false;
        auto n = source_read(work_);
        if (!n) return std::unexpected(n.error());
        raw_pos_ = 0;
        raw_len_ = *n;
        if (*n == 0) eof_ = true;
      }
      if (raw_pos_ < raw_len_) {
        auto in = std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(raw().data()) + raw_pos_, raw_len_ - raw_pos_);
        encoding::DecodeResult r = decoder_->decode(in, dst);
        raw_pos_ += r.read;
        if (r.written > 0) return r.written;
        continue;
      }
      if (finished_) return 0;
      finished_ = true;
      return decoder_->finish(dst);
    }
  }

  std::size_t serve_held(std::span<char> out) {
    std::size_t n = std::min(out.size(), held_len_ - held_pos_);
    std::memcpy(out.data(), held_ + held_pos_, n);
    held_pos_ += n;
    return n;
  }

  DecoderSettings settings_;
  std::span<char> work_;
  // The raw bytes not yet passed on or decoded lie in the decode buffer, or in spill_.
  std::span<char> raw() { return raw_in_spill_ ? std::span<char>(spill_) : work_; }
  bool raw_in_spill_ = false;
  std::size_t raw_pos_ = 0;
  std::size_t raw_len_ = 0;
  std::vector<char> spill_;
  R src_;
  std::optional<encoding::Decoder> decoder_;
  std::optional<base::Error> pending_;
  bool sniffed_ = false;
  bool eof_ = false;       // the source said it has nothing more
  bool finished_ = false;  // the decoder was told the input ended
  char held_[2 * encoding::kMinDecodeOutput] = {};
  std::size_t held_pos_ = 0;
  std::size_t held_len_ = 0;
};

template <class R>
TranscodingReader(const DecoderSettings&, std::span<char>, R&&) -> TranscodingReader<R>;

}  // namespace quenn_searcher
